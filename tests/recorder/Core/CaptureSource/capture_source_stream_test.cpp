/*
 * Tests CaptureSourceStreamVideo and CaptureSourceStreamAudio, which wrap a capture source, read
 * it on a capture thread into a queue and hand the queued samples out through their own Read,
 * which returns null once the stream is stopped and drained. FakeSource scripts the source: the
 * test feeds steps that each yield a sample or throw, and the source's Read blocks until a step
 * arrives or the source is stopped. ManualTiming supplies a CaptureTiming on a microsecond clock
 * the test sets by hand, so pauses and stops fall at exact times, and WaitIdle waits until the
 * capture thread has taken every step. Together they check pauses, frame durations, stop and
 * failure handling, silence filling, trimming at the stop, holding the last picture and dropping
 * under a hold limit.
 */
#include "Core/CaptureSource/CaptureSourceStream.h"
#include "Core/PindrelException.h"

#include <Zolvex/Proc/DataFF>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <algorithm>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <vector>

using namespace Zolvex::Pindrel;
using Zolvex::Util::SteadyTime;

namespace {

// A scripted source: Read hands out what the test feeds, blocking while there
// is nothing, and returns null once stopped.
template <class Base, class D>
class FakeSource : public Base, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT
    typedef boost::intrusive_ptr<D> Sample;

    // Each step either yields a sample or throws.
    void Feed(std::function<Sample()> step)
    {
        std::lock_guard<std::mutex> lock(m);
        steps.push_back(std::move(step));
        cv.notify_all();
    }

    // Counts itself in activeReads while waiting, so WaitIdle and ActiveReads can see the capture
    // thread blocked here; the step runs after the lock is released, so a step that throws does
    // not hold m.
    Sample Read() override
    {
        std::function<Sample()> step;
        {
            std::unique_lock<std::mutex> lock(m);
            ++activeReads;
            cv.wait(lock, [this] { return stopped || !steps.empty(); });
            --activeReads;
            // Steps fed before the stop are still handed out; null comes only when stopped with
            // nothing left.
            if (steps.empty())
                return Sample();
            step = std::move(steps.front());
            steps.pop_front();
        }
        return step();
    }

    boost::intrusive_ptr<Zolvex::Proc::IData> ReadStream() override { return Read(); }
    long long GetDuration() const override { return 0; }
    long long GetPosition() override { return position; }
    void RequestSeek(long long, boost::intrusive_ptr<Zolvex::Proc::IStream>) override {}
    void DoSeek() override {}
    bool GetSeekResult() override { return false; }
    Zolvex::Core::Property GetStatistic() const override { return Zolvex::Core::Property(); }
    void Terminate() override {}
    bool IsTerminated() const override { return false; }
    // Takes its return type from the base's GetFormatCodec, so the one template serves both video
    // and audio.
    decltype(std::declval<const Base&>().GetFormatCodec()) GetFormatCodec() const override { return nullptr; }

    void StartCapture() override { ++starts; }
    void PauseCapture() override {}
    void ResumeCapture() override {}
    void StopCapture() override
    {
        std::lock_guard<std::mutex> lock(m);
        ++stops;
        stopped = true;
        cv.notify_all();
    }
    // True after any start and not reset by a stop.
    bool IsCapturing() const override { return starts > 0; }
    SteadyTime GetCaptureStartTime() const override { return {}; }
    void SetCaptureStartTime(const SteadyTime&) override {}
    DeviceTypeId GetDeviceType() const override { return DEVICE_TYPE_MONITOR; }
    void SetSettings(const CaptureSettings& s, const Provider&) override { frameRate = s.frameRate; }
    // Defaults to -1; ReadsPerSecondFallBackToOwnCount shows the stream counting reads itself
    // until this turns non-negative.
    double GetAverageNumReadsPerSecond() const override { return ownRate; }
    void SetTiming(boost::shared_ptr<CaptureTiming> t) override
    {
        // Calls the base so the timing is stored there too, then records whether a non-null one
        // arrived.
        ICaptureSource::SetTiming(t);
        timingSet = static_cast<bool>(t);
    }

    int ActiveReads()
    {
        std::lock_guard<std::mutex> lock(m);
        return activeReads;
    }

