/*
 * Tests CaptureTiming against a clock that each test moves by hand. Start fixes the moment that
 * later times are measured from, and Pause and Resume record pause ranges. The queries (IsInPause,
 * GetTotalPauseTime, GetPauseTimeBefore, ClearOldPauses and GetRecordedLength) take and return
 * microseconds after Start. Since the clock reads 0 at Start, a query time equals the clock value
 * of the same moment. Pause needs Start first, and Resume needs an open pause.
 */
#include "Core/CaptureTiming.h"

#include <Zolvex/Exception>

#include <gtest/gtest.h>

using Zolvex::Pindrel::CaptureTiming;
using Zolvex::Util::SteadyTime;

namespace {

// A clock the test moves by hand, in microseconds after an arbitrary origin.
struct ManualClock
{
    // origin is added in nanoseconds while nowUs is in microseconds, so raising nowUs by 1 moves
    // the reported time by 1000 ns.
    long long origin = 1000000000000LL;
    long long nowUs = 0;
    SteadyTime operator()() const { return SteadyTime::FromNanoseconds(origin + nowUs * 1000); }
};

struct TimingFixture : ::testing::Test
{
    ManualClock clock;
    // The timing calls back into the fixture's clock whenever it needs the current time, so
    // setting clock.nowUs just before a call fixes the moment that call records.
    CaptureTiming timing{[this] { return clock(); }};

    // Leaves the clock at endUs, so a later step in the test continues from the end of this pause.
    void PauseBetween(long long beginUs, long long endUs)
    {
        clock.nowUs = beginUs;
        timing.Pause();
        clock.nowUs = endUs;
        timing.Resume();
    }
};

} // namespace

TEST_F(TimingFixture, NothingIsPausedWithoutPauses)
{
    timing.Start();
    for (long long t : {-1LL, 0LL, 1LL, 5000000LL})
        EXPECT_FALSE(timing.IsInPause(t)) << t;
    EXPECT_EQ(timing.GetTotalPauseTime(), 0);
}

