/*
 * Tests the transition preset catalogue, the picture and sound mixing routines, the seeded 64-bit
 * generator, and the placement helpers that pick a transition for each overlap and place the music
 * fade-out. Every preset test reads from the single TransitionProvider::instance() and looks
 * presets up by exact id. The render tests pass a preset's settings to RenderTransition with four
 * bytes per pixel and a stride of width * 4. The choice tests build a TransitionsDescription with
 * description() and compare the chosen id lists through ids(). SeededDraw is pinned to boost's
 * mt19937_64, so the same seed gives the same sequence of choices.
 */
#include "libraries/logic/Story/TransitionPlacement.h"
#include "libraries/logic/Story/TransitionProvider.h"

#include <boost/random/mersenne_twister.hpp>
#include <glog/logging.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

TEST(TransitionProvider, HasFiftyFivePresetsInBytewiseOrder)
{
    const std::vector<std::string> ids = TransitionProvider::instance().presetIds();
    // The catalogue has exactly 55 ids, and presetIds returns them already ordered.
    ASSERT_EQ(ids.size(), 55u);
    const std::vector<std::string> first = {"Barn Door - Corners", "Barn Door - Horizontal", "Barn Door - Vertical",
                                            "Blur - In", "Blur - In - Out", "Blur - Out"};
    EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 6), first);
    EXPECT_EQ(ids.back(), "Wipe - Right-Down Smooth");
    // std::is_sorted compares std::string with operator<, byte by byte, so a prefix sorts first
    // ("Blur - In" comes before "Blur - In - Out").
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
}

TEST(TransitionProvider, PresetLookupIsExactAndStable)
{
    const TransitionProvider& provider = TransitionProvider::instance();
    Zolvex::Proc::Settings* crossfade = provider.preset("Crossfade");
    // Two lookups of the same id return the same pointer, so a preset is one shared object rather
    // than a fresh one per call.
    EXPECT_EQ(crossfade, provider.preset("Crossfade"));
    // The concrete settings class is identified by the address of its static CLASS_ID.
    EXPECT_EQ(crossfade->GetClassId(), &Zolvex::Proc::SettingsEffectCrossfade::CLASS_ID);
    // Lookup is case-sensitive, and an unknown or empty id throws rather than returning null.
    EXPECT_THROW(provider.preset("crossfade"), std::exception);
    EXPECT_THROW(provider.preset(""), std::exception);
    EXPECT_EQ(provider.localizedName("Circle In"), QString("Circle In"));
}

TEST(TransitionProvider, PresetsCarryTheirValues)
{
    using namespace Zolvex::Proc;
    const TransitionProvider& provider = TransitionProvider::instance();
    auto* warp = dynamic_cast<SettingsEffectRipple*>(provider.preset("Warp - 2 Waves Left-Down"));
    // ASSERT stops the test before the fields of a null cast result are read.
    ASSERT_NE(warp, nullptr);
    // The fields are compared as the preset stores them; the numbers are not interpreted here.
    EXPECT_EQ(warp->mode, 1);
    EXPECT_EQ(warp->point.code, 1);
    EXPECT_EQ(warp->waveCount, 2);
    auto* direct = dynamic_cast<SettingsEffectDirectCrossFade*>(provider.preset("Direct Cross-Fade - Right-Up"));
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->direction, 6);
    EXPECT_DOUBLE_EQ(direct->smoothPart, 1.0);
    auto* circle = dynamic_cast<SettingsEffectCircle*>(provider.preset("Circle In"));
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->centre.code, 4);
}

