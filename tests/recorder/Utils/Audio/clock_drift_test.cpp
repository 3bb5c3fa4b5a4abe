// Following a sound card's clock: the rate measured from bunched, late and
// stalled deliveries, and the frames added or dropped to make up for it.
#include "Utils/Audio/DriftCompensation.h"
#include "Utils/Audio/SourceClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using Zolvex::Util::DriftCompensation;
using Zolvex::Util::SourceClock;

namespace {

const int kRate = 11025;
const long long kBuffer = 1103; // frames

struct Deliveries
{
    const char* name;
    int ppm;                 // how much faster the card records than its nominal rate
    long long burstFrames;   // the server hands over this much at once (0: each buffer on its own)
    long long jitter;        // microseconds of random lateness on top
    // The reader is held up for 20 s every two minutes: the server keeps the
    // last 2 s of it and loses the rest, so that a whole window of sound
    // comes late.
    bool stalls;
};

void PrintTo(const Deliveries& d, std::ostream* os)
{
    *os << d.name;
}

// Feeds `seconds` of a card's buffers to the clock the way the server
// delivers them; returns the drift measured at each whole second.
std::vector<double> Feed(SourceClock& clock, const Deliveries& d, long long seconds)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<long long> late(0, d.jitter);
    const double realRate = kRate * (1 + d.ppm * 1e-6);
    std::vector<double> drift;
    const long long every = 120000000, stall = 20000000, kept = 2000000;
    for (long long end = kBuffer; end / realRate < seconds; end += kBuffer) {
        const long long recorded = static_cast<long long>(end * 1e6 / realRate);
        const long long inStall = recorded % every;
        const bool stalled = d.stalls && recorded > every && inStall < stall;
        if (stalled && inStall < stall - kept)
            continue;
        // A buffer goes out with the burst it completes.
        long long sent = recorded;
        if (d.burstFrames > 0) {
            const long long burstEnd = (end + d.burstFrames - 1) / d.burstFrames * d.burstFrames;
            sent = static_cast<long long>(burstEnd * 1e6 / realRate);
        }
        sent += late(random);
        if (stalled)
            sent = std::max(sent, recorded - inStall + stall);
        clock.Observe(end, sent);
        while (static_cast<long long>(drift.size()) < recorded / 1000000)
            drift.push_back(clock.Drift());
    }
    return drift;
}

class SourceClockTest : public ::testing::TestWithParam<Deliveries>
{
};

} // namespace

TEST_P(SourceClockTest, MeasuresTheCardsRateFromTheEarliestArrivals)
{
    SourceClock clock(kRate);
    const std::vector<double> drift = Feed(clock, GetParam(), 1200);
    const double expected = 1 / (1 + GetParam().ppm * 1e-6) - 1;
    // Nothing in the first seconds.
    for (std::size_t s = 0; s < 30; ++s)
        EXPECT_EQ(drift[s], 0) << "at " << s << " s";
    // Closer the longer it has to go on: within 3 ppm after twenty minutes.
    for (std::size_t s = 60; s < drift.size(); ++s)
        ASSERT_NEAR(drift[s], expected, s < 300 ? 60e-6 : 15e-6) << "at " << s << " s";
    EXPECT_NEAR(drift.back(), expected, 3e-6);
    // The frame recorded at a moment, by the card's clock.
    EXPECT_NEAR(clock.FrameAt(600000000), 600 * kRate * (1 + GetParam().ppm * 1e-6), 5);
}

INSTANTIATE_TEST_SUITE_P(
    Deliveries, SourceClockTest,
    ::testing::Values(Deliveries{"Fast", 100, 0, 0, false}, Deliveries{"Slow", -100, 0, 0, false},
                      Deliveries{"FastInBursts", 100, 4 * kBuffer, 40000, false},
                      Deliveries{"SlowInBurstsAndStalled", -80, 3 * kBuffer, 40000, true},
                      Deliveries{"OnTime", 0, 2 * kBuffer, 20000, true}),
    [](const ::testing::TestParamInfo<Deliveries>& i) { return std::string(i.param.name); });

