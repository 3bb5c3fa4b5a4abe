// The playback engine on synthetic streams: frames shown while stopped,
// frame steps, play to the end with events on the engine's thread, control
// calls from inside callbacks, and letting go of the streams.
#include "synthetic_streams.h"
#include "../../support/poll_until.h"

#include <Zolvex/Player/Player.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Zolvex;
using namespace Zolvex::Player;

namespace {

class RecordingRenderer : public IVideoRenderer, private RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT
    void RenderFrame(boost::intrusive_ptr<Proc::IDataVideo> frame) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        stamps.push_back(frame->GetTimestamp());
    }
    void Clear() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++clears;
    }
    std::vector<long long> Stamps()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return stamps;
    }
    std::mutex mutex;
    std::vector<long long> stamps;
    int clears = 0;
};

// Collects the engine's events; can run a control call from inside a callback.
class Observer : public IPlayerEventObserver
{
public:
    void HandlePosChange(long long position) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        positions.push_back(position);
        threads.push_back(std::this_thread::get_id());
        changed.notify_all();
    }
    void HandleStatusChange(IPlayerControl::Statuses status) override
    {
        std::function<void()> action;
        {
            std::lock_guard<std::mutex> lock(mutex);
            statuses.push_back(status);
            threads.push_back(std::this_thread::get_id());
            if (status == IPlayerControl::STATUS_END_OF_STREAM)
                action = onEnd;
        }
        if (action)
            action();
        std::lock_guard<std::mutex> lock(mutex);
        changed.notify_all();
    }
    template <class Pred> bool WaitFor(Pred pred, int ms = 10000)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return pred(); });
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<long long> positions;
    std::vector<IPlayerControl::Statuses> statuses;
    std::vector<std::thread::id> threads;
    std::function<void()> onEnd;
};

// Plays nothing; reports what it is asked. As heard it reports what the test
// sets, or what the test let it take from the engine (HearUntil): the clock
// the engine paces pictures by then moves only as far as the test says.
class RecordingAudio : public IAudioRenderer, private RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT
    void PrepareRender(int rate, int channels) override { Note("prepare", rate, channels); }
    bool StartRender(IAudioDataProvider* provider, int rate, int channels) override
    {
        Note("start", rate, channels);
        std::lock_guard<std::mutex> lock(m_renderMutex);
        m_provider = provider;
        m_rate = rate;
        m_channels = channels;
        m_taken = 0;
        played = 0;
        return true;
    }
    void StopRender() override
    {
        {
            std::lock_guard<std::mutex> lock(m_renderMutex);
            m_provider = nullptr;
        }
        Note("stop", 0, 0);
    }
    long long GetPlayedFrames() const override
    {
        ++clockReads;
        return played;
    }
    // Takes the sound up to `us` after the start from the engine, as an
    // output that has played it does, and reports it heard.
    void HearUntil(long long us)
    {
        std::lock_guard<std::mutex> lock(m_renderMutex);
        const long long until = Take(us);
        played = std::max<long long>(played, until);
    }
    // Takes what there is of the sound up to `us` without reporting it
    // heard, as an output that queues it does; returns the frames taken.
    long long TakeUntil(long long us)
    {
        std::lock_guard<std::mutex> lock(m_renderMutex);
        Take(us);
        return m_taken;
    }
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    std::atomic<long long> played{0};
    mutable std::atomic<long long> clockReads{0};

private:
    // With m_renderMutex held: takes what the engine has of the sound up
    // to `us`; returns the frame `us` is at.
    long long Take(long long us)
    {
        const long long until = (us * m_rate + 999999) / 1000000;
        if (m_provider && until > m_taken) {
            std::vector<int16_t> sound(static_cast<size_t>(until - m_taken) * m_channels);
            m_taken += m_provider->ProvideAudio(sound.data(), static_cast<int>(until - m_taken));
        }
        return until;
    }
    void Note(const char* what, int rate, int channels)
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(rate ? what + (" " + std::to_string(rate) + " " + std::to_string(channels)) : what);
    }
    std::mutex mutex;
    std::vector<std::string> calls;
    std::mutex m_renderMutex;
    IAudioDataProvider* m_provider = nullptr;
    long long m_taken = 0;
    int m_rate = 48000, m_channels = 2;
};