// Every preset renders, moves from the first picture to the second, and no
// two presets give the same frame half way.
TEST(TransitionRender, EveryPresetRendersAVisiblyDifferentPassage)
{
    const int w = 48, h = 32, stride = w * 4;
    // 48 x 32 pixels with 4 bytes each gives 192 bytes per row and 6144 bytes per buffer.
    std::vector<std::uint8_t> a(stride * h), b(stride * h), out(stride * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                // Bytes of a lie in 40..89 and bytes of b lie in 141..200, so no byte of one
                // picture equals a byte of the other.
                a[y * stride + x * 4 + c] = std::uint8_t(40 + (x * 3 + c * 7) % 50);
                b[y * stride + x * 4 + c] = std::uint8_t(200 - (y * 5 + c * 11) % 60);
            }
    const TransitionProvider& provider = TransitionProvider::instance();
    // Holds each preset's frame at progress 0.4. If insert returns false, two presets drew
    // identical bytes.
    std::set<std::vector<std::uint8_t>> middles;
    for (const std::string& id : provider.presetIds()) {
        const Zolvex::Proc::Settings& s = *provider.preset(id);
        ASSERT_TRUE(Zolvex::Proc::RenderTransition(s, a.data(), b.data(), out.data(), w, h, stride, 0.0)) << id;
        // "Fade In Fade Out" is the only preset whose frame at progress 0 is not required to equal
        // a.
        if (id != "Fade In Fade Out")
            EXPECT_EQ(out, a) << id;
        // Progress 1.0 must reproduce b exactly for every preset.
        ASSERT_TRUE(Zolvex::Proc::RenderTransition(s, a.data(), b.data(), out.data(), w, h, stride, 1.0)) << id;
        EXPECT_EQ(out, b) << id;
        ASSERT_TRUE(Zolvex::Proc::RenderTransition(s, a.data(), b.data(), out.data(), w, h, stride, 0.4)) << id;
        EXPECT_NE(out, a) << id;
        EXPECT_NE(out, b) << id;
        // Comparing frame contents across presets catches two ids that are bound to equivalent
        // settings.
        EXPECT_TRUE(middles.insert(out).second) << id << " looks like another preset";
    }
}

TEST(TransitionRender, CrossfadeMixesLinearly)
{
    const std::uint8_t a[4] = {0, 100, 200, 255}, b[4] = {200, 100, 0, 55};
    std::uint8_t out[4];
    // A single pixel with a 4-byte stride: at 0.25 each byte is a + (b - a) / 4, for example 255 +
    // (55 - 255) / 4 = 205.
    ASSERT_TRUE(Zolvex::Proc::RenderTransition(*TransitionProvider::instance().preset("Crossfade"), a, b, out, 1, 1,
                                               4, 0.25));
    EXPECT_EQ(out[0], 50);
    EXPECT_EQ(out[1], 100);
    EXPECT_EQ(out[2], 150);
    EXPECT_EQ(out[3], 205);
}

TEST(AudioCrossfade, RampsLinearlyAcrossBlocksAndIntoSilence)
{
    // Two blocks of two stereo frames: 0, 1/4, 1/2, 3/4 of the way.
    const float a[8] = {1, -1, 1, -1, 1, -1, 1, -1};
    const float b[8] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    float out[8];
    // The arguments after the buffers are frames, channels, then start and end progress. Frame i
    // of a block sits at start + (end - start) * i / frames, so the end value itself is never
    // reached inside the block.
    Zolvex::Proc::MixAudioCrossfade(a, b, out, 2, 2, 0.0, 0.5);
    Zolvex::Proc::MixAudioCrossfade(a + 4, b + 4, out + 4, 2, 2, 0.5, 1.0);
    // For example, frame 1 sits at 0.25: 1 * 0.75 + 0.5 * 0.25 = 0.875, and -1 * 0.75 + 0.125 =
    // -0.625.
    const float want[8] = {1, -1, 0.875f, -0.625f, 0.75f, -0.25f, 0.625f, 0.125f};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(out[i], want[i]) << i;
    // A null second buffer mixes toward silence. Frame 3 of 4 sits at 0.75, leaving a quarter of
    // a: 0.25 and -0.25.
    Zolvex::Proc::MixAudioCrossfade(a, nullptr, out, 4, 2, 0.0, 1.0);
    EXPECT_FLOAT_EQ(out[6], 0.25f);
    EXPECT_FLOAT_EQ(out[7], -0.25f);
}

