/*
 * Tests ThreadSafeQueue on video samples: thinning when a pop leaves more than maxSize items,
 * durations filled in from the next sample's time stamp, release and reset, delivery to several
 * readers, and the byte hold limit applied on push. Each sample is a tiny 2x2 BGRA picture that
 * only its time stamp identifies, so most checks compare lists of time stamps. Drain releases the
 * queue and pops what is left, which is how the tests read the final contents. ResetState clears
 * the released state, the contents and the counters. The last suite runs the hold limit over
 * several picture and sound layouts.
 */
#include "Utils/ThreadSafeQueue.h"

#include <Zolvex/Proc/DataFF>

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <limits>
#include <set>
#include <functional>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/samplefmt.h>
}

using Zolvex::QueueReleasedException;
using Sample = boost::intrusive_ptr<Zolvex::Proc::IDataVideo>;
using Queue = Zolvex::ThreadSafeQueue<Sample>;

namespace {

// A duration of -1 marks the duration as unset, so tests can see duration mode fill it in.
Sample MakeSample(long long ts)
{
    Sample s = Zolvex::Proc::DataVideoFF::Create(AV_PIX_FMT_BGRA, 2, 2, 1, 1, nullptr, nullptr);
    s->SetTimestamp(ts);
    s->SetDuration(-1);
    return s;
}

// Everything still queued, oldest first, ending with the release.
std::vector<long long> Drain(Queue& q)
{
    // Releasing first lets WaitAndPop return the queued items without blocking, then throw
    // QueueReleasedException once the queue is empty, which ends the loop; the queue stays
    // released afterwards.
    q.ReleaseQueue();
    std::vector<long long> out;
    for (;;) {
        Sample s;
        try {
            q.WaitAndPop(s);
        } catch (const QueueReleasedException&) {
            return out;
        }
        out.push_back(s->GetTimestamp());
    }
}

} // namespace

// One thinning scenario: queued+1 samples are pushed and one is popped, and that pop thins the
// rest down to maxSize.
struct ThinningCase
{
    int queued;  // items left after the pop that thins
    int maxSize;
    std::set<int> removed;  // positions among those items
};

class QueueThinning : public ::testing::TestWithParam<ThinningCase>
{
};

TEST_P(QueueThinning, RemovesTheExcessEvenlyFromTheOldest)
{
    const ThinningCase& c = GetParam();
    // Duration mode is off, so WaitAndPop never waits for a successor.
    Queue q(c.maxSize, false);
    // Position p of the thinned list holds time stamp p; the popped one is -1.
    for (int ts = -1; ts < c.queued; ++ts)
        q.Push(MakeSample(ts));
    Sample first;
    q.WaitAndPop(first);
    EXPECT_EQ(first->GetTimestamp(), -1);
    // Thinning happens inside the pop, so the drop count is already final here and the later drain
    // adds nothing to it.
    EXPECT_EQ(q.Dropped(), c.removed.size());

    std::vector<long long> expected;
    for (int p = 0; p < c.queued; ++p)
        if (!c.removed.count(p))
            expected.push_back(p);
    EXPECT_EQ(Drain(q), expected);
    EXPECT_EQ(q.Dropped(), c.removed.size());
    // ResetState clears the drop counter as well as the contents.
    q.ResetState();
    EXPECT_EQ(q.Dropped(), 0u);
}

// The excess is spread evenly from position 0. With 35 queued and a limit of 30, 5 go, one every 7
// positions (0, 7, …, 28). With 7 queued and a limit of 5, 2 go at spacing 3 (0, 3). At or under
// the limit nothing goes, and maxSize 0 disables thinning even with 200 waiting.
INSTANTIATE_TEST_SUITE_P(Examples, QueueThinning,
                         ::testing::Values(ThinningCase{35, 30, {0, 7, 14, 21, 28}},
                                           ThinningCase{7, 5, {0, 3}},
                                           ThinningCase{31, 30, {0}},
                                           ThinningCase{30, 30, {}},
                                           ThinningCase{200, 0, {}}));

TEST(ThreadSafeQueue, DurationIsMeasuredToTheNextSampleBeforeThinning)
{
    // With a limit of 1 in duration mode, sample 0 takes its duration of 40 from sample 40.
    // Thinning then drops 40, which leaves only 80.
    Queue q(1, true);
    q.Push(MakeSample(0));
    q.Push(MakeSample(40));
    q.Push(MakeSample(80));
    Sample s;
    q.WaitAndPop(s);
    EXPECT_EQ(s->GetTimestamp(), 0);
    EXPECT_EQ(s->GetDuration(), 40);  // to the sample that thinning then dropped
    // Once the queue is released, duration mode stops waiting for a successor and hands out the
    // last sample with the -1 that MakeSample set.
    q.ReleaseQueue();
    q.WaitAndPop(s);
    EXPECT_EQ(s->GetTimestamp(), 80);
    EXPECT_EQ(s->GetDuration(), -1);  // the last one has no successor
    EXPECT_THROW(q.WaitAndPop(s), QueueReleasedException);
}