struct Engine
{
    Engine()
    {
        system = CreatePlayerSystem();
        renderer = new RecordingRenderer;
        system->GetSetup()->SetVideoRenderer(renderer);
        system->GetEventSender()->AttachObserver(&observer);
    }
    ~Engine() { system->GetEventSender()->DetachObserver(&observer); }
    boost::intrusive_ptr<IPlayerSystem> system;
    boost::intrusive_ptr<RecordingRenderer> renderer;
    Observer observer;
};

// 30 fps without thinned frames: frame i at about i * 33333 us.
boost::intrusive_ptr<Synthetic::Video> Clip(int frames)
{
    return new Synthetic::Video(64, 48, 30, frames, 0);
}

// The time stamps of Clip(frames), in order.
std::vector<long long> ClipStamps(int frames)
{
    std::vector<long long> stamps;
    boost::intrusive_ptr<Synthetic::Video> clip = Clip(frames);
    while (boost::intrusive_ptr<Proc::IDataVideo> frame = clip->Read())
        stamps.push_back(frame->GetTimestamp());
    return stamps;
}

// Frame i at i * 40 ms; a seek goes to the key frame (every tenth) at or
// before the position, as a decoder's does. With `emptyAtEnd` a seek to the
// end or past it leaves nothing to read, as a composed stream's does.
class SeekableVideo : public Synthetic::StreamBase<Proc::IStreamVideo>
{
public:
    explicit SeekableVideo(int frames, bool emptyAtEnd = false) : m_frames(frames), m_emptyAtEnd(emptyAtEnd) {}
    long long GetDuration() const override { return m_frames * 40000LL; }
    boost::intrusive_ptr<Proc::IData> ReadStream() override { return Read(); }
    boost::intrusive_ptr<Conf::IFormatCodecVideo> GetFormatCodec() const override { return nullptr; }
    boost::intrusive_ptr<Proc::IDataVideo> Read() override
    {
        if (m_next >= m_frames)
            return nullptr;
        boost::intrusive_ptr<Proc::IDataVideo> f = Proc::DataVideoFF::Allocate(AV_PIX_FMT_BGRA, 16, 16, 1, 1);
        f->SetTimestamp(m_next * 40000LL);
        f->SetDuration(40000);
        ++m_next;
        return f;
    }
    void RequestSeek(long long position, boost::intrusive_ptr<Proc::IStream>) override { m_seek = position; }
    void DoSeek() override
    {
        const int frame = static_cast<int>(std::min<long long>(m_seek / 40000, m_frames - 1));
        m_next = m_emptyAtEnd && m_seek >= GetDuration() ? m_frames : frame - frame % 10;
        ++seeks;
    }
    int seeks = 0;

private:
    int m_frames;
    bool m_emptyAtEnd;
    int m_next = 0;
    long long m_seek = 0;
};

// A decoder that hangs in its seek while blocked (for 10 s at most, so that
// an engine that waits for it fails instead of hanging the test).
class HangingVideo : public SeekableVideo
{
public:
    explicit HangingVideo(int frames) : SeekableVideo(frames) {}
    void DoSeek() override
    {
        {
            std::unique_lock<std::mutex> lock(mutex);
            hanging = blocked;
            changed.notify_all();
            changed.wait_for(lock, std::chrono::seconds(10), [this] { return !blocked; });
            hanging = false;
        }
        SeekableVideo::DoSeek();
    }
    void Block(bool block)
    {
        std::lock_guard<std::mutex> lock(mutex);
        blocked = block;
        changed.notify_all();
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool blocked = false;
    bool hanging = false;
};

// A source whose read blocks from frame `from` on until released, as a file
// on a network share that stopped answering does (for 30 s at most, so that
// an engine that waits for it fails the test instead of hanging it).
class BlockingVideo : public SeekableVideo
{
public:
    BlockingVideo(int frames, int from) : SeekableVideo(frames), m_from(from) {}
    boost::intrusive_ptr<Proc::IDataVideo> Read() override
    {
        if (m_read++ >= m_from) {
            std::unique_lock<std::mutex> lock(mutex);
            blocking = true;
            changed.notify_all();
            changed.wait_for(lock, std::chrono::seconds(30), [this] { return released; });
            blocking = false;
        }
        return SeekableVideo::Read();
    }
    void Unblock()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
    bool Blocking()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return blocking;
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool blocking = false;
    bool released = false;

private:
    int m_from;
    int m_read = 0;
};

} // namespace

