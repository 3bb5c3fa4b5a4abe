// The playback controller's state machine through the message framework,
// with executors that only note what they were asked to do, a stream owner
// that answers at once and renderers connected by hand.
#include "PlaybackSupport.h"

#include "Connection/Synchronizer.h"
#include "Stream/View.h"
#include "libraries/logic/Playback/Engine.h"
#include "libraries/logic/Playback/Executors.h"
#include "libraries/logic/Playback/RenderConsumer.h"
#include "libraries/logic/Playback/StreamConsumer.h"
#include "libraries/logic/Task/Controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

using PlaybackTest::waitFor;

namespace {

// What the executors were asked, in order.
struct Journal
{
    // Every access locks the mutex, so executors running off the test thread can note while the
    // test reads.
    void note(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    }
    bool empty()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lines.empty();
    }
    // Swaps the lines out, so each take returns only what was noted since the last take and leaves
    // the journal empty.
    std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> result;
        result.swap(lines);
        return result;
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

// A creator that notes "create" and offers no player core; its init ignores the renderers.
class NotingCreator : public Playback::Controller::Creator
{
public:
    explicit NotingCreator(Journal& journal) : journal(journal) {}
    void init(Zolvex::Player::IVideoRenderer*, Zolvex::Player::IAudioRenderer*) override {}
    Zolvex::Player::IPlayerSystem* playerCore() override { return nullptr; }
    void execute() override { journal.note("create"); }

private:
    Journal& journal;
};

// Collects the position, the stream handover and the last init command, then execute writes them
// as one line. A fresh updater starts with command "stop", position 0 and no streams.
class NotingUpdater : public Playback::Controller::Updater
{
public:
    explicit NotingUpdater(Journal& journal) : journal(journal) {}
    void setState(Zolvex::Player::IPlayerEventObserver*, Zolvex::Player::IPlayerSystem*, long long ms) override
    {
        position = ms;
    }
    void setStreams(boost::intrusive_ptr<Zolvex::Proc::IStreamVideo>, boost::intrusive_ptr<Zolvex::Proc::IStreamAudio>,
                    bool f) override
    {
        streams = true;
        first = f;
    }
    void initPlay() override { command = "play"; }
    void initStop() override { command = "stop"; }
    void initPrev() override { command = "previous"; }
    void initNext() override { command = "next"; }
    void initRelease() override { command = "release"; }
    // Streams count as released for every command except play.
    bool isStreamsReleased() const override { return command != "play"; }
    void execute() override
    {
        std::ostringstream line;
        // For example, after setState with 500 and setStreams with the flag set, the line is "stop
        // 500 first". An updater given only initRelease writes "release 0", with no stream word.
        line << command << " " << position << (streams ? (first ? " first" : " again") : "");
        journal.note(line.str());
    }

private:
    Journal& journal;
    std::string command = "stop";
    long long position = 0;
    bool streams = false;
    bool first = false;
};

class NotingDestroyer : public Playback::Controller::Destroyer
{
public:
    explicit NotingDestroyer(Journal& journal) : journal(journal) {}
    void init(Zolvex::Player::IPlayerSystem*) override {}
    void execute() override { journal.note("destroy"); }

private:
    Journal& journal;
};

// Hands the controller a new noting executor on each create; all of them share the fixture's
// journal.
template <class T, class E>
class Factory : public Task::Object::Executor::Factory<T>
{
public:
    explicit Factory(Journal& journal) : journal(journal) {}
    T* create() override { return new E(journal); }

private:
    Journal& journal;
};

// Answers every video stream request at once with an available stream.
class Streams : public Stream::VideoView
{
public:
    typedef Message::View<Stream::VideoObject> Requests;

    Streams()
        : Message::Details::Agent("TestStreams")
    {
        // Subscribes to requests to add video stream records; they arrive in addRequested below.
        Requests::subscribeOwnerAdder();
    }

    size_t requests() const { return Requests::knownRecords().size(); }
    const Stream::VideoObject* first() const
    {
        // knownRecords is keyed by record, so the first key is the earliest-ordered request, or
        // null when there is none.
        return Requests::knownRecords().empty() ? nullptr : Requests::knownRecords().begin()->first;
    }

protected:
    // Accepts the request, then marks the stream available at once, so the controller never waits
    // on a stream owner.
    void addRequested(Stream::VideoObject* r) override
    {
        Requests::addRequested(r);
        Requests::change(r)->isAvailable = true;
    }
};

// A renderer that draws nothing; it exists only so that outputs have something to connect to.
class VideoRenderer : public Zolvex::Player::IVideoRenderer, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT
    void RenderFrame(boost::intrusive_ptr<Zolvex::Proc::IDataVideo>) override {}
    void Clear() override {}
};

// Plays the device controller's part: connects outputs to renderers.
class Renderers : public Connection::View<Device::VideoOutput, Zolvex::Player::IVideoRenderer>
{
public:
    Renderers()
        : Message::Details::Agent("TestRenderers")
    {
    }
    void connect(const Device::VideoOutput* o, const Zolvex::Player::IVideoRenderer* r) { addConnection(o, r); }
    void disconnect(const Device::VideoOutput* o, const Zolvex::Player::IVideoRenderer* r) { removeConnection(o, r); }
};

