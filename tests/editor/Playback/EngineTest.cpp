// The engine between the player and the outputs: renderer calls forwarded
// to renderers swapped from the GUI thread, frames held back while a
// release runs, and the player's reports collapsed into one pass.
#include "PlaybackSupport.h"

#include "libraries/logic/Playback/Engine.h"

#include <Zolvex/Proc/DataFF>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using PlaybackTest::waitFor;

namespace {

// Records each call as a word, in order. A null frame is noted as "null", so a test can tell a
// forwarded null from a real frame.
class VideoRenderer : public Zolvex::Player::IVideoRenderer, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT
    void RenderFrame(boost::intrusive_ptr<Zolvex::Proc::IDataVideo> frame) override
    {
        calls.push_back(frame ? "frame" : "null");
    }
    void Clear() override { calls.push_back("clear"); }
    std::vector<std::string> calls;
};

// Records prepare, start and stop in order. StartRender always succeeds and GetPlayedFrames always
// answers 480, so a test can tell a forwarded query (480) from one the engine answers itself (0).
class AudioRenderer : public Zolvex::Player::IAudioRenderer, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT
    void PrepareRender(int, int) override { calls.push_back("prepare"); }
    bool StartRender(Zolvex::Player::IAudioDataProvider*, int, int) override
    {
        calls.push_back("start");
        return true;
    }
    void StopRender() override { calls.push_back("stop"); }
    long long GetPlayedFrames() const override { return 480; }
    std::vector<std::string> calls;
};

class EngineTest : public ::testing::Test
{
protected:
    // The controller is built from three null pointers. The engine gets one reference here, which
    // the destructor gives back.
    EngineTest()
        : controller(nullptr, nullptr, nullptr)
    {
        engine = new Playback::Controller::Engine(controller, nullptr);
        engine->AddRef();
        // A 4x4 BGRA picture, reused as the frame in every call.
        frame = Zolvex::Proc::DataVideoFF::Allocate(AV_PIX_FMT_BGRA, 4, 4, 1, 1);
    }
    ~EngineTest() override { engine->Release(); }

    Playback::Controller controller;
    Playback::Controller::Engine* engine = nullptr;
    boost::intrusive_ptr<Zolvex::Proc::IDataVideo> frame;
};

// With no renderers set, every call is dropped: StartRender reports false and the played count is
// 0.
TEST_F(EngineTest, WithoutRenderersNothingIsDrawnOrPlayed)
{
    engine->RenderFrame(frame);
    engine->Clear();
    engine->clearRenderers();
    engine->PrepareRender(48000, 2);
    EXPECT_FALSE(engine->StartRender(nullptr, 48000, 2));
    engine->StopRender();
    EXPECT_EQ(engine->GetPlayedFrames(), 0);
}

TEST_F(EngineTest, FramesAreHeldBackWhileAReleaseRuns)
{
    boost::intrusive_ptr<VideoRenderer> video(new VideoRenderer());
    engine->setRenderers(video.get(), nullptr);
    engine->RenderFrame(frame);
    engine->setReleasing(true);
    engine->RenderFrame(frame);
    engine->Clear();
    // The controller blanks the picture itself, releasing or not.
    engine->clearRenderers();
    engine->setReleasing(false);
    engine->RenderFrame(frame);
    EXPECT_EQ(video->calls, (std::vector<std::string>{"frame", "clear", "frame"}));
}

// Swapping audio renderers stops the old one, so first ends "prepare, start, stop". A later
// StopRender reaches only second, which was never prepared or started.
TEST_F(EngineTest, NewRenderersStopTheSoundOfThePreviousOnes)
{
    boost::intrusive_ptr<AudioRenderer> first(new AudioRenderer()), second(new AudioRenderer());
    engine->setRenderers(nullptr, first.get());
    engine->PrepareRender(48000, 2);
    EXPECT_TRUE(engine->StartRender(nullptr, 48000, 2));
    EXPECT_EQ(engine->GetPlayedFrames(), 480);
    engine->setRenderers(nullptr, second.get());
    EXPECT_EQ(first->calls, (std::vector<std::string>{"prepare", "start", "stop"}));
    engine->StopRender();
    EXPECT_EQ(second->calls, (std::vector<std::string>{"stop"}));
    engine->setRenderers(nullptr, nullptr);
    // Setting null renderers leaves no current audio renderer.
    EXPECT_EQ(engine->currentAudioRenderer(), nullptr);
}

TEST_F(EngineTest, ManyReportsFromThePlayerReachTheGuiThreadOnceWithTheLatest)
{
    // The reports come from another thread, as the player's do. The last position is 1000 * 1000 =
    // 1000000.
    std::thread player([this] {
        for (int i = 1; i <= 1000; ++i)
            engine->HandlePosChange(i * 1000);
        engine->HandleStatusChange(Zolvex::Player::IPlayerControl::STATUS_END_OF_STREAM);
    });
    player.join();
    // A thousand posted wake-ups arm one timer, whose one pass sees the last.
    EXPECT_FALSE(engine->scheduler.isPending());
    // Delivering the posted User events arms the timer. Running the loop until it fires gives one
    // pass that sees only the latest position and status.
    QCoreApplication::sendPostedEvents(&engine->scheduler, QEvent::User);
    EXPECT_TRUE(engine->scheduler.isPending());
    EXPECT_TRUE(waitFor([&] { return !engine->scheduler.isPending(); }, 1000));
    EXPECT_EQ(engine->reportedPosition(), 1000000);
    EXPECT_EQ(engine->reportedStatus(), Zolvex::Player::IPlayerControl::STATUS_END_OF_STREAM);
}

} // namespace
