// The player executors against a player that notes every call: what each
// command does to the player, in which order, and when a playing player is
// sought.
#include "synthetic_streams.h"

#include "libraries/logic/Core/ExecutorFactory.h"
#include "libraries/logic/Core/PlaybackExecutors.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Zolvex::Player::IPlayerControl;

// One object serves all four player interfaces, and each Get* returns this. Commands that change
// the player append a word to calls. The single-stream setters and CompletePositioningSync note
// nothing, so they never appear in a journal. Tests set playPosition and status to steer the
// executor.
class NotingPlayer : public Zolvex::Player::IPlayerSystem,
                     public Zolvex::Player::IPlayerSetup,
                     public Zolvex::Player::IPlayerControl,
                     public Zolvex::Player::IPlayerEventSender,
                     private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    boost::intrusive_ptr<IPlayerSetup> GetSetup() override { return this; }
    boost::intrusive_ptr<IPlayerControl> GetControl() override { return this; }
    boost::intrusive_ptr<IPlayerEventSender> GetEventSender() override { return this; }
    Zolvex::Player::PlayerStatistics GetStatistics() const override { return {}; }

    void SetAudioRenderer(boost::intrusive_ptr<Zolvex::Player::IAudioRenderer>) override { note("audio renderer"); }
    void SetVideoRenderer(boost::intrusive_ptr<Zolvex::Player::IVideoRenderer>) override { note("video renderer"); }
    void SetAudioStreamSync(boost::intrusive_ptr<Zolvex::Proc::IStreamAudio>) override {}
    void SetVideoStreamSync(boost::intrusive_ptr<Zolvex::Proc::IStreamVideo>) override {}
    void SetStreamsSync(boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> v,
                        boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> a) override
    {
        // "streams" is followed by the streams that were non-null, so a bare "streams" means both
        // were dropped.
        note(std::string("streams") + (v ? " video" : "") + (a ? " audio" : ""));
    }

    void StartSync() override { note("start"); }
    void StopSync() override { note("stop"); }
    void GoToNextFrameSync() override { note("next"); }
    void GoToPrevFrameSync() override { note("previous"); }
    void SetPositionSync(long long p) override { note("position " + std::to_string(p)); }
    void CompletePositioningSync() override {}
    long long GetPlayPosition() const override { return playPosition; }
    Statuses GetStatus() const override { return status; }
    boost::intrusive_ptr<Zolvex::Proc::IDataVideo> GetCurrentImage() const override { return nullptr; }
    void SetImageSync(boost::intrusive_ptr<Zolvex::Proc::IDataVideo>) override { note("image"); }

    void AttachObserver(Zolvex::Player::IPlayerEventObserver*) override { note("attach"); }
    void DetachObserver(Zolvex::Player::IPlayerEventObserver*) override { note("detach"); }

    // Joins the notes with ", " in call order; with no calls the result is empty.
    std::string journal() const
    {
        std::string all;
        for (const std::string& c : calls)
            all += (all.empty() ? "" : ", ") + c;
        return all;
    }

    long long playPosition = 0;
    Statuses status = STATUS_STOPPED;
    std::vector<std::string> calls;

private:
    void note(const std::string& call) { calls.push_back(call); }
};

// Keeps every reported position and ignores status reports.
class Observer : public Zolvex::Player::IPlayerEventObserver
{
public:
    void HandlePosChange(long long p) override { positions.push_back(p); }
    void HandleStatusChange(IPlayerControl::Statuses) override {}
    std::vector<long long> positions;
};

// Wraps a synthetic stream. It records each seek target, checks that no initiator was passed, and
// answers GetPosition with the position the test set, not the stream's own.
template <class Base>
class SeekNoting : public Base
{
public:
    using Base::Base;
    void RequestSeek(long long position, boost::intrusive_ptr<Zolvex::Proc::IStream> initiator) override
    {
        seeks.push_back(position);
        EXPECT_FALSE(initiator);
    }
    long long GetPosition() override { return position; }
    std::vector<long long> seeks;
    long long position = 0;
};

typedef SeekNoting<Synthetic::Video> Video;
typedef SeekNoting<Synthetic::Audio> Audio;

class PlaybackExecutorsTest : public ::testing::Test
{
protected:
    // Builds an updater from the factory and casts it to the concrete type so the command can be
    // chosen. It hands over the observer, the player and the requested milliseconds. Any command
    // not listed falls to stop. The caller owns the result.
    std::unique_ptr<Core::PlaybackUpdater> updater(int command, long long positionMs)
    {
        Playback::Controller::Updater* made = factory.createPlaybackUpdater();
        std::unique_ptr<Core::PlaybackUpdater> u(static_cast<Core::PlaybackUpdater*>(made));
        u->setState(&observer, player.get(), positionMs);
        switch (command) {
        case Core::PlaybackUpdater::play: u->initPlay(); break;
        case Core::PlaybackUpdater::previousFrame: u->initPrev(); break;
        case Core::PlaybackUpdater::nextFrame: u->initNext(); break;
        case Core::PlaybackUpdater::release: u->initRelease(); break;
        default: u->initStop(); break;
        }
        return u;
    }