TEST(PlayerEngine, ShowsTheFrameAtAPositionWhileStopped)
{
    Engine e;
    boost::intrusive_ptr<Synthetic::Video> video = Clip(30);
    e.system->GetSetup()->SetStreamsSync(video, nullptr);
    boost::intrusive_ptr<IPlayerControl> control = e.system->GetControl();
    control->SetPositionSync(0);
    control->CompletePositioningSync();
    ASSERT_EQ(e.renderer->Stamps().size(), 1u);
    EXPECT_EQ(e.renderer->Stamps().back(), 0);
    EXPECT_EQ(control->GetPlayPosition(), 0);
    ASSERT_TRUE(control->GetCurrentImage());
    EXPECT_EQ(control->GetCurrentImage()->GetTimestamp(), 0);
    EXPECT_NE(control->GetStatus(), IPlayerControl::STATUS_PLAYING);
}

TEST(PlayerEngine, PositionsAndFrameStepsShowTheRightFrame)
{
    Engine e;
    boost::intrusive_ptr<SeekableVideo> video(new SeekableVideo(100)); // 4 s
    e.system->GetSetup()->SetStreamsSync(video, nullptr);
    boost::intrusive_ptr<IPlayerControl> control = e.system->GetControl();
    enum Op { Position, Next, Prev };
    const struct
    {
        Op op;
        long long argument;
        long long shown;    // time stamp of the frame on show
        long long position; // what the engine reports
    } steps[] = {
        {Position, 0, 0, 0},
        {Next, 0, 40000, 40000},
        {Next, 0, 80000, 80000},
        {Prev, 0, 40000, 40000},
        {Position, 1234567, 1200000, 1234567}, // inside a frame: that frame
        {Prev, 0, 1160000, 1160000},          // back across a key frame
        {Prev, 0, 1120000, 1120000},
        {Position, 3990000, 3960000, 3990000},
        {Next, 0, 3960000, 3990000},        // at the end: stays
        {Position, 9000000, 3960000, 3960000}, // past the end: the last frame
        {Position, 0, 0, 0},
        {Prev, 0, 0, 0}, // at the start: stays
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << s.op << " " << s.argument);
        if (s.op == Position)
            control->SetPositionSync(s.argument);
        else if (s.op == Next)
            control->GoToNextFrameSync();
        else
            control->GoToPrevFrameSync();
        ASSERT_TRUE(control->GetCurrentImage());
        EXPECT_EQ(control->GetCurrentImage()->GetTimestamp(), s.shown);
        EXPECT_EQ(control->GetPlayPosition(), s.position);
    }
    EXPECT_GT(video->seeks, 0);
}

// Positioned at the end of a stream that has nothing left to read there,
// the engine still shows the last frame.
TEST(PlayerEngine, ShowsTheLastFrameAtTheEndOfAStreamThatEndsThere)
{
    Engine e;
    boost::intrusive_ptr<SeekableVideo> video(new SeekableVideo(100, true)); // 4 s
    e.system->GetSetup()->SetStreamsSync(video, nullptr);
    boost::intrusive_ptr<IPlayerControl> control = e.system->GetControl();
    for (long long position : {4000000LL, 4000999LL, 9000000LL}) {
        SCOPED_TRACE(position);
        control->SetPositionSync(0);
        control->SetPositionSync(position);
        ASSERT_TRUE(control->GetCurrentImage());
        EXPECT_EQ(control->GetCurrentImage()->GetTimestamp(), 3960000);
        EXPECT_EQ(e.renderer->Stamps().back(), 3960000);
        EXPECT_EQ(control->GetPlayPosition(), 3960000);
    }
}