    std::mutex m;
    std::condition_variable cv;
    std::deque<std::function<Sample()>> steps;
    bool stopped = false;
    int activeReads = 0;
    std::atomic<int> starts{0};
    int stops = 0;
    long long position = 0;
    double ownRate = -1.0;
    double frameRate = 0;
    bool timingSet = false;
};

class FakeVideoSource : public FakeSource<IVideoCaptureSource, Zolvex::Proc::IDataVideo>
{
public:
    QRect GetCapturingRect() override { return QRect(0, 0, 2, 2); }
    // With a frame rate given, the source describes its frames.
    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> GetFormatCodec() const override
    {
        // Without a rate there is no format; LastPictureIsHeldToTheStop sets 25, a frame period of
        // 40000 µs.
        if (formatRate <= 0)
            return nullptr;
        auto format = Zolvex::Conf::IFormatCodecVideo::Create();
        format->SetFrameRate(formatRate, 1);
        return format;
    }
    int formatRate = 0;
};
typedef FakeSource<IAudioCaptureSource, Zolvex::Proc::IDataAudio> FakeAudioSource;

boost::intrusive_ptr<Zolvex::Proc::IDataVideo> Frame(long long ts)
{
    // A 2x2 BGRA frame, 16 bytes of data.
    auto f = Zolvex::Proc::DataVideoFF::Create(AV_PIX_FMT_BGRA, 2, 2, 1, 1, nullptr, nullptr);
    f->SetTimestamp(ts);
    return f;
}

boost::intrusive_ptr<Zolvex::Proc::IDataAudio> Block(long long ts)
{
    Zolvex::Conf::SampleInfo info;
    info.Init(Zolvex::Conf::SAMPLE_FMT_S16, 48000, Zolvex::Conf::CHANNEL_LAYOUT_MONO);
    // 480 samples at 48000 Hz mono: a 10 ms block, 10000 µs long.
    auto b = Zolvex::Proc::DataAudioFF::CreateBySampleCount(info, 480);
    b->SetTimestamp(ts);
    return b;
}

// A pause book on a clock the test moves by hand (microseconds).
struct ManualTiming
{
    // Shared with the clock lambda below, so At changes what the timing reads.
    std::shared_ptr<long long> now = std::make_shared<long long>(0);
    boost::shared_ptr<CaptureTiming> timing;

    ManualTiming()
    {
        const long long originNs = 1000000000000LL;
        auto clock = now;
        // Test time t µs reads as originNs + t * 1000 ns: At(2000000) gives 1002000000000 ns.
        timing = boost::make_shared<CaptureTiming>(
            [originNs, clock] { return SteadyTime::FromNanoseconds(originNs + *clock * 1000); });
        // Started at test time 0.
        timing->Start();
    }
    void At(long long us) { *now = us; }
    // A pause from `from` to `to` when `from` is not negative, then the stop.
    void PauseThenStop(long long from, long long to, long long stopAt)
    {
        // A negative from skips the pause and books only the stop.
        if (from >= 0) {
            At(from);
            timing->Pause();
            At(to);
            timing->Resume();
        }
        At(stopAt);
        timing->Stop();
    }
};

// Waits until the capture thread has taken every fed step and blocks in the
// source again, so that everything before is queued.
template <class Source>
void WaitIdle(Source& src)
{
    // Spins, taking the lock on each pass; no steps left with activeReads at 1 means the capture
    // thread has taken the last step and is waiting in Read again.
    for (;;) {
        std::lock_guard<std::mutex> lock(src.m);
        if (src.steps.empty() && src.activeReads == 1)
            return;
    }
}

template <class Stream>
std::future<std::vector<long long>> ReadAllAsync(boost::intrusive_ptr<Stream> stream)
{
    // Runs on its own thread and collects stamps until Read returns null.
    return std::async(std::launch::async, [stream] {
        std::vector<long long> ts;
        while (auto s = stream->Read())
            ts.push_back(s->GetTimestamp());
        return ts;
    });
}

constexpr auto kGenerous = std::chrono::seconds(20);

} // namespace

