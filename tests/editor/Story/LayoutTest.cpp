/*
 * Calls the Story::Layout functions directly on hand-built stories, with no controller or fakes.
 * fillPartRanges and fillAudioRanges fill a Map whose keys describe ranges; a flag in the key
 * tells music ranges from clip ranges. splitAt, currentAt, anchorAt and anchoredPosition are
 * checked against tables of positions whose expected values are worked out from fixed clip ranges.
 * StoryFixture owns every object a story points at, so the raw pointers stay valid for one test.
 */
#include "libraries/logic/Story/Layout.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using Story::Layout::Map;
using Story::Layout::RangeDesc;

namespace {

// Parts, files and tracks kept alive for one layout.
struct StoryFixture
{
    Story::Object story;
    std::vector<std::unique_ptr<Story::Part>> parts;
    std::vector<std::unique_ptr<Media::File>> files;
    std::vector<std::unique_ptr<Media::File::Track::Video>> tracks;
    std::vector<std::unique_ptr<Composition::Object>> compositions;

    // Files default to opened. A still gets a video track marked as an image, and a composition
    // pointing at that track. Failed files are flagged. Music goes to audioParts and clips go to
    // parts.
    const Story::Part* add(long long duration, bool still = false, bool failed = false, bool music = false)
    {
        auto part = std::make_unique<Story::Part>();
        part->duration = duration;
        part->type = music ? Story::Part::musicPart : Story::Part::storyboardPart;
        auto file = std::make_unique<Media::File>();
        file->isFailed = failed;
        if (still) {
            auto track = std::make_unique<Media::File::Track::Video>();
            track->isImage = true;
            auto composition = std::make_unique<Composition::Object>();
            composition->video = track.get();
            file->videoTracks.push_back(track.get());
            file->composition = composition.get();
            tracks.push_back(std::move(track));
            compositions.push_back(std::move(composition));
        }
        part->file = file.get();
        files.push_back(std::move(file));
        // The raw pointer is taken before the part is moved into the owning vector. The story's
        // lists hold only these raw pointers.
        const Story::Part* p = part.get();
        (music ? story.audioParts : story.parts).push_back(p);
        parts.push_back(std::move(part));
        return p;
    }
};

struct Span
{
    long long from, to;
    bool operator==(const Span& o) const { return from == o.from && to == o.to; }
};

std::ostream& operator<<(std::ostream& os, const Span& s) { return os << "[" << s.from << ", " << s.to << "]"; }

// Ranges of the map in story order (earliest first) for the given parts.
std::vector<Span> spans(const Map& map, bool music)
{
    std::vector<Span> out;
    // The map keeps the latest start first, so walking it backwards yields earliest-first order.
    // Keys whose fitFileRange matches music are kept, and in these tests those are the music
    // ranges.
    for (auto it = map.cend(); it != map.cbegin();) {
        --it;
        if (it.key().fitFileRange == music)
            out.push_back(Span{it.key().from, it.key().to});
    }
    return out;
}

struct ClipCase
{
    const char* name;
    bool hasTransitions;
    long long maxDuration;
    std::vector<std::pair<long long, bool>> clips; // duration, still
    std::vector<Span> expected;
    long long length;
};

class ClipLayout : public ::testing::TestWithParam<ClipCase>
{
};

TEST_P(ClipLayout, PlacesClipsWithOverlaps)
{
    const ClipCase& c = GetParam();
    StoryFixture f;
    for (const auto& clip : c.clips)
        f.add(clip.first, clip.second);
    Story::TransitionsDescription own;
    own.hasTransitions = c.hasTransitions;
    own.maxDuration = c.maxDuration;
    Map map;
    EXPECT_EQ(Story::Layout::fillPartRanges(&f.story, own, map), c.length);
    EXPECT_EQ(spans(map, false), c.expected);
}

// The videos case overlaps by maxDuration (0–10000, 8000–14000). Stills of 4000 grow by half
// maxDuration into the overlap: 0–5000 and 3000–8000, or 999 each side for 1999. The total stays
// at 8000. A next clip may overlap by at most its length less 10: 15 gives 9995–10010, and 5 gets
// no overlap. A previous clip 10 long allows none. The third of three videos keeps 10 ms of the
// second alone, so it starts at 3010.
INSTANTIATE_TEST_SUITE_P(
    Table, ClipLayout,
    ::testing::Values(
        ClipCase{"videos", true, 2000, {{10000, false}, {6000, false}}, {{0, 10000}, {8000, 14000}}, 14000},
        ClipCase{"stills", true, 2000, {{4000, true}, {4000, true}}, {{0, 5000}, {3000, 8000}}, 8000},
        ClipCase{"stillsOddWidth", true, 1999, {{4000, true}, {4000, true}}, {{0, 4999}, {3001, 8000}}, 8000},
        ClipCase{"noTransitions", false, 2000, {{4000, true}, {4000, true}, {3000, false}},
                 {{0, 4000}, {4000, 8000}, {8000, 11000}}, 11000},
        ClipCase{"shortClip", true, 2000, {{10000, false}, {15, false}}, {{0, 10000}, {9995, 10010}}, 10010},
        ClipCase{"shortRest", true, 2000, {{10, false}, {5000, false}}, {{0, 10}, {10, 5010}}, 5010},
        ClipCase{"threeVideos", true, 2000, {{3000, false}, {3000, false}, {3000, false}},
                 {{0, 3000}, {1000, 4000}, {3010, 6010}}, 6010},
        ClipCase{"tinyClipNeverGoesBack", true, 2000, {{10000, false}, {5, false}}, {{0, 10000}, {10000, 10005}},
                 10005}),
    [](const ::testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

TEST(ClipLayout, SkipsFailedAndUnopenedClips)
{
    StoryFixture f;
    // A zero duration counts as unopened. Together with the failed clip, both are skipped, so the
    // 10000 and 6000 clips overlap by the default 2000: 14000.
    f.add(10000);
    f.add(0);
    f.add(7000, false, true);
    f.add(6000);
    Story::TransitionsDescription own;
    own.hasTransitions = true;
    Map map;
    EXPECT_EQ(Story::Layout::fillPartRanges(&f.story, own, map), 14000);
    EXPECT_EQ(spans(map, false), (std::vector<Span>{{0, 10000}, {8000, 14000}}));
}

struct MusicCase
{
    const char* name;
    bool loop;
    std::vector<long long> music;
    long long length;
    std::vector<Span> expected;
};

class MusicLayout : public ::testing::TestWithParam<MusicCase>
{
};

TEST_P(MusicLayout, LaysMusicOutUnderTheStory)
{
    const MusicCase& c = GetParam();
    StoryFixture f;
    for (long long d : c.music)
        f.add(d, false, false, true);
    f.story.loopAudio = c.loop;
    Map map;
    // Music passes overlap by 2000 and are cut at the given story length. Every key they leave is
    // marked fitFileRange.
    Story::Layout::fillAudioRanges(&f.story, 2000, map, c.length);
    EXPECT_EQ(spans(map, true), c.expected);
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        EXPECT_TRUE(it.key().fitFileRange);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MusicLayout,
    ::testing::Values(MusicCase{"twoParts", false, {30000, 30000}, 45000, {{0, 30000}, {28000, 45000}}},
                      MusicCase{"thirdGetsNothing", false, {30000, 30000, 30000}, 45000,
                                {{0, 30000}, {28000, 45000}}},
                      MusicCase{"looped", true, {20000}, 45000, {{0, 20000}, {18000, 38000}, {36000, 45000}}},
                      MusicCase{"notLooped", false, {20000}, 45000, {{0, 20000}}},
                      MusicCase{"noClips", false, {20000, 10000}, 0, {{0, 0}}},
                      MusicCase{"loopNoClips", true, {20000}, 0, {{0, 0}}}),
    [](const ::testing::TestParamInfo<MusicCase>& info) { return std::string(info.param.name); });

TEST(LayoutMap, LatestStartComesFirstAndFitFlagIsNoPartOfTheKey)
{
    Story::Part a, b;
    Map map;
    map.insert(RangeDesc{&a, 0, 1000, false}, nullptr);
    map.insert(RangeDesc{&a, 500, 1500, false}, nullptr);
    map.insert(RangeDesc{&b, 500, 2000, false}, nullptr);
    // Of the two keys starting at 500, the one ending at 2000 comes first. The key starting at 0
    // comes last.
    EXPECT_EQ(map.firstKey().to, 2000);
    EXPECT_EQ(map.lastKey().from, 0);
    map.insert(RangeDesc{&a, 0, 1000, true}, nullptr);
    // A key differing only in fitFileRange replaces the existing one, so the size stays 3.
    EXPECT_EQ(map.size(), 3);
}

struct SplitCase
{
    long long position;
    bool valid;
    long long fileSplit, first, second;
};

TEST(Split, SplitsAtTheFractionOfTheStoryRange)
{
    Composition::Range file, story;
    file.from = 1000;
    file.to = 11000;
    story.from = 20000;
    story.to = 30000;
    Story::Part part;
    part.duration = 10000;
    part.fileRange = &file;
    part.storyRange = &story;
    // The story range is 20000–30000 and the file range is 1000–11000. 24000 is 40 % in, so the
    // file split is at 1000 + 4000 = 5000, giving durations 4000 and 6000. 29999 still splits,
    // leaving a 1 ms second half. The range start, the end and earlier positions do not split.
    const SplitCase cases[] = {
        {24000, true, 5000, 4000, 6000}, // 40 %
        {20000, false, 0, 0, 0},         // at the start: no split
        {29999, true, 10999, 9999, 1},
        {30000, false, 0, 0, 0}, // outside
        {19999, false, 0, 0, 0},
    };
    for (const SplitCase& c : cases) {
        const Story::Layout::Split s = Story::Layout::splitAt(part, c.position);
        EXPECT_EQ(s.valid, c.valid) << c.position;
        if (c.valid) {
            EXPECT_EQ(s.fileSplit, c.fileSplit) << c.position;
            EXPECT_EQ(s.firstDuration, c.first) << c.position;
            EXPECT_EQ(s.secondDuration, c.second) << c.position;
        }
    }
}

TEST(CurrentPart, LastClipWinsAndSplitIsOffNearEndsAndInOverlaps)
{
    Composition::Range r1, r2;
    r1.from = 0;
    r1.to = 10000;
    r2.from = 8000;
    r2.to = 14000;
    Story::Part p1, p2;
    p1.storyRange = &r1;
    p2.storyRange = &r2;
    Story::Object story;
    story.parts = {&p1, &p2};
    struct Case
    {
        long long position;
        const Story::Part* part;
        long long inPart;
        bool split;
    } cases[] = {
        {5000, &p1, 5000, true}, {5, &p1, 5, false},       {9000, &p2, 1000, false},
        {8005, &p2, 5, false},   {12000, &p2, 4000, true}, {13995, &p2, 5995, false},
        {14000, nullptr, 0, false},
    };
    for (const Case& c : cases) {
        const Story::Layout::Current cur = Story::Layout::currentAt(story, c.position);
        EXPECT_EQ(cur.part, c.part) << c.position;
        EXPECT_EQ(cur.positionInPart, c.inPart) << c.position;
        EXPECT_EQ(cur.splitAvailable, c.split) << c.position;
    }
}

TEST(MarkerAnchor, KeepsTheFractionOfTheClipAndStopsAtTheEnd)
{
    Composition::Range r1, r2;
    r1.from = 0;
    r1.to = 10000;
    r2.from = 8000;
    r2.to = 14000;
    Story::Part p1, p2;
    p1.storyRange = &r1;
    p2.storyRange = &r2;
    Story::Object story;
    story.parts = {&p1, &p2};

    const Story::Layout::Anchor inOverlap = Story::Layout::anchorAt(story, 9500);
    EXPECT_EQ(inOverlap.part, &p2); // the later clip wins
    // 9500 lies 1500 into p2's 6000 range: 0.25.
    EXPECT_DOUBLE_EQ(inOverlap.rel, 0.25);
    // The clip moved to the front of the story.
    EXPECT_EQ(Story::Layout::anchoredPosition(inOverlap, 0, 6000, 16000), 1500);
    // A marker past the new end goes to the end.
    EXPECT_EQ(Story::Layout::anchoredPosition(inOverlap, 20000, 26000, 20500), 20500);

    EXPECT_EQ(Story::Layout::anchorAt(story, 14000).part, nullptr);
    // An empty range anchors nothing, even for a position inside where it used to run.
    r2.to = r2.from; // an empty range anchors nothing
    EXPECT_EQ(Story::Layout::anchorAt(story, 12000).part, nullptr);
}

} // namespace