TEST(ThreadSafeQueue, PushReportsTheOldestTimeStamp)
{
    Queue q(0, false);
    // Push returns the time stamp at the front after the push. It stays 500 until 500 is popped,
    // then it reports 900.
    EXPECT_EQ(q.Push(MakeSample(500)), 500);
    EXPECT_EQ(q.Push(MakeSample(900)), 500);
    Sample s;
    q.WaitAndPop(s);
    EXPECT_EQ(q.Push(MakeSample(1300)), 900);
}

TEST(ThreadSafeQueue, ReleaseWakesAWaitingReader)
{
    // Without durations the queue is empty and the reader blocks on emptiness. With durations, the
    // one sample waits for a successor that never comes. In both cases only the release can wake
    // the reader.
    for (bool durations : {false, true}) {
        Queue q(0, durations);
        if (durations)
            q.Push(MakeSample(7));  // one sample: the reader waits for a second
        auto reader = std::async(std::launch::async, [&q] {
            std::vector<long long> got;
            Sample s;
            try {
                for (;;) {
                    q.WaitAndPop(s);
                    got.push_back(s->GetTimestamp());
                }
            } catch (const QueueReleasedException&) {
            }
            return got;
        });
        q.ReleaseQueue();
        // The timeout turns a lost wake-up into a failure instead of a hung test. The release may
        // also land before the reader starts, with the same outcome.
        ASSERT_EQ(reader.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(reader.get(), durations ? std::vector<long long>{7} : std::vector<long long>{});
    }
}

TEST(ThreadSafeQueue, ReleasedQueueDropsPushesUntilReset)
{
    Queue q(0, false);
    q.Push(MakeSample(1));
    q.ReleaseQueue();
    // A second release changes nothing.
    q.ReleaseQueue();
    // After a release, Push adds nothing and returns 0, and the sample pushed earlier stays
    // queued.
    EXPECT_EQ(q.Push(MakeSample(2)), 0);
    EXPECT_EQ(q.Size(), 1u);

    // Reset empties the queue and accepts pushes again.
    q.ResetState();
    EXPECT_EQ(q.Size(), 0u);
    EXPECT_EQ(q.Push(MakeSample(3)), 3);
    EXPECT_EQ(Drain(q), std::vector<long long>{3});
}

TEST(ThreadSafeQueue, ReadersOnOtherThreadsGetEverySampleOnce)
{
    Queue q(0, false);
    const int n = 2000;
    auto reader = [&q] {
        std::vector<long long> got;
        Sample s;
        try {
            for (;;) {
                q.WaitAndPop(s);
                got.push_back(s->GetTimestamp());
            }
        } catch (const QueueReleasedException&) {
        }
        return got;
    };
    auto r1 = std::async(std::launch::async, reader);
    auto r2 = std::async(std::launch::async, reader);
    for (int i = 0; i < n; ++i)
        q.Push(MakeSample(i));
    q.ReleaseQueue();
    std::vector<long long> all = r1.get();
    const std::vector<long long> b = r2.get();
    all.insert(all.end(), b.begin(), b.end());
    // The set size shows that no sample reached both readers, and the total size shows that none
    // was lost.
    EXPECT_EQ(std::set<long long>(all.begin(), all.end()).size(), static_cast<size_t>(n));
    EXPECT_EQ(all.size(), static_cast<size_t>(n));
}

TEST(ThreadSafeQueue, DurationModeWaitsForTheNextSample)
{
    // The reader must block on 7 until 9 arrives, and 7's duration is then the gap 9 - 7 = 2.
    Queue q(0, true);
    q.Push(MakeSample(7));
    auto reader = std::async(std::launch::async, [&q] {
        Sample s;
        q.WaitAndPop(s);
        return s;
    });
    q.Push(MakeSample(9));
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const Sample s = reader.get();
    EXPECT_EQ(s->GetTimestamp(), 7);
    EXPECT_EQ(s->GetDuration(), 2);
}

// The limit is expressed in multiples of one sample's data size and scaled to bytes by the test.
struct HoldCase
{
    double limit;                // in samples
    std::vector<long long> kept; // of samples 0, 10, …, 90 lasting 10 each
};

class QueueHoldLimit : public ::testing::TestWithParam<HoldCase>
{
};

// A reader that has stopped: pushes alone keep the queue within its limit,
// dropping the oldest and never the newest.
TEST_P(QueueHoldLimit, PushesDropTheOldestBeyondTheLimit)
{
    const HoldCase& c = GetParam();
    const std::size_t size = MakeSample(0)->GetDataSize();
    // A maxSize of 30 exceeds the ten pushes, so thinning never acts and only the hold limit drops
    // samples.
    Queue q(30, false);
    q.SetHoldLimit(static_cast<std::size_t>(c.limit * size));
    for (long long ts = 0; ts < 100; ts += 10) {
        Sample s = MakeSample(ts);
        s->SetDuration(10);
        q.Push(s);
    }
    // The samples dropped are the oldest ones: when 3 are kept, samples 0 to 60 go.
    const std::size_t dropped = 10 - c.kept.size();
    EXPECT_EQ(q.Dropped(), dropped);
    EXPECT_EQ(q.HeldBytes(), c.kept.size() * size);
    // The peak equals what is finally kept, so a push never counts a sample that the same push
    // dropped.
    EXPECT_EQ(q.PeakHeldBytes(), c.kept.size() * size);
    // DroppedUntil is the end of the last dropped sample. With seven dropped, that is sample 60
    // lasting 10, giving 70, which is dropped * 10 for this data. With nothing dropped it stays at
    // the int64 minimum.
    EXPECT_EQ(q.DroppedUntil(), dropped ? static_cast<int64_t>(dropped) * 10 : std::numeric_limits<int64_t>::min());
    EXPECT_EQ(Drain(q), c.kept);
    // Popping gives bytes back, and ResetState also clears the peak and DroppedUntil.
    EXPECT_EQ(q.HeldBytes(), 0u);
    q.ResetState();
    EXPECT_EQ(q.PeakHeldBytes(), 0u);
    EXPECT_EQ(q.DroppedUntil(), std::numeric_limits<int64_t>::min());
}

// A limit of 3.5 keeps 3 because a partial sample cannot fit. A limit of 0.5 still keeps 90
// because the newest sample is never dropped. A limit of 0 means no limit.
INSTANTIATE_TEST_SUITE_P(Limits, QueueHoldLimit,
                         ::testing::Values(HoldCase{3, {70, 80, 90}}, HoldCase{3.5, {70, 80, 90}},
                                           HoldCase{0.5, {90}},
                                           HoldCase{0, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90}}));