TEST(CaptureSourceStream, VideoDropsPausedFramesAndShiftsTheRest)
{
    boost::intrusive_ptr<FakeVideoSource> src(new FakeVideoSource);
    boost::intrusive_ptr<CaptureSourceStreamVideo> stream(new CaptureSourceStreamVideo(src, 30, true, true));
    ManualTiming clock;
    stream->SetTiming(clock.timing);
    EXPECT_TRUE(src->timingSet);
    auto feed = [&src](std::initializer_list<long long> stamps) {
        for (long long ts : stamps)
            src->Feed([ts] { return Frame(ts); });
        WaitIdle(*src);
    };

    stream->StartCapture();
    EXPECT_TRUE(stream->IsCapturing());
    EXPECT_EQ(src->starts, 1);
    auto reader = ReadAllAsync(stream);

    feed({1000000});
    clock.At(2000000);
    stream->PauseCapture();
    clock.timing->Pause();
    EXPECT_FALSE(stream->IsCapturing());
    // The pause's bounds are not inside it.
    feed({2000000, 3000000});
    clock.At(5000000);
    clock.timing->Resume();
    stream->ResumeCapture();
    // The pause from 2000000 to 5000000 lasts 3000000: 3000000 and 4999999 fall inside and are
    // dropped, 2000000 passes unchanged, and 5000000 and 7000000 move back to 2000000 and 4000000.
    feed({4999999, 5000000, 7000000});

    stream->StopCapture();
    ASSERT_EQ(reader.wait_for(kGenerous), std::future_status::ready);
    EXPECT_EQ(reader.get(), (std::vector<long long>{1000000, 2000000, 2000000, 4000000}));
    // The stream's stop reaches the source exactly once.
    EXPECT_EQ(src->stops, 1);
}

TEST(CaptureSourceStream, VideoDurationsComeFromTheNextFrame)
{
    boost::intrusive_ptr<FakeVideoSource> src(new FakeVideoSource);
    boost::intrusive_ptr<CaptureSourceStreamVideo> stream(new CaptureSourceStreamVideo(src, 30, true, true));
    ManualTiming clock;
    stream->SetTiming(clock.timing);
    for (long long ts : {0LL, 33333LL, 66666LL})
        src->Feed([ts] { return Frame(ts); });
    stream->StartCapture();
    auto a = stream->Read();
    auto b = stream->Read();
    // A frame's duration is the gap to the next stamp: 33333 - 0 and 66666 - 33333.
    EXPECT_EQ(a->GetDuration(), 33333);
    EXPECT_EQ(b->GetDuration(), 33333);
    stream->StopCapture();
    // The last frame has no next frame to size it, yet it is still delivered after the stop, and
    // then the stream ends.
    auto c = stream->Read();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetTimestamp(), 66666);
    EXPECT_FALSE(stream->Read());
}

TEST(CaptureSourceStream, AudioPassesEverySampleUnchanged)
{
    boost::intrusive_ptr<FakeAudioSource> src(new FakeAudioSource);
    boost::intrusive_ptr<CaptureSourceStreamAudio> stream(new CaptureSourceStreamAudio(src, 0, false, false));
    ManualTiming clock;
    stream->SetTiming(clock.timing);
    // The pause from 2000000 to 5000000 is booked before capture, yet the 3000000 block inside it
    // comes out with its stamp unchanged.
    clock.At(2000000);
    clock.timing->Pause();
    clock.At(5000000);
    clock.timing->Resume();
    const std::vector<long long> fed{1000000, 3000000, 6000000};
    for (long long ts : fed)
        src->Feed([ts] { return Block(ts); });
    stream->StartCapture();
    std::vector<long long> got;
    for (size_t i = 0; i < fed.size(); ++i)
        got.push_back(stream->Read()->GetTimestamp());
    EXPECT_EQ(got, fed);
    stream->StopCapture();
    EXPECT_FALSE(stream->Read());
}

TEST(CaptureSourceStream, StopWhileReaderAndSourceBlockReturnsAndEndsTheStream)
{
    boost::intrusive_ptr<FakeAudioSource> src(new FakeAudioSource);
    boost::intrusive_ptr<CaptureSourceStreamAudio> stream(new CaptureSourceStreamAudio(src, 0, false, false));
    stream->StartCapture();
    auto reader = ReadAllAsync(stream);
    // Spins until the capture thread is waiting inside the source, with nothing fed.
    while (src->ActiveReads() == 0) {
        // the capture thread is now blocked inside the source
    }
    // StopCapture runs on another thread, so a hang shows as a timeout rather than a stuck test.
    auto stopper = std::async(std::launch::async, [stream] { stream->StopCapture(); });
    ASSERT_EQ(stopper.wait_for(kGenerous), std::future_status::ready);
    stopper.get();
    ASSERT_EQ(reader.wait_for(kGenerous), std::future_status::ready);
    EXPECT_TRUE(reader.get().empty());
    // Once the reader has seen the end, the capture thread is no longer inside the source's Read.
    EXPECT_EQ(src->ActiveReads(), 0);
    EXPECT_FALSE(stream->Read());
}

