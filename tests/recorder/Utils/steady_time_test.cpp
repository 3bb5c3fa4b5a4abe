#include "Utils/SteadyTime.h"

#include <Zolvex/Exception>

#include <gtest/gtest.h>

using Zolvex::Util::SteadyTime;
using Zolvex::Util::SteadyTimer;
using Zolvex::Util::SteadyTimerWithPause;
typedef SteadyTime::Duration Duration;

namespace {

// A clock that moves only when the test says so.
long long g_now = 0;
long long FakeClock() { return g_now; }
void Advance(long long ms) { g_now += ms * 1000000; }

class FakeClockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_now = 5000000000LL;
        SteadyTime::SetClock(&FakeClock);
    }
    void TearDown() override { SteadyTime::SetClock(nullptr); }
};

std::string DescriptionOf(const SteadyTime& a, const SteadyTime& b)
{
    try {
        a - b;
    } catch (const Zolvex::Exception& e) {
        EXPECT_NE(boost::get_error_info<Zolvex::TagCallStack>(e), nullptr);
        return Zolvex::GetDescription(e);
    }
    return "no exception";
}

TEST(SteadyTime, EmptyUntilRead)
{
    EXPECT_FALSE(SteadyTime());
    EXPECT_TRUE(SteadyTime::Now());
    const SteadyTime a = SteadyTime::Now();
    const SteadyTime b = SteadyTime::Now();
    EXPECT_FALSE(b - a < Duration());
    EXPECT_EQ(DescriptionOf(SteadyTime(), SteadyTime::Now()), "Invalid time");
    EXPECT_EQ(DescriptionOf(SteadyTime::Now(), SteadyTime()), "Invalid time");
    EXPECT_EQ(DescriptionOf(SteadyTime(), SteadyTime()), "Invalid time");
}

TEST_F(FakeClockTest, DifferenceIsSignedNanoseconds)
{
    const SteadyTime a = SteadyTime::Now();
    g_now += 1500;
    const SteadyTime b = SteadyTime::Now();
    EXPECT_EQ((b - a).Microseconds(), 1);
    // Truncation toward zero: -1500 ns is -1 us and 0 ms.
    EXPECT_EQ((a - b).Microseconds(), -1);
    EXPECT_EQ((a - b).Milliseconds(), 0);
    SteadyTime copy;
    copy = a;
    EXPECT_TRUE(copy);
    EXPECT_TRUE(copy - a == Duration());
}

TEST(SteadyTimeDuration, Conversions)
{
    const Duration d = Duration::FromMilliseconds(1500);
    EXPECT_EQ(d.Microseconds(), 1500000);
    EXPECT_EQ(d.Milliseconds(), 1500);
    EXPECT_DOUBLE_EQ(d.Seconds(), 1.5);
    EXPECT_EQ(Duration::FromMicroseconds(-1).Milliseconds(), 0);
    EXPECT_EQ(Duration::FromMicroseconds(-1).Microseconds(), -1);
    EXPECT_EQ(Duration().Microseconds(), 0);

    Duration sum = Duration::FromMilliseconds(2);
    sum += Duration::FromMicroseconds(500);
    EXPECT_EQ(sum.Microseconds(), 2500);
    sum -= Duration::FromMilliseconds(3);
    EXPECT_EQ(sum.Microseconds(), -500);
    EXPECT_TRUE(Duration::FromMilliseconds(1) + Duration::FromMilliseconds(2) == Duration::FromMilliseconds(3));
    EXPECT_TRUE(Duration::FromMilliseconds(1) - Duration::FromMilliseconds(2) < Duration());
}

TEST_F(FakeClockTest, TimerRestartLosesNothing)
{
    SteadyTimer timer;
    Advance(40);
    EXPECT_EQ(timer.Elapsed().Milliseconds(), 40);
    EXPECT_EQ(timer.Restart().Milliseconds(), 40);
    Advance(7);
    EXPECT_EQ(timer.Restart().Milliseconds(), 7);
    EXPECT_EQ(timer.Elapsed().Milliseconds(), 0);
}

TEST_F(FakeClockTest, PausedSpansAreLeftOut)
{
    SteadyTimerWithPause timer;
    Advance(2000);
    timer.Pause();
    Advance(1000);
    timer.Pause(); // a second pause counts once
    Advance(2000);
    EXPECT_EQ(timer.Elapsed().Milliseconds(), 2000);
    EXPECT_EQ(timer.PauseDuration().Milliseconds(), 3000);
    timer.Resume();
    Advance(1000);
    EXPECT_EQ(timer.Elapsed().Milliseconds(), 3000);
    EXPECT_EQ(timer.PauseDuration().Milliseconds(), 3000);

    Duration paused = Duration::FromMilliseconds(-1);
    EXPECT_EQ(timer.Restart(&paused).Milliseconds(), 3000);
    EXPECT_EQ(paused.Milliseconds(), 3000);
    EXPECT_EQ(timer.Elapsed().Milliseconds(), 0);
    EXPECT_EQ(timer.PauseDuration().Milliseconds(), 0);
}

TEST_F(FakeClockTest, ResumeWithoutPauseChangesNothing)
{
    SteadyTimerWithPause timer;
    Advance(10);
    timer.Resume();
    Advance(10);
    EXPECT_EQ(timer.Elapsed().Milliseconds(), 20);
    EXPECT_EQ(timer.PauseDuration().Milliseconds(), 0);
}

TEST_F(FakeClockTest, RestartWhilePausedRunsAgain)
{
    SteadyTimerWithPause timer;
    Advance(5);
    timer.Pause();
    Advance(5);
    EXPECT_EQ(timer.Restart(nullptr).Milliseconds(), 5);
    Advance(4);
    EXPECT_EQ(timer.Elapsed().Milliseconds(), 4);
    EXPECT_EQ(timer.PauseDuration().Milliseconds(), 0);
    // Running again, so Pause works without a Resume first.
    timer.Pause();
    Advance(3);
    EXPECT_EQ(timer.PauseDuration().Milliseconds(), 3);
}

} // namespace