TEST(SeededDraw, GeneratorIsTheStandardSixtyFourBitTwister)
{
    for (std::uint64_t seed : {0ULL, 5489ULL, 0xFFFFFFFFFFFFFFFFULL}) {
        Story::Placement::SeededDraw draw(seed);
        // Each seed, including the all-ones value, must yield the same first 1000 outputs as
        // boost's generator.
        boost::random::mt19937_64 reference(seed);
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(draw.next(), reference()) << seed << " at " << i;
    }
    // The standard's check value: the 10000th output for the default seed.
    Story::Placement::SeededDraw draw(5489);
    std::uint64_t v = 0;
    for (int i = 0; i < 10000; ++i)
        v = draw.next();
    EXPECT_EQ(v, 9981545732273789042ULL);
}

TEST(SeededDraw, IndexDividesIntoEqualBuckets)
{
    Story::Placement::SeededDraw draw(42);
    Story::Placement::SeededDraw raw(42);
    // index(n) returns 0..n inclusive. The 64-bit range is cut into n + 1 buckets of max / (n +
    // 1), and a quotient above n is drawn again.
    const std::uint64_t bucket = 0xFFFFFFFFFFFFFFFFULL / 5; // range 4
    for (int i = 0; i < 200; ++i) {
        const int index = draw.index(4);
        std::uint64_t r;
        // Mirrors that rejection, so draw and raw use up the same number of outputs and stay in
        // step.
        do
            r = raw.next() / bucket;
        while (r > 4);
        ASSERT_EQ(std::uint64_t(index), r);
    }
    // A range of 2^k - 1 divides evenly: the bucket is one larger.
    Story::Placement::SeededDraw d2(7), r2(7);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(std::uint64_t(d2.index(3)), r2.next() / 0x4000000000000000ULL);
}

Story::TransitionsDescription description(std::deque<std::string> ids, unsigned long long seed)
{
    Story::TransitionsDescription d;
    d.hasTransitions = true;
    d.permittedTransitions = std::move(ids);
    d.seed = seed;
    return d;
}

std::vector<std::string> ids(const std::vector<Story::Placement::Choice>& choices)
{
    std::vector<std::string> out;
    for (const auto& c : choices)
        out.push_back(c.id);
    return out;
}

TEST(TransitionChoice, SameSeedSameChoicesAndShortOverlapsTakeNoDraw)
{
    const auto d = description({"Circle In", "Circle Out", "Slide - Down", "Wipe - Down Smooth", "Snake - Thin Sharp"},
                               1234);
    QMap<long long, long long> overlaps;
    // Twelve overlaps keyed by start with their end as value, each 2,000,000 long and starting
    // 10,000,000 apart.
    for (int i = 0; i < 12; ++i)
        overlaps.insert(i * 10000000LL, i * 10000000LL + 2000000);
    const auto first = Story::Placement::chooseTransitions(overlaps, &d);
    ASSERT_EQ(first.size(), 12u);
    EXPECT_EQ(ids(first), ids(Story::Placement::chooseTransitions(overlaps, &d)));
    const std::vector<std::string> chosen = ids(first);
    // More than one distinct id shows that the draw actually varies across overlaps.
    EXPECT_GT(std::set<std::string>(chosen.begin(), chosen.end()).size(), 1u);

    QMap<long long, long long> withShort = overlaps;
    // A 999-long overlap is added, giving 13 overlaps. The result equals the 12-id list, so it
    // gets no choice and uses no draw that would shift the later ones.
    withShort.insert(5, 5 + 999);
    const auto again = Story::Placement::chooseTransitions(withShort, &d);
    EXPECT_EQ(ids(again), ids(first));

    const auto otherSeed = description(d.permittedTransitions, 99);
    // The same inputs with another seed must give a different sequence.
    EXPECT_NE(ids(Story::Placement::chooseTransitions(overlaps, &otherSeed)), ids(first));
}