// The GUI's calls (format, device kind, start time, settings) must not wait
// for a read that blocks inside the source.
TEST(CaptureSourceStream, CallsFromTheGuiDoNotWaitForABlockedRead)
{
    boost::intrusive_ptr<FakeAudioSource> src(new FakeAudioSource);
    boost::intrusive_ptr<CaptureSourceStreamAudio> stream(new CaptureSourceStreamAudio(src, 0, false, false));
    stream->StartCapture();
    while (src->ActiveReads() == 0) {
        // the capture thread is now blocked inside the source
    }
    // These calls must finish while the capture thread stays blocked in the source, which the
    // ActiveReads value of 1 afterwards confirms.
    auto gui = std::async(std::launch::async, [stream] {
        stream->GetFormatCodec();
        stream->GetDeviceType();
        stream->SetCaptureStartTime(stream->GetCaptureStartTime());
    });
    EXPECT_EQ(gui.wait_for(kGenerous), std::future_status::ready);
    EXPECT_EQ(src->ActiveReads(), 1);
    stream->StopCapture();
    gui.get();
}

TEST(CaptureSourceStream, StartsOnlyOnce)
{
    boost::intrusive_ptr<FakeAudioSource> src(new FakeAudioSource);
    boost::intrusive_ptr<CaptureSourceStreamAudio> stream(new CaptureSourceStreamAudio(src, 0, false, false));
    stream->StartCapture();
    for (int round = 0; round < 2; ++round) {
        try {
            // A second start throws a logic_error, both while capturing and after a stop, and the
            // source only ever sees the first start.
            stream->StartCapture();
            FAIL() << "second start accepted";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "Capturing has started already");
        }
        stream->StopCapture();  // and also after a stop
    }
    EXPECT_EQ(src->starts, 1);
}

TEST(CaptureSourceStream, StopWithoutStartDoesNothing)
{
    boost::intrusive_ptr<FakeAudioSource> src(new FakeAudioSource);
    boost::intrusive_ptr<CaptureSourceStreamAudio> stream(new CaptureSourceStreamAudio(src, 0, false, false));
    // Nothing was started, so no stop is passed on to the source.
    stream->StopCapture();
    EXPECT_EQ(src->stops, 0);
    EXPECT_FALSE(stream->IsCapturing());
}

TEST(CaptureSourceStream, NullSourceIsRefused)
{
    try {
        // The constructor throws on a null source, before any capture is set up.
        CaptureSourceStreamVideo s(nullptr, 30, true, true);
        FAIL() << "accepted";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "CaptureSourceStream::m_captureSource == NULL");
    }
}

TEST(CaptureSourceStream, PausingTheVideoNeedsATiming)
{
    boost::intrusive_ptr<FakeVideoSource> src(new FakeVideoSource);
    boost::intrusive_ptr<CaptureSourceStreamVideo> stream(new CaptureSourceStreamVideo(src, 30, true, true));
    // A video stream built like this without SetTiming refuses to start and leaves its source
    // unstarted.
    EXPECT_THROW(stream->StartCapture(), std::logic_error);
    EXPECT_EQ(src->starts, 0);
}