    Core::ExecutorFactory factory;
    boost::intrusive_ptr<NotingPlayer> player{new NotingPlayer()};
    Observer observer;
};

TEST_F(PlaybackExecutorsTest, APlayingPlayerIsSoughtOnlyOutsideTheSecondBehindIt)
{
    const struct
    {
        long long requestMs;
        const char* calls;
    } cases[] = {
        {10200, "attach"},
        {10500, "attach"},
        {10600, "attach, position 10600999"},
        {9400, "attach, position 9400999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requestMs);
        player->calls.clear();
        player->playPosition = 10500000;
        player->status = IPlayerControl::STATUS_PLAYING;
        observer.positions.clear();
        auto u = updater(Core::PlaybackUpdater::play, c.requestMs);
        u->execute();
        EXPECT_EQ(player->journal(), c.calls);
        // In every case the observer hears the requested position once, times 1000, and the
        // streams stay in place.
        EXPECT_EQ(observer.positions, std::vector<long long>{c.requestMs * 1000});
        EXPECT_FALSE(u->isStreamsReleased());
    }
    // A stopped player is started.
    player->calls.clear();
    // A stopped player is started, not sought.
    player->status = IPlayerControl::STATUS_STOPPED;
    updater(Core::PlaybackUpdater::play, 10500)->execute();
    EXPECT_EQ(player->journal(), "attach, start");
}

TEST_F(PlaybackExecutorsTest, CommandsOtherThanPlayLeaveTheStoppedPlayerWithoutStreams)
{
    const struct
    {
        int command;
        const char* calls;
    } cases[] = {
        {Core::PlaybackUpdater::stop,
         "stop, attach, streams video, position 1999, detach, stop, streams, image, image, image"},
        {Core::PlaybackUpdater::nextFrame,
         "stop, attach, streams video, position 1999, next, detach, stop, streams, image, image, image"},
        {Core::PlaybackUpdater::previousFrame,
         "stop, attach, streams video, position 1999, previous, detach, stop, streams, image, image, image"},
        {Core::PlaybackUpdater::release, "stop, attach, position 1999, detach, stop, streams, image, image, image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        player->calls.clear();
        boost::intrusive_ptr<Video> video(new Video(32, 32, 25, 50, 0));
        auto u = updater(c.command, 1);
        if (c.command != Core::PlaybackUpdater::release)
            u->setStreams(video, nullptr, true);
        u->execute();
        EXPECT_EQ(player->journal(), c.calls);
        // Every command here ends with the streams released, and the video stream itself was
        // sought to 2000.
        EXPECT_TRUE(u->isStreamsReleased());
        if (c.command != Core::PlaybackUpdater::release)
            EXPECT_EQ(video->seeks, std::vector<long long>{2000});
    }
}

TEST_F(PlaybackExecutorsTest, NewStreamsAreSoughtAndSoundRealignedOnlyWhenItDrifts)
{
    boost::intrusive_ptr<Video> video(new Video(32, 32, 25, 50, 0));
    boost::intrusive_ptr<Audio> audio(new Audio(48000, 2, 2000000, 1024));
    auto first = updater(Core::PlaybackUpdater::play, 500);
    first->setStreams(video, audio, true);
    first->execute();
    EXPECT_EQ(video->seeks, std::vector<long long>{501000});
    EXPECT_EQ(audio->seeks, std::vector<long long>{501000});
    EXPECT_EQ(player->calls.at(1), "streams video audio");

    const struct
    {
        long long videoAt, audioAt;
        std::vector<long long> audioSeeks;
    } cases[] = {{800000, 900000, {}}, {800000, 900001, {800000}}, {800000, 699999, {800000}}};
    for (const auto& c : cases) {
        video->seeks.clear();
        audio->seeks.clear();
        video->position = c.videoAt;
        audio->position = c.audioAt;
        auto again = updater(Core::PlaybackUpdater::stop, 800);
        again->setStreams(video, audio, false);
        again->execute();
        EXPECT_TRUE(video->seeks.empty());
        EXPECT_EQ(audio->seeks, c.audioSeeks) << c.audioAt;
    }
}

TEST_F(PlaybackExecutorsTest, TheCreatorGivesANewPlayerItsRenderersAndTheDestroyerDropsIt)
{
    // Before execute the creator has no player; after it, the player exists and is idle.
    std::unique_ptr<Playback::Controller::Creator> creator(factory.createPlaybackCreator());
    creator->init(nullptr, nullptr);
    EXPECT_EQ(creator->playerCore(), nullptr);
    creator->execute();
    boost::intrusive_ptr<Zolvex::Player::IPlayerSystem> core = creator->playerCore();
    ASSERT_TRUE(core);
    EXPECT_EQ(core->GetControl()->GetStatus(), IPlayerControl::STATUS_IDLE);
    std::unique_ptr<Playback::Controller::Destroyer> destroyer(factory.createPlaybackDestroyer());
    destroyer->init(core.get());
    creator.reset();
    // The count is taken after the creator is gone, so the drop by exactly one comes from the
    // destroyer alone.
    const long before = core->GetRefCount();
    destroyer->execute();
    EXPECT_EQ(core->GetRefCount(), before - 1);
}

} // namespace