class PlaybackControllerTest : public ::testing::Test
{
protected:
    PlaybackControllerTest()
        : creators(journal)
        , updaters(journal)
        , destroyers(journal)
        , controller(&creators, &updaters, &destroyers)
    {
        // Counts the controller's idle and busy signals for the tests to check.
        QObject::connect(&controller, &Playback::Controller::isIdle, [this] { ++idle; });
        QObject::connect(&controller, &Playback::Controller::isBusy, [this] { ++busy; });
        renderer.reset(new VideoRenderer());
    }

    ~PlaybackControllerTest() override
    {
        // Outputs and playbacks go first, then the fixture waits until the controller has no
        // engine and is not busy, so the engines wind down while the members they use still exist.
        outputs.reset();
        player.reset();
        waitFor([this] { return controller.liveEngines().empty() && !controller.isBusyNow(); });
    }

    // True once the playback has an engine in the given engine state and the playback itself no
    // longer shows busy.
    bool settled(const Playback::Object* p, int state)
    {
        Playback::Controller::Engine* engine = controller.engineOf(p);
        return engine && engine->state == state && !p->isBusy;
    }

    // A stopped playback of the video with its marker at the position,
    // shown on an output connected to the renderer.
    const Playback::Object* shown(long long position, Playback::Object::State state = Playback::Object::stopped)
    {
        const Composition::Marker* marker = player->addMarker(&composition, position);
        const Playback::Object* p = player->add(&video, nullptr, marker, state);
        // The output and its renderer connection are what let the controller create a player;
        // without them nothing is created, as ASecondPlaybackSetToPlayStopsTheFirst shows.
        lastOutput = outputs->addVideo(p);
        renderers.connect(lastOutput, renderer.get());
        return p;
    }

    Journal journal;
    Connection::Synchronizer synchronizer;
    Task::Controller tasks;
    // Members are built in declaration order: the factories after the journal they reference, and
    // the controller after the factories whose addresses it takes.
    Factory<Playback::Controller::Creator, NotingCreator> creators;
    Factory<Playback::Controller::Updater, NotingUpdater> updaters;
    Factory<Playback::Controller::Destroyer, NotingDestroyer> destroyers;
    Playback::Controller controller;
    Streams streams;
    Renderers renderers;
    Composition::Object composition;
    Media::Video video;
    boost::intrusive_ptr<VideoRenderer> renderer;
    // Held by pointer so the destructor can reset them before it waits for the engines.
    std::unique_ptr<PlaybackTest::Player> player{new PlaybackTest::Player()};
    std::unique_ptr<PlaybackTest::Outputs> outputs{new PlaybackTest::Outputs()};
    const Device::VideoOutput* lastOutput = nullptr;
    int idle = 0;
    int busy = 0;
};

TEST_F(PlaybackControllerTest, StreamsAreRequestedAroundTheMarkerAndTheFrameThereIsShown)
{
    const Playback::Object* p = shown(500);
    ASSERT_TRUE(waitFor([&] { return settled(p, Playback::Controller::Released); }));
    // A player is created, then one update at the marker hands the stream over for the first time.
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"create", "stop 500 first"}));
    ASSERT_EQ(streams.requests(), 1u);
    const Stream::VideoObject* request = streams.first();
    EXPECT_EQ(request->source, &video);
    EXPECT_EQ(request->from, -1500);
    // The request spans 2000 before and 10000 after the marker at 500.
    EXPECT_EQ(request->to, 10500);
    // Stopped again: the stream goes back.
    EXPECT_FALSE(request->isUsing);
    EXPECT_FALSE(p->isWaiting);
    EXPECT_EQ(p->state, Playback::Object::stopped);
    // Exactly one busy signal for creating and settling this engine.
    EXPECT_EQ(busy, 1);
}

TEST_F(PlaybackControllerTest, MovingTheMarkerOfAStoppedPlaybackShowsTheNewPosition)
{
    const Playback::Object* p = shown(500);
    ASSERT_TRUE(waitFor([&] { return settled(p, Playback::Controller::Released); }));
    journal.take();
    // 3000 lies inside the requested window of -1500 to 10500.
    player->moveMarker(p->position, 3000);
    // settled is already true before the move, so the wait also needs a new journal line.
    ASSERT_TRUE(waitFor([&] { return !journal.empty() && settled(p, Playback::Controller::Released); }));
    // "again": the streams handed over this time are not new.
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"stop 3000 again"}));
    // Still within the window: not requested anew.
    EXPECT_EQ(streams.first()->from, -1500);
}