TEST(CaptureSourceStream, ReadFailureIsLatchedAndReportedOnEveryRead)
{
    boost::intrusive_ptr<FakeAudioSource> src(new FakeAudioSource);
    boost::intrusive_ptr<CaptureSourceStreamAudio> stream(new CaptureSourceStreamAudio(src, 0, false, false));
    std::promise<void> thrown;
    src->Feed([] { return Block(1); });
    // The throwing step sets thrown first, so the test reads only after the failure has happened;
    // the step after it is never taken.
    src->Feed([&thrown]() -> boost::intrusive_ptr<Zolvex::Proc::IDataAudio> {
        thrown.set_value();
        BOOST_THROW_EXCEPTION(ICaptureSource::ReadException() << Zolvex::TagDescription("Can't read audio data"));
    });
    src->Feed([] { return Block(3); });  // never reached
    stream->StartCapture();
    thrown.get_future().wait();

    // The first read may still get the queued sample; then the error sticks.
    int errors = 0;
    for (int i = 0; i < 3; ++i) {
        try {
            auto s = stream->Read();
            ASSERT_TRUE(s) << "the stream ended instead of failing";
            EXPECT_EQ(errors, 0);
        } catch (const ICaptureSource::ReadException& e) {
            // The source's own description is replaced by the stream's general one.
            EXPECT_EQ(Zolvex::GetDescription(e), "Can't read audio or video data");
            ++errors;
        }
    }
    // Only the first read can still get Block(1); the other two at least throw.
    EXPECT_GE(errors, 2);
    stream->StopCapture();
    // The latched error outlives the stop.
    EXPECT_THROW(stream->Read(), ICaptureSource::ReadException);
}

TEST(CaptureSourceStream, ReaderWaitingWhenTheSourceFailsGetsTheError)
{
    boost::intrusive_ptr<FakeVideoSource> src(new FakeVideoSource);
    boost::intrusive_ptr<CaptureSourceStreamVideo> stream(new CaptureSourceStreamVideo(src, 30, true, true));
    stream->SetTiming(ManualTiming().timing);
    stream->StartCapture();
    // This Read is already waiting on the empty queue when the failure comes, and it gets the
    // error.
    auto reader = std::async(std::launch::async, [stream] { return stream->Read(); });
    src->Feed([]() -> boost::intrusive_ptr<Zolvex::Proc::IDataVideo> {
        BOOST_THROW_EXCEPTION(ICaptureSource::ReadException());
    });
    ASSERT_EQ(reader.wait_for(kGenerous), std::future_status::ready);
    EXPECT_THROW(reader.get(), ICaptureSource::ReadException);
    stream->StopCapture();
}