TEST(SourceClock, NeverFollowsBeyondTheCap)
{
    SourceClock clock(kRate);
    Feed(clock, Deliveries{"Broken", 2000, 0, 0, false}, 120);
    EXPECT_DOUBLE_EQ(clock.Drift(), -SourceClock::kMaxDrift);
}

TEST(SourceClock, ResetForgetsTheLastStream)
{
    SourceClock clock(kRate);
    Feed(clock, Deliveries{"Fast", 100, 0, 0, false}, 120);
    ASSERT_NE(clock.Drift(), 0);
    clock.Reset();
    EXPECT_EQ(clock.Drift(), 0);
    EXPECT_EQ(clock.FrameAt(1000000), kRate);
}

namespace {

// Stereo frames whose samples count up by two, so that every frame added
// or dropped shows.
std::vector<uint8_t> Ramp(long long frames)
{
    std::vector<int16_t> samples;
    for (long long i = 0; i < frames; ++i) {
        samples.push_back(static_cast<int16_t>(i * 2));
        samples.push_back(static_cast<int16_t>(-i * 2));
    }
    std::vector<uint8_t> bytes(samples.size() * sizeof(int16_t));
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

std::vector<int16_t> Left(const std::vector<uint8_t>& bytes)
{
    std::vector<int16_t> samples(bytes.size() / sizeof(int16_t));
    std::memcpy(samples.data(), bytes.data(), bytes.size());
    std::vector<int16_t> left;
    for (std::size_t i = 0; i < samples.size(); i += 2)
        left.push_back(samples[i]);
    return left;
}

} // namespace

TEST(DriftCompensation, FollowsTheDriftWithFramesSpreadEvenly)
{
    for (const double drift : {-100e-6, 100e-6}) {
        SCOPED_TRACE(drift);
        DriftCompensation compensation(2);
        long long kept = 0, out = 0;
        for (int b = 0; b < 600; ++b) {
            std::vector<uint8_t> sound = Ramp(kBuffer);
            kept += kBuffer;
            compensation.Apply(sound, drift);
            const std::vector<int16_t> left = Left(sound);
            out += static_cast<long long>(left.size());
            // At most one frame a buffer at this rate, never at its edges, and
            // the wave has no step: an added frame lies between its
            // neighbours, a dropped one leaves the one before it halfway.
            ASSERT_LE(std::llabs(static_cast<long long>(left.size()) - kBuffer), 1);
            EXPECT_EQ(left.front(), 0);
            EXPECT_EQ(left.back(), (kBuffer - 1) * 2);
            int changed = 0;
            for (std::size_t i = 1; i < left.size(); ++i) {
                const int step = left[i] - left[i - 1];
                if (step != 2)
                    ++changed;
                if (step != 2 && step != (drift > 0 ? 1 : 3))
                    FAIL() << "buffer " << b << ", frame " << i << ": step " << step;
            }
            // The frame changed and its neighbour.
            EXPECT_EQ(changed, left.size() == kBuffer ? 0 : 2);
        }
        EXPECT_EQ(out - kept, compensation.Net());
        EXPECT_NEAR(compensation.Net(), drift * kept, 1);
    }
}

TEST(DriftCompensation, CatchesUpNoFasterThanTheCap)
{
    // A drift first known after ten minutes is not made up at once.
    DriftCompensation compensation(1);
    compensation.Count(600 * kRate);
    long long before = 0;
    for (int b = 0; b < 100; ++b) {
        std::vector<uint8_t> sound(kBuffer * sizeof(int16_t), 0);
        compensation.Apply(sound, -300e-6);
        const long long dropped = before - compensation.Net();
        before = compensation.Net();
        EXPECT_EQ(static_cast<long long>(sound.size() / sizeof(int16_t)), kBuffer - dropped);
        EXPECT_LE(dropped, 1);
    }
    EXPECT_NEAR(-compensation.Net(), 100 * kBuffer * DriftCompensation::kMaxRate, 1);
}