// A pause from 2 s to 5 s excludes both of its bounds: 2000001 through 4999999 are paused, and the
// total is 5000000 - 2000000 = 3000000.
TEST_F(TimingFixture, PauseBoundsAreExclusive)
{
    clock.nowUs = 0;
    timing.Start();
    PauseBetween(2000000, 5000000);
    const struct { long long t; bool paused; } cases[] = {
        {1999999, false}, {2000000, false}, {2000001, true}, {3000000, true},
        {4999999, true},  {5000000, false}, {6000000, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(timing.IsInPause(c.t), c.paused) << c.t;
    EXPECT_EQ(timing.GetTotalPauseTime(), 3000000);
    ASSERT_EQ(timing.GetPauses().size(), 1u);
    EXPECT_TRUE(timing.GetPauses()[0].hasBegin);
    EXPECT_TRUE(timing.GetPauses()[0].hasEnd);
}

// The pause opened at 4 s covers any later moment, however far. The total still counts only the
// closed 1 s pause, and the open range has no end yet.
TEST_F(TimingFixture, OpenPauseCoversEverythingAfterItAndIsNotYetCounted)
{
    timing.Start();
    PauseBetween(1000000, 2000000);
    clock.nowUs = 4000000;
    timing.Pause();
    EXPECT_FALSE(timing.IsInPause(4000000));
    EXPECT_TRUE(timing.IsInPause(4000001));
    EXPECT_TRUE(timing.IsInPause(1000000000000LL));
    EXPECT_EQ(timing.GetTotalPauseTime(), 1000000);
    EXPECT_FALSE(timing.GetPauses().back().hasEnd);
}

TEST_F(TimingFixture, ClosedPausesAddUp)
{
    timing.Start();
    PauseBetween(1000000, 2000000);
    PauseBetween(3000000, 5000000);
    EXPECT_EQ(timing.GetTotalPauseTime(), 3000000);
}

// Clearing at 5 s drops the 1–2 s pause and keeps the 3–5 s pause, whose end equals t, along with
// the open one. Clearing at a far time keeps only the open pause, yet the total stays at 3 s, so
// cleared pauses remain counted.
TEST_F(TimingFixture, ClearOldPausesKeepsRangesEndingAtOrAfterTAndTheOpenOne)
{
    timing.Start();
    PauseBetween(1000000, 2000000);
    PauseBetween(3000000, 5000000);
    clock.nowUs = 7000000;
    timing.Pause();

    timing.ClearOldPauses(5000000);
    auto pauses = timing.GetPauses();
    ASSERT_EQ(pauses.size(), 2u);
    EXPECT_EQ(pauses[0].begin, 3000000);
    EXPECT_EQ(pauses[1].begin, 7000000);

    timing.ClearOldPauses(1000000000000LL);
    pauses = timing.GetPauses();
    ASSERT_EQ(pauses.size(), 1u);
    EXPECT_FALSE(pauses[0].hasEnd);
    EXPECT_EQ(timing.GetTotalPauseTime(), 3000000);
}

TEST_F(TimingFixture, StartAndStopTimesAreEmptyUntilSet)
{
    // Both times test false before they are set; after Start at 10 us and Stop at 30 us, their
    // difference is 20 us.
    EXPECT_FALSE(timing.GetStartTime());
    EXPECT_FALSE(timing.GetStopTime());
    clock.nowUs = 10;
    timing.Start();
    clock.nowUs = 30;
    timing.Stop();
    EXPECT_EQ((timing.GetStopTime() - timing.GetStartTime()).Microseconds(), 20);
}

// Pausing before Start throws a Zolvex::Exception whose description is "Invalid time".
TEST_F(TimingFixture, PauseBeforeStartIsAnInvalidTime)
{
    try {
        timing.Pause();
        FAIL() << "no exception";
    } catch (const Zolvex::Exception& e) {
        EXPECT_EQ(Zolvex::GetDescription(e), "Invalid time");
    }
}

// Resume throws whether nothing was ever paused or the last pause is already closed. The failed
// call leaves the 1 us total unchanged.
TEST_F(TimingFixture, ResumeWithoutPauseIsALogicError)
{
    timing.Start();
    EXPECT_THROW(timing.Resume(), std::logic_error);
    PauseBetween(1, 2);
    EXPECT_THROW(timing.Resume(), std::logic_error);
    EXPECT_EQ(timing.GetTotalPauseTime(), 1);
}

// A moment looked at after later pauses moves only by the pauses before it.
TEST_F(TimingFixture, PauseTimeBeforeAMomentCountsOnlyEarlierPauses)
{
    clock.nowUs = 0;
    timing.Start();
    PauseBetween(1000000, 2000000);
    PauseBetween(4000000, 7000000);
    clock.nowUs = 8000000;
    timing.Pause();
    // At 3 s only the 1 s pause lies before. At 7 s the 4–7 s pause ends exactly there and counts
    // whole, giving 1 + 3 = 4 s. At 9 s the open pause from 8 s is not counted, so it stays 4 s.
    const struct { long long t; long long before; } cases[] = {
        {500000, 0}, {3000000, 1000000}, {7000000, 4000000}, {9000000, 4000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(timing.GetPauseTimeBefore(c.t), c.before) << c.t;
}

// A stopped recording's length leaves out its pauses, one still open at the
// stop too; before the stop it is 0.
TEST_F(TimingFixture, RecordedLengthLeavesOutThePauses)
{
    timing.Start();
    EXPECT_EQ(timing.GetRecordedLength(), 0);
    PauseBetween(1000000, 2000000);
    clock.nowUs = 5000000;
    timing.Pause();
    clock.nowUs = 6000000;
    timing.Stop();
    // Stop at 6 s minus the closed 1 s pause and the pause still open from 5 s to 6 s gives 4 s. A
    // Resume after Stop leaves this length unchanged.
    EXPECT_EQ(timing.GetRecordedLength(), 4000000);
    timing.Resume();
    EXPECT_EQ(timing.GetRecordedLength(), 4000000);
}
