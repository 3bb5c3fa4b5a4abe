#include "Utils/Audio/Pulse/Sonvik/ChannelMap.h"
#include "Utils/Audio/Pulse/Sonvik/RingBuffer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using namespace Zolvex::Sonvik;

namespace {

// One byte per frame, so frame n of a block holds the byte it was given.
std::vector<unsigned char> Block(unsigned frames, unsigned char first)
{
    std::vector<unsigned char> block(frames);
    std::iota(block.begin(), block.end(), first);
    return block;
}

std::vector<unsigned char> FetchAll(RingBuffer& ring, long long frame, unsigned frames, double* result = nullptr)
{
    std::vector<unsigned char> out(frames, 0xEE);
    const double r = ring.Fetch(out.data(), frames, frame);
    if (result)
        *result = r;
    return out;
}

} // namespace

TEST(SonvikRingBuffer, ABlockAtFrameZeroIsKept)
{
    RingBuffer ring;
    ring.Reserve(1, 8);
    ASSERT_TRUE(ring.Store(Block(2, 10).data(), 2, 0));
    EXPECT_FALSE(ring.IsEmpty());
    ASSERT_TRUE(ring.Store(Block(2, 12).data(), 2, 2));
    EXPECT_EQ(ring.GetStartFrame(), 0);
    EXPECT_EQ(ring.GetEndFrame(), 4);
    EXPECT_EQ(FetchAll(ring, 0, 4), (std::vector<unsigned char>{10, 11, 12, 13}));
}

