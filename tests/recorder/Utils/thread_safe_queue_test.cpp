#include "Utils/ThreadSafeQueue.h"

#include <Zolvex/Proc/DataFF>

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <limits>
#include <set>
#include <vector>

using Zolvex::QueueReleasedException;
using Sample = boost::intrusive_ptr<Zolvex::Proc::IDataVideo>;
using Queue = Zolvex::ThreadSafeQueue<Sample>;

namespace {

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
    Queue q(c.maxSize, false);
    // Position p of the thinned list holds time stamp p; the popped one is -1.
    for (int ts = -1; ts < c.queued; ++ts)
        q.Push(MakeSample(ts));
    Sample first;
    q.WaitAndPop(first);
    EXPECT_EQ(first->GetTimestamp(), -1);
    EXPECT_EQ(q.Dropped(), c.removed.size());

    std::vector<long long> expected;
    for (int p = 0; p < c.queued; ++p)
        if (!c.removed.count(p))
            expected.push_back(p);
    EXPECT_EQ(Drain(q), expected);
    EXPECT_EQ(q.Dropped(), c.removed.size());
    q.ResetState();
    EXPECT_EQ(q.Dropped(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Examples, QueueThinning,
                         ::testing::Values(ThinningCase{35, 30, {0, 7, 14, 21, 28}},
                                           ThinningCase{7, 5, {0, 3}},
                                           ThinningCase{31, 30, {0}},
                                           ThinningCase{30, 30, {}},
                                           ThinningCase{200, 0, {}}));

TEST(ThreadSafeQueue, DurationIsMeasuredToTheNextSampleBeforeThinning)
{
    Queue q(1, true);
    q.Push(MakeSample(0));
    q.Push(MakeSample(40));
    q.Push(MakeSample(80));
    Sample s;
    q.WaitAndPop(s);
    EXPECT_EQ(s->GetTimestamp(), 0);
    EXPECT_EQ(s->GetDuration(), 40);  // to the sample that thinning then dropped
    q.ReleaseQueue();
    q.WaitAndPop(s);
    EXPECT_EQ(s->GetTimestamp(), 80);
    EXPECT_EQ(s->GetDuration(), -1);  // the last one has no successor
    EXPECT_THROW(q.WaitAndPop(s), QueueReleasedException);
}

TEST(ThreadSafeQueue, PushReportsTheOldestTimeStamp)
{
    Queue q(0, false);
    EXPECT_EQ(q.Push(MakeSample(500)), 500);
    EXPECT_EQ(q.Push(MakeSample(900)), 500);
    Sample s;
    q.WaitAndPop(s);
    EXPECT_EQ(q.Push(MakeSample(1300)), 900);
}

TEST(ThreadSafeQueue, ReleaseWakesAWaitingReader)
{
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
        ASSERT_EQ(reader.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(reader.get(), durations ? std::vector<long long>{7} : std::vector<long long>{});
    }
}

TEST(ThreadSafeQueue, ReleasedQueueDropsPushesUntilReset)
{
    Queue q(0, false);
    q.Push(MakeSample(1));
    q.ReleaseQueue();
    q.ReleaseQueue();
    EXPECT_EQ(q.Push(MakeSample(2)), 0);
    EXPECT_EQ(q.Size(), 1u);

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
    EXPECT_EQ(std::set<long long>(all.begin(), all.end()).size(), static_cast<size_t>(n));
    EXPECT_EQ(all.size(), static_cast<size_t>(n));
}

TEST(ThreadSafeQueue, DurationModeWaitsForTheNextSample)
{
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
    Queue q(30, false);
    q.SetHoldLimit(static_cast<std::size_t>(c.limit * size));
    for (long long ts = 0; ts < 100; ts += 10) {
        Sample s = MakeSample(ts);
        s->SetDuration(10);
        q.Push(s);
    }
    const std::size_t dropped = 10 - c.kept.size();
    EXPECT_EQ(q.Dropped(), dropped);
    EXPECT_EQ(q.HeldBytes(), c.kept.size() * size);
    EXPECT_EQ(q.PeakHeldBytes(), c.kept.size() * size);
    EXPECT_EQ(q.DroppedUntil(), dropped ? static_cast<int64_t>(dropped) * 10 : std::numeric_limits<int64_t>::min());
    EXPECT_EQ(Drain(q), c.kept);
    EXPECT_EQ(q.HeldBytes(), 0u);
    q.ResetState();
    EXPECT_EQ(q.PeakHeldBytes(), 0u);
    EXPECT_EQ(q.DroppedUntil(), std::numeric_limits<int64_t>::min());
}

INSTANTIATE_TEST_SUITE_P(Limits, QueueHoldLimit,
                         ::testing::Values(HoldCase{3, {70, 80, 90}}, HoldCase{3.5, {70, 80, 90}},
                                           HoldCase{0.5, {90}},
                                           HoldCase{0, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90}}));

// A reader that only lags is thinned as before, and what thinning removes
// no longer counts against the limit.
TEST(ThreadSafeQueue, HoldLimitLeavesALaggingReaderToTheThinning)
{
    const std::size_t size = MakeSample(0)->GetDataSize();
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