TEST_F(PlaybackControllerTest, StepsAndPlayRunTheirCommandsAndEndInTheirStates)
{
    const Playback::Object* p = shown(500);
    ASSERT_TRUE(waitFor([&] { return settled(p, Playback::Controller::Released); }));
    journal.take();
    struct Case
    {
        Playback::Object::State request;
        const char* command;
        Playback::Object::State after;
        int engine;
    } cases[] = {
        {Playback::Object::nextFrame, "next 500 again", Playback::Object::stopped, Playback::Controller::Released},
        {Playback::Object::previousFrame, "previous 500 again", Playback::Object::stopped,
         Playback::Controller::Released},
        // A step back takes the marker to where the player says, even
        // backwards: this player never reports, so to 0.
        {Playback::Object::playing, "play 0 again", Playback::Object::playing, Playback::Controller::Running},
        {Playback::Object::stopped, "release 0", Playback::Object::stopped, Playback::Controller::Released},
    };
    // Each case starts from the state the previous case left, so the order of the cases matters.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        player->setState(p, c.request);
        // Waits for the playback state, the executor's note and the engine state together, since
        // they settle at different moments.
        ASSERT_TRUE(waitFor([&] { return p->state == c.after && !journal.empty() && settled(p, c.engine); }));
        EXPECT_EQ(journal.take(), (std::vector<std::string>{c.command}));
    }
}

TEST_F(PlaybackControllerTest, ASecondPlaybackSetToPlayStopsTheFirst)
{
    // No marker and no output, so no engine can be created for these playbacks.
    const Playback::Object* first = player->add(&video, nullptr, nullptr, Playback::Object::playing);
    const Playback::Object* second = player->add(&video, nullptr, nullptr, Playback::Object::stopped);
    EXPECT_EQ(first->state, Playback::Object::playing);
    player->setState(second, Playback::Object::playing);
    // Setting one playback to playing stops the one that was playing.
    EXPECT_EQ(first->state, Playback::Object::stopped);
    EXPECT_EQ(second->state, Playback::Object::playing);
    // Added playing, a third one stops the second.
    const Playback::Object* third = player->add(&video, nullptr, nullptr, Playback::Object::playing);
    EXPECT_EQ(second->state, Playback::Object::stopped);
    EXPECT_EQ(third->state, Playback::Object::playing);
    // Without renderers nothing is created.
    QCoreApplication::processEvents();
    EXPECT_TRUE(journal.take().empty());
}

TEST_F(PlaybackControllerTest, RemovingARunningPlaybackWindsDownToIdle)
{
    const Playback::Object* p = shown(500, Playback::Object::playing);
    ASSERT_TRUE(waitFor([&] { return settled(p, Playback::Controller::Running); }));
    // Added as playing, the engine goes straight to play at the marker after creation.
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"create", "play 500 first"}));
    ASSERT_EQ(busy, 1);
    player->remove(p);
    ASSERT_TRUE(waitFor([&] { return controller.liveEngines().empty() && !controller.isBusyNow(); }));
    // Without its playback the engine releases at 0.
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"release 0", "destroy"}));
    // The stream request is withdrawn along with the engine.
    EXPECT_EQ(streams.requests(), 0u);
    // A single idle signal once everything has wound down.
    EXPECT_EQ(idle, 1);
}

TEST_F(PlaybackControllerTest, ADroppedEngineLeavesNoRendererBehind)
{
    const Playback::Object* p = shown(0);
    ASSERT_TRUE(waitFor([&] { return settled(p, Playback::Controller::Released); }));
    // The engine pointer is kept only to look it up again after the playback is removed.
    Playback::Controller::Engine* engine = controller.engineOf(p);
    ASSERT_EQ(controller.videoRenderers().rendererOf(engine), renderer.get());
    // The output keeps naming the playback that goes.
    player->remove(p);
    ASSERT_TRUE(waitFor([&] { return controller.liveEngines().empty(); }));
    // The renderer map must hold no entry for the dropped engine.
    EXPECT_EQ(controller.videoRenderers().rendererOf(engine), nullptr);
}

TEST_F(PlaybackControllerTest, AnOutputMovedToAnotherPlaybackTakesItsRendererAlong)
{
    const Playback::Object* a = shown(0);
    ASSERT_TRUE(waitFor([&] { return settled(a, Playback::Controller::Released); }));
    const Playback::Object* b = player->add(&video, nullptr, player->addMarker(&composition, 40),
                                            Playback::Object::stopped);
    journal.take();
    // Moves the only connected output from a to b, which takes the renderer from a's engine to
    // b's.
    outputs->setPlayback(lastOutput, b);
    ASSERT_TRUE(waitFor([&] { return settled(b, Playback::Controller::Released); }));
    // a keeps an engine, but in NoPlayer now that it has no renderer.
    EXPECT_EQ(controller.engineOf(a)->state, Playback::Controller::NoPlayer);
    EXPECT_EQ(controller.videoRenderers().rendererOf(controller.engineOf(a)), nullptr);
    EXPECT_EQ(controller.videoRenderers().rendererOf(controller.engineOf(b)), renderer.get());
    const std::vector<std::string> done = journal.take();
    // Counts, not order: one player destroyed for a, one created for b, and b's first frame shown
    // at its marker at 40.
    EXPECT_EQ(std::count(done.begin(), done.end(), "destroy"), 1);
    EXPECT_EQ(std::count(done.begin(), done.end(), "create"), 1);
    EXPECT_EQ(std::count(done.begin(), done.end(), "stop 40 first"), 1);
}

} // namespace