// Failures other than a read failure used to end the capture thread quietly,
// leaving the converter waiting on an open queue for ever.
TEST(CaptureSourceStream, AnyCaptureFailureReleasesTheQueueWithAnError)
{
    // Three kinds of throw: a library exception with a description, a std::exception and a thrown
    // int. Each must reach the reader as ICaptureSource::Exception with "Capture source failed: "
    // and the message, or "unknown error" for the int.
    const struct
    {
        const char* name;
        std::function<void()> fail;
        const char* description;
    } cases[] = {
        {"sdk", [] {
             BOOST_THROW_EXCEPTION(PindrelException() << Zolvex::TagDescription("Failed to make screenshot"));
         },
         "Capture source failed: Failed to make screenshot"},
        {"std", [] { throw std::runtime_error("disk gone"); }, "Capture source failed: disk gone"},
        {"other", [] { throw 42; }, "Capture source failed: unknown error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boost::intrusive_ptr<FakeVideoSource> src(new FakeVideoSource);
        boost::intrusive_ptr<CaptureSourceStreamVideo> stream(new CaptureSourceStreamVideo(src, 30, true, true));
        stream->SetTiming(ManualTiming().timing);
        stream->StartCapture();
        auto reader = std::async(std::launch::async, [stream] { return stream->Read(); });
        auto fail = c.fail;
        src->Feed([fail]() -> boost::intrusive_ptr<Zolvex::Proc::IDataVideo> {
            fail();
            return nullptr;
        });
        ASSERT_EQ(reader.wait_for(kGenerous), std::future_status::ready);
        for (int i = 0; i < 2; ++i) {
            try {
                // The reader that was waiting and a fresh Read get the same error.
                i == 0 ? reader.get() : stream->Read();
                ADD_FAILURE() << "no error";
            } catch (const ICaptureSource::ReadException&) {
                ADD_FAILURE() << "reported as a read failure";
            } catch (const ICaptureSource::Exception& e) {
                EXPECT_EQ(Zolvex::GetDescription(e), c.description);
            }
        }
        stream->StopCapture();
    }
}

TEST(CaptureSourceStream, ReadsPerSecondFallBackToOwnCount)
{
    boost::intrusive_ptr<FakeAudioSource> src(new FakeAudioSource);
    boost::intrusive_ptr<CaptureSourceStreamAudio> stream(new CaptureSourceStreamAudio(src, 0, false, false));
    EXPECT_EQ(stream->GetAverageNumReadsPerSecond(), -1.0);  // no position yet: no figure
    for (int i = 0; i < 500; ++i)
        src->Feed([i] { return Block(i); });
    stream->StartCapture();
    for (int i = 0; i < 500; ++i)
        ASSERT_TRUE(stream->Read());
    src->position = 10000000;
    // 500 reads over a position of 10000000 µs, which is 10 s, give 50 reads per second.
    EXPECT_DOUBLE_EQ(stream->GetAverageNumReadsPerSecond(), 50.0);
    src->ownRate = 29.5;
    // Once the source reports its own figure, 29.5, the stream returns that instead.
    EXPECT_DOUBLE_EQ(stream->GetAverageNumReadsPerSecond(), 29.5);
    stream->StopCapture();
}

TEST(CaptureSourceStream, ForwardsSettingsAndStatistics)
{
    boost::intrusive_ptr<FakeVideoSource> src(new FakeVideoSource);
    boost::intrusive_ptr<CaptureSourceStreamVideo> stream(new CaptureSourceStreamVideo(src, 30, true, true));
    CaptureSettings settings;
    settings.frameRate = 24;
    stream->SetSettings(settings, Provider());
    EXPECT_EQ(src->frameRate, 24);
    EXPECT_EQ(stream->GetDeviceType(), DEVICE_TYPE_MONITOR);
    // The settings the stream hands back have an empty name.
    EXPECT_EQ(stream->GetSettings().GetName(), "");
    const Zolvex::Core::Property stats = stream->GetStatistic();
    ASSERT_EQ(stats.Count(), 2u);
    EXPECT_EQ(stats.GetChildren().front().GetName(), "GetStatistic");
    // Frames a full queue dropped: none yet.
    EXPECT_EQ(stats.GetChildren().back().GetName(), "Dropped");
    EXPECT_EQ(stream->GetDroppedCount(), 0u);
    // The source reports no format, so the stream's base format is null as well.
    EXPECT_FALSE(stream->GetFormatCodecBase());
}

// Sound still on its way from the device when capture stops becomes silence
// up to the stop, less an open pause; nothing when the sound reaches it.
TEST(CaptureSourceStream, SoundMissingAtTheStopIsFilledWithSilence)
{
    // Block(0) covers 0 to 10000 µs. A stop at 50000 with no pause gives silence from 10000 to
    // 50000: 40 ms, 1920 samples. With a pause at 20000 still open, the silence runs only to
    // 20000: 480 samples. A stop at 5000 is already covered by the sound, and a timing that was
    // never stopped adds nothing.
    struct Case
    {
        long long pauseAt; // -1: none
        long long stopAt;  // -1: the timing is not stopped
        int silentFrames;  // 0: nothing added
    } cases[] = {
        {-1, 50000, 1920},
        {20000, 50000, 480},
        {-1, 5000, 0},
        {-1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopAt);
        boost::intrusive_ptr<FakeAudioSource> src(new FakeAudioSource);
        boost::intrusive_ptr<CaptureSourceStreamAudio> stream(new CaptureSourceStreamAudio(src, 0, false, false));
        ManualTiming clock;
        stream->SetTiming(clock.timing);
        src->Feed([] { return Block(0); });
        stream->StartCapture();
        // The block is queued before the stop, so it comes out first.
        WaitIdle(*src);
        if (c.pauseAt >= 0) {
            clock.At(c.pauseAt);
            clock.timing->Pause();
        }
        if (c.stopAt >= 0) {
            clock.At(c.stopAt);
            clock.timing->Stop();
        }
        stream->StopCapture();
        ASSERT_EQ(stream->Read()->GetFrameCount(), 480);
        boost::intrusive_ptr<Zolvex::Proc::IDataAudio> tail = stream->Read();
        if (c.silentFrames) {
            ASSERT_TRUE(tail);
            // The silence starts where the block ends, at 10000, and every byte of it is zero.
            EXPECT_EQ(tail->GetTimestamp(), 10000);
            EXPECT_EQ(tail->GetFrameCount(), c.silentFrames);
            EXPECT_EQ(std::count(tail->GetData(), tail->GetData() + tail->GetDataSize(), 0),
                      static_cast<long>(tail->GetDataSize()));
            tail = stream->Read();
        }
        EXPECT_FALSE(tail);
    }
}

// What a source records after the stop, while another source's stop keeps
// it going, stays out: a block across the stop keeps its part before it.
TEST(CaptureSourceStream, SoundRecordedAfterTheStopStaysOut)
{
    // Eight 10 ms blocks cover 0 to 80000. A stop at 45000 keeps four whole blocks and 5000 µs,
    // 240 samples, of the fifth. A 10000 µs pause moves the stop to 35000 on the source's
    // pause-free stamps: three blocks and 240. A stop at 80000 keeps all eight whole.
    struct Case
    {
        long long pauseFrom, pauseTo; // -1: none
        long long stopAt;
        std::vector<int> frames; // of each block read, 10 ms blocks from 0
    } cases[] = {
        {-1, -1, 45000, {480, 480, 480, 480, 240}},
        {10000, 20000, 45000, {480, 480, 480, 240}},
        {-1, -1, 80000, {480, 480, 480, 480, 480, 480, 480, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopAt);
        boost::intrusive_ptr<FakeAudioSource> src(new FakeAudioSource);
        boost::intrusive_ptr<CaptureSourceStreamAudio> stream(new CaptureSourceStreamAudio(src, 0, false, false));
        ManualTiming clock;
        stream->SetTiming(clock.timing);
        // The pause and the stop are booked before capture starts, so they are already in the
        // timing when the blocks arrive.
        clock.PauseThenStop(c.pauseFrom, c.pauseTo, c.stopAt);
        stream->StartCapture();
        // The source stamps its sound without the pauses.
        for (long long ts = 0; ts < 80000; ts += 10000)
            src->Feed([ts] { return Block(ts); });
        WaitIdle(*src);
        stream->StopCapture();
        std::vector<int> frames;
        long long next = 0;
        while (auto b = stream->Read()) {
            // Each block starts where the one before it ends, so the cut block keeps its start and
            // loses its end.
            EXPECT_EQ(b->GetTimestamp(), next);
            next += b->GetDuration();
            frames.push_back(b->GetFrameCount());
        }
        EXPECT_EQ(frames, c.frames);
    }
}

// Grabs that come late or not at all before the stop leave the last picture
// showing up to the stop: a repeat of it starts one frame before, and the
// frame before it lasts until then. A frame grabbed after the stop stays out.
TEST(CaptureSourceStream, LastPictureIsHeldToTheStop)
{
    // The period is 40000 µs at 25 fps, and the stop is at 1000000, so a repeat goes at 960000.
    // Case 1 repeats after 500000. In case 2, 970000 is past 960000, so there is no repeat. In
    // case 3, 1020000 is after the stop and stays out, while 950000 is before 960000, so the
    // repeat comes. In case 4 the 300000 pause moves 600000 to 300000 and the stop to 700000, so
    // the repeat is at 660000.
    struct Case
    {
        long long pauseFrom, pauseTo; // -1: none
        std::vector<long long> grabs;
        std::vector<long long> read; // stamps of the frames read
    } cases[] = {
        {-1, -1, {0, 40000, 500000}, {0, 40000, 500000, 960000}},
        {-1, -1, {0, 930000, 970000}, {0, 930000, 970000}},
        {-1, -1, {0, 950000, 1020000}, {0, 950000, 960000}},
        {200000, 500000, {0, 100000, 600000}, {0, 100000, 300000, 660000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grabs.back());
        boost::intrusive_ptr<FakeVideoSource> src(new FakeVideoSource);
        src->formatRate = 25;
        boost::intrusive_ptr<CaptureSourceStreamVideo> stream(new CaptureSourceStreamVideo(src, 30, true, true));
        ManualTiming clock;
        stream->SetTiming(clock.timing);
        clock.PauseThenStop(c.pauseFrom, c.pauseTo, 1000000);
        stream->StartCapture();
        for (long long ts : c.grabs)
            src->Feed([ts] { return Frame(ts); });
        WaitIdle(*src);
        stream->StopCapture();
        std::vector<long long> read;
        std::vector<long long> durations;
        while (auto f = stream->Read()) {
            read.push_back(f->GetTimestamp());
            durations.push_back(f->GetDuration());
        }
        EXPECT_EQ(read, c.read);
        // Every frame except the last lasts until the next stamp, including the frame before a
        // repeat.
        for (std::size_t i = 0; i + 1 < read.size(); ++i)
            EXPECT_EQ(durations[i], read[i + 1] - read[i]) << i;
    }
}

// A converter that stops reading (its writer hangs) while capture goes on:
// the queue keeps within its limit by dropping the oldest samples. Dropped
// frames leave a gap in time; dropped sound comes back as silence of its
// length, so that the sound after it keeps its time.
TEST(CaptureSourceStream, StalledReaderDropsTheOldestAndKeepsTheTimeLine)
{
    boost::intrusive_ptr<FakeAudioSource> src(new FakeAudioSource);
    boost::intrusive_ptr<CaptureSourceStreamAudio> sound(new CaptureSourceStreamAudio(src, 0, false, false));
    EXPECT_EQ(sound->GetDroppedCount(), 0u);
    // Room for two 10 ms blocks of 960 bytes each.
    sound->SetHoldLimit(2 * Block(0)->GetDataSize());
    src->Feed([] { return Block(0); });
    sound->StartCapture();
    // The first block is read at once; after this the reader stops reading until the stop.
    ASSERT_EQ(sound->Read()->GetTimestamp(), 0);
    // Blocks of 10 ms from 10 ms to 90 ms; the reader stalls meanwhile.
    for (long long ts = 10000; ts < 100000; ts += 10000)
        src->Feed([ts] { return Block(ts); });
    WaitIdle(*src);
    // Nine blocks, 10000 to 90000, meet room for two: the seven oldest, 10000 to 70000, are
    // dropped, and the queue never held more than the limit.
    EXPECT_EQ(sound->GetDroppedCount(), 7u);
    EXPECT_EQ(sound->GetPeakQueuedBytes(), 2 * Block(0)->GetDataSize());
    sound->StopCapture();
    std::vector<boost::intrusive_ptr<Zolvex::Proc::IDataAudio>> blocks;
    while (auto b = sound->Read())
        blocks.push_back(b);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0]->GetTimestamp(), 10000);
    // The seven dropped blocks return as one silent block of 7 * 480 = 3360 samples at 10000, so
    // 80000 and 90000 keep their stamps.
    EXPECT_EQ(blocks[0]->GetFrameCount(), 7 * 480);
    EXPECT_EQ(std::count(blocks[0]->GetData(), blocks[0]->GetData() + blocks[0]->GetDataSize(), 0),
              static_cast<long>(blocks[0]->GetDataSize()));
    EXPECT_EQ(blocks[1]->GetTimestamp(), 80000);
    EXPECT_EQ(blocks[2]->GetTimestamp(), 90000);

    boost::intrusive_ptr<FakeVideoSource> screen(new FakeVideoSource);
    boost::intrusive_ptr<CaptureSourceStreamVideo> video(new CaptureSourceStreamVideo(screen, 30, true, true));
    video->SetTiming(ManualTiming().timing);
    // Room for three 2x2 frames.
    video->SetHoldLimit(3 * Frame(0)->GetDataSize());
    screen->Feed([] { return Frame(0); });
    screen->Feed([] { return Frame(33333); });
    video->StartCapture();
    ASSERT_EQ(video->Read()->GetTimestamp(), 0);
    for (long long n = 2; n < 10; ++n)
        screen->Feed([n] { return Frame(n * 33333); });
    WaitIdle(*screen);
    // After frame 0 is read, 33333 and eight more frames, nine in all, meet room for three: the
    // six oldest are dropped and 7, 8 and 9 times 33333 remain, with the gap left in the stamps.
    EXPECT_EQ(video->GetDroppedCount(), 6u);
    EXPECT_EQ(video->GetQueuedBytes(), 3 * Frame(0)->GetDataSize());
    video->StopCapture();
    std::vector<long long> frames;
    while (auto f = video->Read())
        frames.push_back(f->GetTimestamp());
    EXPECT_EQ(frames, (std::vector<long long>{7 * 33333, 8 * 33333, 9 * 33333}));
}