// Paced by a sound output the test plays frame by frame, so that no frame is
// ever late, however slow the machine: every frame is shown, each once the
// clock has reached it.
TEST(PlayerEngine, PlaysToTheEndOnItsOwnThreadAndAcceptsCallsFromTheCallback)
{
    Engine e;
    boost::intrusive_ptr<RecordingAudio> audio(new RecordingAudio);
    e.system->GetSetup()->SetAudioRenderer(audio);
    boost::intrusive_ptr<Synthetic::Video> video = Clip(15); // half a second
    e.system->GetSetup()->SetStreamsSync(video, new Synthetic::Audio(48000, 2, 500000, 1024));
    const std::vector<long long> frames = ClipStamps(15);
    boost::intrusive_ptr<IPlayerControl> control = e.system->GetControl();
    control->SetPositionSync(0);
    // From inside the end-of-stream callback, as the review player does.
    e.observer.onEnd = [&] {
        control->SetPositionSync(0);
        control->CompletePositioningSync();
    };
    control->StartSync();
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        if (i > 0) {
            audio->HearUntil(frames[i]);
            ASSERT_TRUE(e.observer.WaitFor([&] { return e.observer.positions.size() > i; }));
        }
        // The next frame waits for its time, however often the engine
        // looks at the clock meanwhile.
        const long long reads = audio->clockReads;
        ASSERT_TRUE(ZvTest::PollUntil([&] { return audio->clockReads >= reads + 3; }));
        std::lock_guard<std::mutex> lock(e.observer.mutex);
        ASSERT_EQ(e.observer.positions, std::vector<long long>(frames.begin(), frames.begin() + i + 1));
    }
    audio->HearUntil(500000);
    ASSERT_TRUE(e.observer.WaitFor([&] {
        for (IPlayerControl::Statuses s : e.observer.statuses)
            if (s == IPlayerControl::STATUS_END_OF_STREAM)
                return true;
        return false;
    }));
    // The queued positioning ran after the callback.
    ASSERT_TRUE(e.observer.WaitFor([&] { return e.observer.positions.back() == 0; }));
    EXPECT_EQ(control->GetPlayPosition(), 0);
    std::lock_guard<std::mutex> lock(e.observer.mutex);
    EXPECT_EQ(e.observer.statuses, (std::vector<IPlayerControl::Statuses>{IPlayerControl::STATUS_PLAYING,
                                                                           IPlayerControl::STATUS_END_OF_STREAM}));
    for (std::thread::id id : e.observer.threads)
        EXPECT_NE(id, std::this_thread::get_id());
    // Every frame once, in turn.
    EXPECT_EQ(e.renderer->Stamps(), frames);
    EXPECT_EQ(e.system->GetStatistics().framesDropped, 0);
}

// Stopping drops what the output still holds, so the end waits until the
// output has played all the sound it took, not only the pictures' time.
TEST(PlayerEngine, EndsOnceTheOutputHasPlayedAllTheSound)
{
    Engine e;
    boost::intrusive_ptr<RecordingAudio> audio(new RecordingAudio);
    e.system->GetSetup()->SetAudioRenderer(audio);
    e.system->GetSetup()->SetStreamsSync(Clip(15), new Synthetic::Audio(48000, 2, 500000, 1024));
    boost::intrusive_ptr<IPlayerControl> control = e.system->GetControl();
    control->SetPositionSync(0);
    control->StartSync();
    // Played up to the last frame; all the sound taken as the engine reads it.
    const long long lastFrame = ClipStamps(15).back();
    audio->HearUntil(lastFrame);
    ASSERT_TRUE(e.observer.WaitFor([&] { return e.observer.positions.back() == lastFrame; }));
    ASSERT_TRUE(ZvTest::PollUntil([&] { return audio->TakeUntil(500000) == 24000; }));
    const auto ended = [&] {
        std::lock_guard<std::mutex> lock(e.observer.mutex);
        return e.observer.statuses.back() == IPlayerControl::STATUS_END_OF_STREAM;
    };
    // Not yet, however often the engine looks at the clock meanwhile.
    const long long reads = audio->clockReads;
    ASSERT_TRUE(ZvTest::PollUntil([&] { return audio->clockReads >= reads + 3 || ended(); }));
    EXPECT_FALSE(ended());
    audio->HearUntil(500000);
    EXPECT_TRUE(ZvTest::PollUntil(ended));
}