TEST(SonvikRingBuffer, StoresAndFetchesAcrossTheWrap)
{
    struct Case { const char* name; long long frame; unsigned frames; double result; bool copied; };
    RingBuffer ring;
    ring.Reserve(1, 8);
    ASSERT_TRUE(ring.Store(Block(6, 0).data(), 6, 100)); // 100..105
    ASSERT_TRUE(ring.Store(Block(6, 6).data(), 6, 106)); // 106..111, start moves to 104
    EXPECT_EQ(ring.GetStartFrame(), 104);
    EXPECT_EQ(ring.GetEndFrame(), 112);

    const Case cases[] = {
        {"exact fit", 104, 8, 0, true},
        {"inside", 106, 3, 3, true},
        {"before the start", 102, 4, -2, false},
        {"past the end", 110, 4, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> out(c.frames, 0xEE);
        bool fetched = false;
        EXPECT_EQ(ring.Fetch(out.data(), c.frames, c.frame, &fetched), c.result);
        EXPECT_EQ(fetched, c.copied);
        for (unsigned i = 0; i < c.frames; ++i)
            EXPECT_EQ(out[i], c.copied ? static_cast<unsigned char>(c.frame - 100 + i) : 0xEE) << i;
    }
}

TEST(SonvikRingBuffer, AGapIsSilenceAndAFarBlockStartsAfresh)
{
    RingBuffer ring;
    ring.Reserve(1, 8);
    ASSERT_TRUE(ring.Store(Block(2, 1).data(), 2, 10)); // 10, 11
    ASSERT_TRUE(ring.Store(Block(2, 5).data(), 2, 14)); // gap 12, 13
    EXPECT_EQ(FetchAll(ring, 10, 6), (std::vector<unsigned char>{1, 2, 0, 0, 5, 6}));

    // A capacity or more past the end: what was stored is gone.
    ASSERT_TRUE(ring.Store(Block(2, 40).data(), 2, 16 + 8));
    EXPECT_EQ(ring.GetStartFrame(), 24);
    EXPECT_EQ(ring.GetEndFrame(), 26);
    double result = 0;
    FetchAll(ring, 14, 2, &result);
    EXPECT_LT(result, 0);
    EXPECT_EQ(FetchAll(ring, 24, 2), (std::vector<unsigned char>{40, 41}));
}

TEST(SonvikRingBuffer, RefusesABlockLargerThanTheRing)
{
    RingBuffer ring;
    ring.Reserve(2, 4);
    ASSERT_TRUE(ring.Store(Block(4, 0).data(), 2, 0));
    EXPECT_FALSE(ring.Store(Block(10, 0).data(), 5, 2));
    EXPECT_EQ(ring.GetStartFrame(), 0);
    EXPECT_EQ(ring.GetEndFrame(), 2);
}

TEST(SonvikRingBuffer, AnEmptyRingFetchesNothing)
{
    RingBuffer ring;
    ring.Reserve(1, 8);
    double result = 0;
    EXPECT_EQ(FetchAll(ring, 0, 4, &result), std::vector<unsigned char>(4, 0xEE));
    EXPECT_GT(result, 0);
    ring.Store(Block(4, 1).data(), 4, 0);
    ring.Clear();
    EXPECT_TRUE(ring.IsEmpty());
    EXPECT_EQ(FetchAll(ring, 0, 4), std::vector<unsigned char>(4, 0xEE));
}

TEST(SonvikChannelMap, LabelsPickTheInputChannel)
{
    struct Row { std::vector<int> labels; int value; };
    const Row rows[] = {
        {{1, 5, 7, 10, 13, 16, 33, 35, 38}, 1},
        {{2, 6, 8, 11, 15, 18, 34, 36, 39}, 2},
        {{3, 4, 9, 12, 14, 17, 37, 42}, 3},
        {{0, 19, 25, 32, 40, 41, 43, 100, kLabelDiscrete}, 0},
    };
    for (const Row& row : rows)
        for (int label : row.labels) {
            SCOPED_TRACE(label);
            EXPECT_EQ(ChannelMapValue(label, 0), row.value);
            EXPECT_EQ(ChannelMapValue(label, 1), row.value);
        }
    // Unknown channels alternate by position.
    EXPECT_EQ(ChannelMapValue(kLabelUnknown, 0), 1);
    EXPECT_EQ(ChannelMapValue(kLabelUnknown, 1), 2);
    EXPECT_EQ(ChannelMapValue(kLabelUnknown, 6), 1);
}

TEST(SonvikChannelMap, FiveOneLayoutAndTheDefault)
{
    int map[kMaxMappedChannels];
    BuildChannelMap({kLabelLeft, kLabelRight, kLabelCenter, kLabelLFEScreen, kLabelLeftSurround, kLabelRightSurround},
                    "Surround", map);
    EXPECT_EQ(std::vector<int>(map, map + 7), (std::vector<int>{1, 2, 3, 3, 1, 2, 0}));

    DefaultChannelMap(map);
    EXPECT_EQ(std::vector<int>(map, map + 4), (std::vector<int>{1, 2, 1, 2}));
    EXPECT_EQ(map[63], 2);
}

TEST(SonvikChannelMap, OnlySixtyFourChannelsAreMapped)
{
    int map[kMaxMappedChannels];
    BuildChannelMap(std::vector<int>(70, kLabelLeft), "Big", map);
    for (int i = 0; i < kMaxMappedChannels; ++i)
        EXPECT_EQ(map[i], 1) << i;
}

TEST(SonvikChannelMap, ServerPositionsHaveLabels)
{
    namespace A = Zolvex::Platform::Audio;
    struct Row { A::ChannelPosition position; int value; };
    const Row rows[] = {
        {A::ChannelPosition::FrontLeft, 1}, {A::ChannelPosition::FrontRight, 2},
        {A::ChannelPosition::FrontCenter, 3}, {A::ChannelPosition::LowFrequency, 3},
        {A::ChannelPosition::RearLeft, 1}, {A::ChannelPosition::RearRight, 2},
        {A::ChannelPosition::SideLeft, 1}, {A::ChannelPosition::SideRight, 2},
        {A::ChannelPosition::Mono, 3}, {A::ChannelPosition::Aux, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ChannelMapValue(LabelForPosition(row.position), 0), row.value) << int(row.position);
    EXPECT_EQ(LabelForPosition(A::ChannelPosition::Unknown), kLabelUnknown);
}