TEST(TransitionChoice, FallsBackToCrossfade)
{
    QMap<long long, long long> overlaps{{0, 2000000}, {5000000, 7000000}};
    const std::vector<std::string> crossfades(2, "Crossfade");
    // With no description, an empty list, or a list whose only id differs in case, every overlap
    // falls back to "Crossfade".
    EXPECT_EQ(ids(Story::Placement::chooseTransitions(overlaps, nullptr)), crossfades);
    const auto empty = description({}, 3);
    EXPECT_EQ(ids(Story::Placement::chooseTransitions(overlaps, &empty)), crossfades);
    const auto unknown = description({"crossfade"}, 3);
    EXPECT_EQ(ids(Story::Placement::chooseTransitions(overlaps, &unknown)), crossfades);
    const auto one = description({"Radial - Clockwise"}, 3);
    // A single permitted id is used for every overlap.
    EXPECT_EQ(ids(Story::Placement::chooseTransitions(overlaps, &one)),
              std::vector<std::string>(2, "Radial - Clockwise"));
    // No overlaps give no choices, even with a valid description.
    EXPECT_TRUE(Story::Placement::chooseTransitions({}, &one).empty());
}

TEST(TransitionChoice, UnknownIdsAreDroppedOnLoad)
{
    // Ids that don't match a preset exactly are dropped, and the survivors keep their order.
    EXPECT_EQ(Story::Placement::knownTransitions({"Circle In", "crossfade", "Nope", "Crossfade"}),
              (std::deque<std::string>{"Circle In", "Crossfade"}));
}

TEST(MusicFadeOut, StartsAfterTheLastCrossfadeAndAtMostFiveSecondsBeforeTheEnd)
{
    struct Case
    {
        long long duration;
        QMap<long long, long long> overlaps;
        long long start;
    } cases[] = {
        {60000000, {}, 55000000},
        {3000000, {}, 10},
        {60000000, {{40000000, 41000000}}, 55000000},
        {60000000, {{56000000, 57000000}}, 57000010},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Story::Placement::fadeOutStart(c.duration, c.overlaps), c.start) << c.duration;
}

struct CapturingSink : google::LogSink
{
    std::vector<std::string> lines;
    void send(google::LogSeverity, const char*, const char*, int, const struct ::tm*, const char* message,
              size_t length) override
    {
        // Keeps only the message text, without glog's prefix, so whole lines can be compared
        // exactly.
        lines.emplace_back(message, length);
    }
};

TEST(MusicFadeOut, LogsTheFade)
{
    CapturingSink sink;
    google::AddLogSink(&sink);
    const int verbosity = FLAGS_v;
    // FLAGS_v is raised only around the call and restored before the sink is removed, so the
    // global flag does not carry into later tests.
    FLAGS_v = 1;
    Story::Placement::fadeOutStart(60000000, {});
    FLAGS_v = verbosity;
    google::RemoveLogSink(&sink);
    // The logged span runs from the computed start to the full duration.
    EXPECT_NE(std::find(sink.lines.begin(), sink.lines.end(), "FADE OUT FROM : 55000000 TO : 60000000"),
              sink.lines.end());
}

TEST(AudioOverlaps, OnlyClipsOfOneLevelCrossfade)
{
    using Story::Placement::Span;
    const std::vector<Span> spans = {
        {2, 0, 10000000}, {2, 8000000, 14000000}, {4, 0, 30000000}, {4, 28000000, 45000000}, {2, 14000000, 20000000}};
    const auto levels = Story::Placement::overlapsPerLevel(spans);
    // The two level 2 spans that meet at 14,000,000 only touch, so they add no entry.
    EXPECT_EQ(levels.value(2), (QMap<long long, long long>{{8000000, 10000000}}));
    EXPECT_EQ(levels.value(4), (QMap<long long, long long>{{28000000, 30000000}}));
}

} // namespace
