/*
 * Checks the transition mapping rules using recording fakes in place of real maps. Each overlap of
 * video clips gets a preset drawn from a seeded list. Audio overlaps crossfade within their level,
 * and music fades out at its end. The map output settings follow the composition video's resize
 * mode. The fakes only store the calls made to them, so each test compares those recordings with
 * the expected calls.
 */
#include "libraries/logic/Composition/TransitionMapping.h"
#include "libraries/logic/Story/TransitionProvider.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Composition::TransitionMapping::AudioMaps;
using Composition::TransitionMapping::VideoMap;
using Story::Placement::Span;

// Settings are kept by address, so ids() can match them to provider presets by identity.
struct RecordingVideoMap : VideoMap
{
    struct Placed
    {
        const Zolvex::Proc::Settings* settings;
        long long start;
        long long end;
    };
    std::vector<Placed> placed;

    void addTransition(const Zolvex::Proc::Settings& settings, long long start, long long end) override
    {
        placed.push_back({&settings, start, end});
    }

    // The id whose preset each placed effect carries.
    std::vector<std::string> ids() const
    {
        // Reverse lookup: every preset id whose preset pointer equals a placed effect's settings
        // is pushed. Settings that did not come from the provider add no id.
        std::vector<std::string> result;
        const TransitionProvider& provider = TransitionProvider::instance();
        for (const Placed& p : placed)
            for (const std::string& id : provider.presetIds())
                if (provider.preset(id) == p.settings)
                    result.push_back(id);
        return result;
    }
};

struct RecordingAudioMaps : AudioMaps
{
    std::map<int, long long> durations;
    std::vector<std::tuple<int, long long, long long>> silences;
    std::vector<std::tuple<int, long long, long long>> crossfades;

    // -1 stands for a level with no map; each test sets the durations per level.
    long long levelDuration(int level) const override
    {
        const auto it = durations.find(level);
        return it == durations.end() ? -1 : it->second;
    }
    void addSilence(int level, long long start, long long length) override
    {
        silences.emplace_back(level, start, length);
    }
    void addCrossfade(int level, long long start, long long end) override
    {
        crossfades.emplace_back(level, start, end);
    }
};

QMap<long long, long long> overlaps(std::initializer_list<std::pair<long long, long long>> list)
{
    // QMap keeps overlaps sorted by start, with the start as key and the end as value; a repeated
    // start replaces the earlier end.
    QMap<long long, long long> map;
    for (const auto& entry : list)
        map.insert(entry.first, entry.second);
    return map;
}

Story::TransitionsDescription permitted(std::deque<std::string> ids, unsigned long long seed)
{
    Story::TransitionsDescription description;
    description.hasTransitions = true;
    description.permittedTransitions = std::move(ids);
    description.seed = seed;
    return description;
}

TEST(VideoTransitionMapping, SameSeedAndListPlaceTheSameTransitionsInOrder)
{
    const std::deque<std::string> list = {"Circle In", "Circle Out", "Blur - In", "Crossfade", "Snake - Horizontal"};
    const auto spans = overlaps({{1000000, 2000000}, {5000000, 6500000}, {9000000, 10000000}, {12000000, 13000000}});
    const Story::TransitionsDescription description = permitted(list, 42);
    RecordingVideoMap first, second;
    Composition::TransitionMapping::mapTransitionsAt(first, &description, spans);
    Composition::TransitionMapping::mapTransitionsAt(second, &description, spans);
    // Four overlaps give four placed effects.
    ASSERT_EQ(first.placed.size(), 4u);
    EXPECT_EQ(first.ids(), second.ids());
    EXPECT_EQ(first.placed[1].start, 5000000);
    EXPECT_EQ(first.placed[1].end, 6500000);

    // The choices are the seeded draws over the list, one per overlap.
    Story::Placement::SeededDraw draw(42);
    for (std::size_t i = 0; i < first.placed.size(); ++i)
        EXPECT_EQ(first.ids()[i], list[std::size_t(draw.index(int(list.size()) - 1))]);

    RecordingVideoMap reseeded;
    const Story::TransitionsDescription other = permitted(list, 43);
    Composition::TransitionMapping::mapTransitionsAt(reseeded, &other, spans);
    // Seed 43 gives a different sequence over these same four overlaps.
    EXPECT_NE(reseeded.ids(), first.ids());
}

TEST(VideoTransitionMapping, ShortOverlapsTakeNeitherAnEffectNorADraw)
{
    const std::deque<std::string> list = {"Circle In", "Circle Out", "Blur - In", "Crossfade"};
    const Story::TransitionsDescription description = permitted(list, 7);
    RecordingVideoMap plain, withShort;
    Composition::TransitionMapping::mapTransitionsAt(plain, &description, overlaps({{5000000, 6000000}, {9000000, 10000000}}));
    Composition::TransitionMapping::mapTransitionsAt(
        withShort, &description, overlaps({{1000000, 1000999}, {5000000, 6000000}, {9000000, 10000000}}));
    EXPECT_EQ(plain.ids(), withShort.ids());
    EXPECT_EQ(withShort.placed.front().start, 5000000);
}