// A reader that only lags is thinned as before, and what thinning removes
// no longer counts against the limit.
TEST(ThreadSafeQueue, HoldLimitLeavesALaggingReaderToTheThinning)
{
    const std::size_t size = MakeSample(0)->GetDataSize();
    // Six samples fit the limit of 6 exactly, so the pushes drop nothing. Only the pop's thinning,
    // from five to four, removes one: time stamp 1, at position 0 of those left.
    Queue q(4, false);
    q.SetHoldLimit(6 * size);
    for (long long ts = 0; ts < 6; ++ts)
        q.Push(MakeSample(ts));
    Sample s;
    q.WaitAndPop(s);
    EXPECT_EQ(s->GetTimestamp(), 0);
    EXPECT_EQ(q.Dropped(), 1u); // thinned from five to four
    EXPECT_EQ(q.HeldBytes(), 4 * size);
    EXPECT_EQ(Drain(q), (std::vector<long long>{2, 3, 4, 5}));
}

namespace {

// A decoder's block of sound in its own layout; the SDK copies it.
class DecodedSound : public Zolvex::Proc::IDataAudio, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    DecodedSound(AVSampleFormat format, int channels, int count) : m_frame(av_frame_alloc())
    {
        // Interleaved formats get one buffer plane and planar formats get one plane per channel,
        // each sized for count samples.
        m_frame->format = format;
        m_frame->sample_rate = 48000;
        av_channel_layout_default(&m_frame->ch_layout, channels);
        m_frame->nb_samples = count;
        if (av_frame_get_buffer(m_frame, 0) < 0)
            throw std::bad_alloc();
        // The sample info always states float at 48000 Hz with the given channel count, whatever
        // format the frame holds.
        m_info.Init(Zolvex::Conf::SAMPLE_FMT_FLT, 48000, static_cast<Zolvex::Conf::ChannelLayout>(channels));
    }
    ~DecodedSound() override { av_frame_free(&m_frame); }