// Without sound the wall clock paces the pictures.
TEST(PlayerEngine, PlaysByTheWallClockWithoutSound)
{
    Engine e;
    boost::intrusive_ptr<Synthetic::Video> video = Clip(15); // half a second
    e.system->GetSetup()->SetStreamsSync(video, nullptr);
    boost::intrusive_ptr<IPlayerControl> control = e.system->GetControl();
    control->SetPositionSync(0);
    const auto started = std::chrono::steady_clock::now();
    control->StartSync();
    ASSERT_TRUE(e.observer.WaitFor([&] {
        return !e.observer.statuses.empty() && e.observer.statuses.back() == IPlayerControl::STATUS_END_OF_STREAM;
    }));
    const auto elapsed = std::chrono::steady_clock::now() - started;
    // Not faster than the clip: the last frame only once its time has come.
    const long long last = ClipStamps(15).back();
    EXPECT_GE(elapsed, std::chrono::microseconds(last));
    EXPECT_EQ(e.renderer->Stamps().back(), last);
}

// Paced by a sound output the test plays, so that the frames around the stop
// are the same on any machine.
TEST(PlayerEngine, StopKeepsThePositionAndStartResumesThere)
{
    Engine e;
    boost::intrusive_ptr<RecordingAudio> audio(new RecordingAudio);
    e.system->GetSetup()->SetAudioRenderer(audio);
    boost::intrusive_ptr<Synthetic::Video> video = Clip(300);
    e.system->GetSetup()->SetStreamsSync(video, new Synthetic::Audio(48000, 2, 10000000, 1024));
    boost::intrusive_ptr<IPlayerControl> control = e.system->GetControl();
    control->SetPositionSync(0);
    control->StartSync();
    audio->HearUntil(250000);
    ASSERT_TRUE(e.observer.WaitFor([&] { return !e.observer.positions.empty() && e.observer.positions.back() > 200000; }));
    control->StopSync();
    const long long stoppedAt = control->GetPlayPosition();
    EXPECT_EQ(control->GetStatus(), IPlayerControl::STATUS_STOPPED);
    const size_t shown = e.renderer->Stamps().size();
    control->StartSync();
    // Frames are 29 to 38 ms apart: this reaches the next one only.
    audio->HearUntil(40000);
    ASSERT_TRUE(e.observer.WaitFor([&] { return e.observer.positions.back() > stoppedAt; }));
    audio->HearUntil(150000);
    ASSERT_TRUE(e.observer.WaitFor([&] { return e.observer.positions.back() > stoppedAt + 100000; }));
    control->StopSync();
    const std::vector<long long> stamps = e.renderer->Stamps();
    // Resumed with the frame after the one on show, not from the start.
    ASSERT_GT(stamps.size(), shown);
    EXPECT_GT(stamps[shown], stoppedAt);
    EXPECT_LT(stamps[shown], stoppedAt + 40000);
}

TEST(PlayerEngine, LetsGoOfTheStreamsBeforeSettingThemReturns)
{
    Engine e;
    boost::intrusive_ptr<Synthetic::Video> video = Clip(30);
    boost::intrusive_ptr<Synthetic::Audio> audio(new Synthetic::Audio(48000, 2, 1000000, 1024));
    e.system->GetSetup()->SetStreamsSync(video, audio);
    e.system->GetControl()->SetPositionSync(0);
    EXPECT_GT(video->GetRefCount(), 1);
    e.system->GetSetup()->SetStreamsSync(nullptr, nullptr);
    EXPECT_EQ(video->GetRefCount(), 1);
    EXPECT_EQ(audio->GetRefCount(), 1);
    EXPECT_FALSE(e.system->GetControl()->GetCurrentImage());
    EXPECT_GE(e.renderer->clears, 1);
}

TEST(PlayerEngine, DetachedObserverHearsNothingMore)
{
    Engine e;
    boost::intrusive_ptr<Synthetic::Video> video = Clip(30);
    e.system->GetSetup()->SetStreamsSync(video, nullptr);
    e.system->GetEventSender()->DetachObserver(&e.observer);
    e.system->GetControl()->SetPositionSync(0);
    e.system->GetControl()->GoToNextFrameSync();
    std::lock_guard<std::mutex> lock(e.observer.mutex);
    EXPECT_TRUE(e.observer.positions.empty());
}