// Candidates that cannot be placed fall back to the plain crossfade, and a
// project naming an unknown id maps without throwing.
TEST(VideoTransitionMapping, UnplaceableCandidatesBecomeCrossfade)
{
    struct Case
    {
        const char* name;
        bool withDescription;
        std::deque<std::string> ids;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"no description", false, {}, {"Crossfade", "Crossfade"}},
        {"empty list", true, {}, {"Crossfade", "Crossfade"}},
        {"unknown id", true, {"crossfade"}, {"Crossfade", "Crossfade"}},
        {"one entry, never drawn", true, {"Circle Out"}, {"Circle Out", "Circle Out"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Story::TransitionsDescription description = permitted(c.ids, 99);
        RecordingVideoMap map;
        EXPECT_NO_THROW(Composition::TransitionMapping::mapTransitionsAt(
            map, c.withDescription ? &description : nullptr, overlaps({{0, 2000000}, {4000000, 5000000}})));
        EXPECT_EQ(map.ids(), c.expected);
    }
}

TEST(VideoTransitionMapping, NoOverlapsPlaceNothing)
{
    const Story::TransitionsDescription description = permitted({"Circle In"}, 1);
    RecordingVideoMap map;
    Composition::TransitionMapping::mapTransitionsAt(map, &description, {});
    EXPECT_TRUE(map.placed.empty());
}

TEST(AudioTransitionMapping, MusicFadesOutOverItsLastFiveSeconds)
{
    struct Case
    {
        const char* name;
        long long musicDuration;
        std::vector<Span> spans;
        std::vector<std::tuple<int, long long, long long>> crossfades;
        std::vector<std::tuple<int, long long, long long>> silences;
    };
    const std::vector<Case> cases = {
        {"60 s of music", 60000000, {{4, 0, 60000000}}, {{4, 55000000, 60000000}}, {{4, 55000000, 5000000}}},
        {"3 s of music", 3000000, {{4, 0, 3000000}}, {{4, 10, 3000000}}, {{4, 10, 2999990}}},
        {"two songs crossfading at 40 s",
         60000000,
         {{4, 0, 41000000}, {4, 40000000, 60000000}},
         {{4, 40000000, 41000000}, {4, 55000000, 60000000}},
         {{4, 55000000, 5000000}}},
        {"no music map", -1, {{2, 0, 5000000}}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingAudioMaps maps;
        // Clip level 2 always has a map, 20000000 long.
        maps.durations[2] = 20000000;
        if (c.musicDuration >= 0)
            maps.durations[4] = c.musicDuration;
        Composition::TransitionMapping::mapTransitionsAt(maps, c.spans);
        EXPECT_EQ(maps.crossfades, c.crossfades);
        EXPECT_EQ(maps.silences, c.silences);
    }
}

TEST(AudioTransitionMapping, ClipsCrossfadeOnlyWithinTheirLevel)
{
    RecordingAudioMaps maps;
    maps.durations[2] = 20000000;
    maps.durations[4] = 0; // an empty music map fades nothing
    // Only the two level-2 clips overlapping from 8000000 to 10000000 crossfade. The music span
    // crossing them is on another level. The last span overlaps the second clip by only 500, which
    // yields nothing.
    const std::vector<Span> spans = {{2, 0, 10000000}, {2, 8000000, 20000000}, {4, 0, 9000000}, {2, 19999500, 20000000}};
    Composition::TransitionMapping::mapTransitionsAt(maps, spans);
    const std::vector<std::tuple<int, long long, long long>> expected = {{2, 8000000, 10000000}};
    EXPECT_EQ(maps.crossfades, expected);
    EXPECT_TRUE(maps.silences.empty());
}

TEST(VideoTransitionMapping, MapOutputFollowsTheCompositionVideo)
{
    struct Case
    {
        int resizeMode;
        int method;
    };
    // Resize modes 0, 1, 2 and 7 map to methods 3, 1, 4 and 3; 7 is cast into the enum and gives
    // the same method as 0.
    for (const Case& c : std::vector<Case>{{0, 3}, {1, 1}, {2, 4}, {7, 3}}) {
        SCOPED_TRACE(c.resizeMode);
        Media::Video video;
        video.width = 1280;
        video.height = 720;
        video.resizeMode = static_cast<Media::Video::ResizeMode>(c.resizeMode);
        const Zolvex::Proc::SettingsResizer settings = Composition::TransitionMapping::fillMapSettings(video);
        // Every mode gives kind 4, the video's own size and a 1:1 aspect.
        EXPECT_EQ(settings.kind, 4);
        EXPECT_EQ(settings.method, c.method);
        EXPECT_EQ(settings.width, 1280);
        EXPECT_EQ(settings.height, 720);
        EXPECT_EQ(settings.aspectNum, 1);
        EXPECT_EQ(settings.aspectDen, 1);
    }
}

} // namespace