    // Time stamp and duration are fixed at zero and the setters ignore their argument. The tests
    // stamp the SDK's copy instead.
    int64_t GetTimestamp() const override { return 0; }
    void SetTimestamp(int64_t) override {}
    int64_t GetDuration() const override { return 0; }
    void SetDuration(int64_t) override {}
    uint8_t* GetData() override { return m_frame->data[0]; }
    const uint8_t* GetData() const override { return m_frame->data[0]; }
    // Only the first plane's line size is reported.
    std::size_t GetDataSize() const override { return static_cast<std::size_t>(m_frame->linesize[0]); }
    AVFrame* GetFrame() override { return m_frame; }
    const AVFrame* GetFrame() const override { return m_frame; }
    int GetFrameCount() const override { return m_frame->nb_samples; }
    Zolvex::Conf::SampleInfo GetSampleInfo() const override { return m_info; }

private:
    AVFrame* m_frame;
    Zolvex::Conf::SampleInfo m_info;
};

using AnySample = boost::intrusive_ptr<Zolvex::Proc::IData>;

AnySample Picture(AVPixelFormat format)
{
    return Zolvex::Proc::DataVideoFF::Allocate(format, 128, 64, 1, 1);
}

AnySample Sound(AVSampleFormat format)
{
    // Two channels of 1024 samples. The queue holds the copy made by DataAudioFF::Copy, not this
    // object.
    boost::intrusive_ptr<DecodedSound> decoded(new DecodedSound(format, 2, 1024));
    return Zolvex::Proc::DataAudioFF::Copy(*decoded);
}

} // namespace

struct HeldFormatCase
{
    std::string name;
    std::function<AnySample()> make;
    std::size_t bytes; // every plane of one sample
};

// Lets gtest print a case by its name rather than dumping the bytes of the std::function.
void PrintTo(const HeldFormatCase& c, std::ostream* os)
{
    *os << c.name;
}

class QueueHeldBytes : public ::testing::TestWithParam<HeldFormatCase>
{
};

// The hold limit bounds memory: every plane of a sample counts, so a limit
// of three samples keeps three whatever the layout.
TEST_P(QueueHeldBytes, CountEveryPlane)
{
    const HeldFormatCase& c = GetParam();
    Zolvex::ThreadSafeQueue<AnySample> q(0, false);
    // With a limit of three samples, ten pushes keep 70, 80 and 90 and drop seven.
    q.SetHoldLimit(3 * c.bytes);
    for (long long ts = 0; ts < 100; ts += 10) {
        AnySample s = c.make();
        s->SetTimestamp(ts);
        s->SetDuration(10);
        q.Push(s);
    }
    EXPECT_EQ(q.Size(), 3u);
    EXPECT_EQ(q.Dropped(), 7u);
    EXPECT_EQ(q.HeldBytes(), 3 * c.bytes);
    EXPECT_EQ(q.PeakHeldBytes(), 3 * c.bytes);
    AnySample s;
    q.WaitAndPop(s);
    EXPECT_EQ(s->GetTimestamp(), 70);
    EXPECT_EQ(q.HeldBytes(), 2 * c.bytes);
}

// Expected bytes per sample count every plane. BGRA uses 4 bytes per pixel. The 4:2:0 formats use
// 1 + 1/4 + 1/4 = 3/2, whether the chroma is split into planes or interleaved. 4:4:4 uses 3. s16
// uses 2 channels of 2 bytes, and fltp uses two planes of 4-byte floats. The last lambda names
// each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Layouts, QueueHeldBytes,
    ::testing::Values(
        HeldFormatCase{"bgra", [] { return Picture(AV_PIX_FMT_BGRA); }, 128 * 64 * 4},
        HeldFormatCase{"yuv420p", [] { return Picture(AV_PIX_FMT_YUV420P); }, 128 * 64 * 3 / 2},
        HeldFormatCase{"nv12", [] { return Picture(AV_PIX_FMT_NV12); }, 128 * 64 * 3 / 2},
        HeldFormatCase{"yuv444p", [] { return Picture(AV_PIX_FMT_YUV444P); }, 128 * 64 * 3},
        HeldFormatCase{"s16_interleaved", [] { return Sound(AV_SAMPLE_FMT_S16); }, 1024 * 2 * 2},
        HeldFormatCase{"fltp_planar", [] { return Sound(AV_SAMPLE_FMT_FLTP); }, 1024 * 2 * 4}),
    [](const ::testing::TestParamInfo<HeldFormatCase>& i) { return i.param.name; });