TEST(PlayerEngine, SeekAndStopOnAHangingDecoderReturnWithinTheirBound)
{
    using Clock = std::chrono::steady_clock;
    Engine e;
    boost::intrusive_ptr<HangingVideo> video = new HangingVideo(50);
    e.system->GetSetup()->SetStreamsSync(video, nullptr);
    boost::intrusive_ptr<IPlayerControl> control = e.system->GetControl();

    video->Block(true);
    // The decoder hangs until this thread lets it go, so a seek that waited
    // for it would never return.
    std::future<void> seek = std::async(std::launch::async, [&] { control->SetPositionSync(800000); });
    const bool returned = seek.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!returned)
        video->Block(false); // lets the seek, and so the test, end
    ASSERT_TRUE(returned) << "the seek waited for the decoder";
    {
        std::lock_guard<std::mutex> lock(video->mutex);
        EXPECT_TRUE(video->hanging);
    }
    // Behind the hanging command the next ones do not wait at all: one that
    // waited its bound would alone take three seconds.
    const Clock::time_point stop = Clock::now();
    control->StopSync();
    control->SetPositionSync(400000);
    control->CompletePositioningSync();
    EXPECT_LT(Clock::now() - stop, std::chrono::seconds(3));

    // Once the decoder answers, the engine catches up in order and waits
    // for its commands again.
    video->Block(false);
    EXPECT_TRUE(e.observer.WaitFor([&] { return !e.observer.positions.empty() && e.observer.positions.back() == 400000; }));
    control->SetPositionSync(200000);
    EXPECT_EQ(control->GetPlayPosition(), 200000);
}

// Closing the player while its engine is stuck in a read returns within a
// bound; the engine keeps what it uses until the read returns, then lets go
// of it and ends on its own (a use after free or a leak shows under ASan).
TEST(PlayerEngine, ReleasingAnEngineStuckInAReadReturnsAndItEndsLater)
{
    using Clock = std::chrono::steady_clock;
    boost::intrusive_ptr<BlockingVideo> video = new BlockingVideo(100, 5);
    boost::intrusive_ptr<RecordingRenderer> renderer = new RecordingRenderer;
    boost::intrusive_ptr<IPlayerSystem> system = CreatePlayerSystem();
    system->GetSetup()->SetVideoRenderer(renderer);
    system->GetSetup()->SetStreamsSync(video, nullptr);
    system->GetControl()->StartSync();
    ASSERT_TRUE(ZvTest::PollUntil([&] { return video->Blocking(); }));

    const Clock::time_point close = Clock::now();
    system.reset();
    EXPECT_LT(Clock::now() - close, std::chrono::seconds(10)) << "the release waited for the stuck read";
    EXPECT_GT(video->GetRefCount(), 1) << "the stuck engine let go of the stream it reads";
    EXPECT_GT(renderer->GetRefCount(), 1);

    video->Unblock();
    EXPECT_TRUE(ZvTest::PollUntil([&] { return video->GetRefCount() == 1 && renderer->GetRefCount() == 1; },
                                  std::chrono::seconds(20)));
}

// The sound output is made ready as soon as the player has sound, before
// Play, in the one format every sound is played in; pictures then follow
// what the output reports heard.
TEST(PlayerEngine, GetsTheSoundOutputReadyBeforePlayAndFollowsItsClock)
{
    Engine e;
    boost::intrusive_ptr<RecordingAudio> audio(new RecordingAudio);
    e.system->GetSetup()->SetAudioRenderer(audio);
    e.system->GetSetup()->SetStreamsSync(Clip(300), nullptr);
    boost::intrusive_ptr<IPlayerControl> control = e.system->GetControl();
    control->CompletePositioningSync();
    EXPECT_TRUE(audio->Calls().empty()); // no sound to play

    e.system->GetSetup()->SetStreamsSync(Clip(300), new Synthetic::Audio(44100, 1, 10000000, 1024));
    ASSERT_TRUE(ZvTest::PollUntil([&] { return !audio->Calls().empty(); }));
    EXPECT_EQ(audio->Calls(), std::vector<std::string>{"prepare 48000 2"});

    control->SetPositionSync(0);
    control->StartSync();
    audio->played = 24000; // half a second
    ASSERT_TRUE(e.observer.WaitFor([&] { return !e.observer.positions.empty() && e.observer.positions.back() >= 450000; }));
    control->StopSync();
    EXPECT_LE(control->GetPlayPosition(), 500000);
    EXPECT_EQ(audio->Calls(), (std::vector<std::string>{"prepare 48000 2", "start 48000 2", "stop"}));
}
