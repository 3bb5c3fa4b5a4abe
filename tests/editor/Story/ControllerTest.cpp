/*
 * Drives a Story::Controller through fake collaborators: the document that takes part, cut, split
 * and edit requests, FakeFiles, which stands for the media side, and FakeCompositions, which
 * registers compositions and markers. Part requests are handled later, so tests poll with waitFor
 * until the story shows the expected lists or length. Tests open files by hand through FakeFiles,
 * which gives parts their durations and lets the layout run. They then check the story ranges, the
 * file ranges, the per-part engines and the connections against numbers worked out from the clip
 * lengths.
 */
#include "StoryTestSupport.h"

#include "libraries/logic/Story/Controller.h"
#include "libraries/logic/Story/PartEngine.h"
#include "libraries/logic/Story/TransitionPlacement.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using StoryTest::waitFor;

// Each test gets a fresh controller and an empty story. The fakes record every file added or
// removed, every composition added or removed, and how many story changes happened, so tests can
// check these after the fact.
class StoryControllerTest : public ::testing::Test
{
protected:
    // The controller is built before the story is created, so it already exists when the document
    // announces the new story.
    StoryControllerTest()
        : controller(new Story::Controller())
    {
        story = document.create();
    }

    ~StoryControllerTest() override
    {
        // The removal test sets story to nullptr after removing it itself. This check keeps the
        // story from being removed twice. The removal happens while the controller still exists,
        // so it can drop the story's engines, files and composition.
        if (story)
            document.remove(story);
        controller.reset();
    }

    // Adds parts in one burst and waits for the story to list them.
    void addParts(const std::vector<std::pair<QString, qint64>>& clips, int type = Story::Part::storyboardPart)
    {
        // The count is taken before the burst, so the wait works on a story that already has
        // parts. The second value of each pair is the list index passed to addPart.
        const std::size_t before = count(type);
        for (const auto& clip : clips)
            document.addPart(story, type, clip.second, clip.first);
        ASSERT_TRUE(waitFor([&] { return count(type) == before + clips.size(); }));
    }

    std::size_t count(int type) const
    {
        // Music parts are kept in audioParts. Every other type is kept in parts.
        return type == Story::Part::musicPart ? story->audioParts.size() : story->parts.size();
    }

    const Story::Part* part(const QString& name) const
    {
        // Looks through the clip list first, then the music list, and returns the first part whose
        // name matches. Parts without a name are skipped. Returns nullptr when nothing matches,
        // and most callers dereference the result directly.
        for (const auto* list : {&story->parts, &story->audioParts})
            for (const Story::Part* p : *list)
                if (p->name && *p->name == name)
                    return p;
        return nullptr;
    }

    // A part without a name gives an empty string, so the result still lines up with the list by
    // index.
    std::vector<QString> names(const std::deque<const Story::Part*>& list) const
    {
        std::vector<QString> result;
        for (const Story::Part* p : list)
            result.push_back(p->name ? *p->name : QString());
        return result;
    }

    void openVideo(const QString& name, long long length)
    {
        // Opens the file with both a video track and an audio track, which is the shape a normal
        // clip needs.
        files.open(part(name)->file, length, true, true);
    }

    // The default of 2000 is the overlap the transition tests expect. For example, clips of 10000
    // and 6000 give a story 14000 long.
    void enableTransitions(long long maxDuration = 2000)
    {
        auto chain = document.edit(story);
        chain->transitionsDescription.hasTransitions = true;
        chain->transitionsDescription.maxDuration = maxDuration;
    }

    long long storyLength() const
    {
        const Composition::Object* c = story->storyComposition;
        // Returns 0 until a composition with a range exists, so a waitFor on a length can start
        // polling right after the adds.
        return c && c->range ? c->range->to - c->range->from : 0;
    }

    static std::pair<long long, long long> span(const Composition::Range* r)
    {
        // A null range becomes (-1, -1). An EXPECT on a missing range then fails with values
        // instead of crashing.
        return r ? std::make_pair(r->from, r->to) : std::make_pair(-1LL, -1LL);
    }

    Story::Controller::PartEngine* engineOf(const Story::Part* p) const
    {
        const auto it = controller->engines().find(p);
        // Returns nullptr for a part with no engine, for example a part that was removed or
        // replaced by its split halves.
        return it == controller->engines().end() ? nullptr : it->second;
    }

    std::vector<std::pair<long long, long long>> storySpans(const Story::Part* p) const
    {
        std::vector<std::pair<long long, long long>> result;
        // Assumes the part has an engine. The spans are sorted, so looped music passes compare in
        // story order whatever order the engine keeps them in.
        for (const Composition::Range* r : engineOf(p)->ownStoryRanges())
            result.push_back(span(r));
        std::sort(result.begin(), result.end());
        return result;
    }

    Connection::Synchronizer synchronizer;
    StoryTest::FakeFiles files;
    StoryTest::FakeCompositions compositions;
    StoryTest::Document document;
    std::unique_ptr<Story::Controller> controller;
    Story::Object* story = nullptr;
};

TEST_F(StoryControllerTest, BurstOfAddsIsOneStoryChangeInArrivalOrder)
{
    addParts({{"/media/a.mp4", 0}, {"/media/b.mp4", 1}});
    EXPECT_EQ(names(story->parts), (std::vector<QString>{"a.mp4", "b.mp4"}));

    // The counter is reset so that only the burst below is counted.
    document.storyChanges = 0;
    document.addPart(story, Story::Part::storyboardPart, 2, "/media/c.mp4");
    document.addPart(story, Story::Part::musicPart, 0, "/music/m.mp3");
    document.addPart(story, Story::Part::storyboardPart, 3, "/media/d.mp4");
    document.addPart(story, Story::Part::storyboardPart, 4, "/media/e.mp4");
    // The music part goes to audioParts, so five clips are the full burst of four requests.
    ASSERT_TRUE(waitFor([&] { return story->parts.size() == 5; }));
    // Four requests arriving together, music included, make a single story change.
    EXPECT_EQ(document.storyChanges, 1);
    EXPECT_EQ(names(story->parts), (std::vector<QString>{"a.mp4", "b.mp4", "c.mp4", "d.mp4", "e.mp4"}));
    EXPECT_EQ(names(story->audioParts), (std::vector<QString>{"m.mp3"}));

    document.storyChanges = 0;
    // Both parts ask for index 1. They keep their arrival order, so the list becomes a, f, g, b
    // rather than a, g, f, b.
    addParts({{"/media/f.mp4", 1}, {"/media/g.mp4", 1}});
    EXPECT_EQ(document.storyChanges, 1);
    EXPECT_EQ(names(story->parts),
              (std::vector<QString>{"a.mp4", "f.mp4", "g.mp4", "b.mp4", "c.mp4", "d.mp4", "e.mp4"}));

    // Every part asked for its file, in arrival order, and starts unopened.
    EXPECT_EQ(files.added, (std::vector<QString>{"/media/a.mp4", "/media/b.mp4", "/media/c.mp4", "/music/m.mp3",
                                                 "/media/d.mp4", "/media/e.mp4", "/media/f.mp4", "/media/g.mp4"}));
    // A music part that has just been added has duration 0 until its file opens. It also starts at
    // volume 100 and unselected.
    const Story::Part* m = part("m.mp3");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->type, Story::Part::musicPart);
    EXPECT_EQ(m->story, story);
    EXPECT_EQ(m->duration, 0);
    EXPECT_EQ(*m->file->path, QString("/music/m.mp3"));
    EXPECT_EQ(m->volume, 100);
    EXPECT_FALSE(m->selected);
}

// What a part becomes when its file opens with the given tracks.
TEST_F(StoryControllerTest, OpenedFilesGiveTheirPartsLengthsOrMarkThemFailed)
{
    // Type 2 is the storyboard level that the overlaps test filters on. The last two fields hold
    // the duration and the failed state expected after the file opens.
    struct Case
    {
        const char* name;
        int type;
        long long length;
        bool video, audio, image, fails;
        long long duration;
        bool failed;
    };
    // A still that opens with length 40 is given 4000. A clip file without a video track fails,
    // and so does a music part without an audio track. A file the fake marks as failing also
    // fails.
    const std::vector<Case> cases = {
        {"video.mp4", 2, 10000, true, true, false, false, 10000, false},
        {"still.png", 2, 40, true, false, true, false, 4000, false},
        {"song.mp3", 4, 30000, false, true, false, false, 30000, false},
        {"sound-only.wav", 2, 5000, false, true, false, false, 0, true},
        {"silent.mp4", 4, 5000, true, false, false, false, 0, true},
        {"broken.mp4", 2, 0, false, false, false, true, 0, true},
    };
    for (const Case& c : cases)
        document.addPart(story, c.type, 100, QString("/in/") + c.name);
    // Clips and music are counted together, since the song and the silent music part land in
    // audioParts.
    ASSERT_TRUE(waitFor([&] { return story->parts.size() + story->audioParts.size() == cases.size(); }));
    for (const Case& c : cases) {
        const Media::File* file = part(c.name)->file;
        // The files are opened only after every part exists, so their file objects can be looked
        // up by part name.
        if (c.fails)
            files.fail(file);
        else
            files.open(file, c.length, c.video, c.audio, c.image);
    }
    // Waits only for the story composition to appear. The checks after this expect every file
    // result to be handled by then.
    ASSERT_TRUE(waitFor([&] { return story->storyComposition != nullptr; }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Story::Part* p = part(c.name);
        EXPECT_EQ(p->duration, c.duration);
        if (c.failed) {
            ASSERT_NE(p->preview, nullptr);
            EXPECT_EQ(p->preview->size(), QSize(16, 16));
            // A failed part gets a 16×16 preview that is red at its centre pixel, and it keeps no
            // ranges.
            EXPECT_EQ(QColor(p->preview->toImage().pixel(8, 8)), QColor(Qt::red));
            EXPECT_EQ(p->storyRange, nullptr);
            EXPECT_EQ(p->fileRange, nullptr);
        } else {
            ASSERT_NE(p->fileRange, nullptr);
            EXPECT_EQ(span(p->fileRange), std::make_pair(0LL, c.duration));
            EXPECT_EQ(p->from, 0);
            EXPECT_EQ(p->to, c.duration);
            // The file range hangs on the composition of the opened file.
            EXPECT_EQ(p->fileRange->parent, p->file->composition);
        }
    }
    // Clips follow each other; the failed ones take no place.
    EXPECT_EQ(span(part("video.mp4")->storyRange), std::make_pair(0LL, 10000LL));
    // Transitions are off by default, so the still follows the video at 10000. The failed parts
    // and the music take no story time: 10000 + 4000 = 14000.
    EXPECT_EQ(span(part("still.png")->storyRange), std::make_pair(10000LL, 14000LL));
    EXPECT_EQ(storyLength(), 14000);
    EXPECT_EQ(story->currentComposition, story->storyComposition);
    // The story composition is the one registered with the fake compositions, and it is also the
    // current one.
    EXPECT_TRUE(compositions.owns(story->storyComposition));
}

TEST_F(StoryControllerTest, TransitionsOverlapClipsAndRangesConnectToTheirFiles)
{
    addParts({{"/in/ten.mp4", 0}, {"/in/six.mp4", 1}});
    enableTransitions();
    openVideo("ten.mp4", 10000);
    openVideo("six.mp4", 6000);
    // With an overlap of 2000: 10000 + 6000 - 2000 = 14000.
    ASSERT_TRUE(waitFor([&] { return storyLength() == 14000; }));
    const Story::Part* ten = part("ten.mp4");
    const Story::Part* six = part("six.mp4");
    EXPECT_EQ(span(ten->storyRange), std::make_pair(0LL, 10000LL));
    EXPECT_EQ(span(six->storyRange), std::make_pair(8000LL, 14000LL));
    // Clip ranges sit on level 2, which is storyboardPart, as the overlaps test filters.
    EXPECT_EQ(six->storyRange->level, 2);
    EXPECT_EQ(six->storyRange->parent, story->storyComposition);
    // The composition holds exactly its own range plus one story range for each clip.
    const std::set<const Composition::Range*> ranges = {story->storyComposition->range, ten->storyRange,
                                                        six->storyRange};
    EXPECT_EQ(story->storyComposition->ranges, ranges);

    StoryTest::ConnectionProbe<Composition::Range> toFile;
    StoryTest::ConnectionProbe<Story::Part> toPart;
    toFile.watch(six->storyRange);
    toPart.watch(six->storyRange);
    // The probes show a clip's story range connected to its own file range and to its part.
    EXPECT_EQ(toFile.targetsOf(six->storyRange), std::set<const Composition::Range*>{six->fileRange});
    EXPECT_EQ(toPart.targetsOf(six->storyRange), std::set<const Story::Part*>{six});

    // Without transitions the clips follow each other, and the story range
    // records stay the same.
    const Composition::Range* kept = six->storyRange;
    // The edit takes effect when the temporary ends at the semicolon, and the next lines already
    // see the new layout.
    document.edit(story)->transitionsDescription.hasTransitions = false;
    // Without the overlap the length is 10000 + 6000 = 16000. The same range object is moved, not
    // replaced.
    EXPECT_EQ(storyLength(), 16000);
    EXPECT_EQ(six->storyRange, kept);
    EXPECT_EQ(span(six->storyRange), std::make_pair(10000LL, 16000LL));
}

TEST_F(StoryControllerTest, MusicIsCutAtTheStoryEndAndLoopsWhenAsked)
{
    addParts({{"/in/clip.mp4", 0}});
    addParts({{"/in/song.mp3", 0}}, Story::Part::musicPart);
    openVideo("clip.mp4", 45000);
    files.open(part("song.mp3")->file, 20000, false, true);
    // The song's range depends on the story length, so the wait covers both the video layout and
    // the song's first range.
    ASSERT_TRUE(waitFor([&] { return storyLength() == 45000 && engineOf(part("song.mp3"))->ownStoryRanges().size() == 1; }));
    const Story::Part* song = part("song.mp3");
    using Spans = std::vector<std::pair<long long, long long>>;
    // Without looping, a 20000 song under a 45000 story plays once.
    EXPECT_EQ(storySpans(song), (Spans{{0, 20000}}));
    // Music has no single story range. Its ranges are held by its engine.
    EXPECT_EQ(song->storyRange, nullptr);

    document.edit(story)->loopAudio = true;
    // Each pass starts 2000 before the previous one ends: 0, 18000, 36000. The last pass is cut at
    // the story end of 45000, so it is 9000 long.
    EXPECT_EQ(storySpans(song), (Spans{{0, 20000}, {18000, 38000}, {36000, 45000}}));
    // The last pass is served by a file range of its own length.
    std::vector<long long> lengths;
    for (const auto& entry : engineOf(song)->fileRanges())
        lengths.push_back(entry.first);
    // File ranges are keyed by length. The two full passes share the 20000 range, and the cut pass
    // has a 9000 range.
    EXPECT_EQ(lengths, (std::vector<long long>{9000, 20000}));

    // A shorter story moves that extra range instead of making another.
    const Composition::Range* extra = engineOf(song)->fileRanges().at(9000);
    StoryTest::InfoCapture log("PartEngine");
    document.cut(story, part("clip.mp4"), 0, 42000);
    // The log shows the 9000 range being reshaped to 6000, and no new range is created.
    EXPECT_EQ(log.count("Moving file range from : 9000 to 6000"), 1);
    EXPECT_EQ(log.count("Creating new file range from : ", true), 0);
    EXPECT_EQ(storyLength(), 42000);
    EXPECT_EQ(storySpans(song), (Spans{{0, 20000}, {18000, 38000}, {36000, 42000}}));
    EXPECT_EQ(engineOf(song)->fileRanges().at(6000), extra);
    EXPECT_EQ(span(extra), std::make_pair(0LL, 6000LL));
}

TEST_F(StoryControllerTest, SplitCutsThePartUnderThePositionInTwo)
{
    addParts({{"/in/long.mp4", 0}, {"/in/next.mp4", 1}});
    openVideo("long.mp4", 10000);
    openVideo("next.mp4", 3000);
    ASSERT_TRUE(waitFor([&] { return storyLength() == 13000; }));
    const Story::Part* original = part("long.mp4");
    const Media::File* file = original->file;

    // Positions outside any clip, or at a clip's very start, split nothing.
    for (long long position : {-5LL, 0LL, 13000LL, 50000LL}) {
        document.split(story, position);
        EXPECT_EQ(story->parts.size(), 2u) << position;
    }

    // 4000 falls inside long.mp4, which runs 0–10000. It gives halves of 4000 and 6000 with file
    // ranges 0–4000 and 4000–10000.
    document.split(story, 4000);
    ASSERT_EQ(story->parts.size(), 3u);
    const Story::Part* first = story->parts[0];
    const Story::Part* second = story->parts[1];
    EXPECT_EQ(story->parts[2], part("next.mp4"));
    EXPECT_EQ(first->duration, 4000);
    EXPECT_EQ(second->duration, 6000);
    EXPECT_EQ(span(first->fileRange), std::make_pair(0LL, 4000LL));
    EXPECT_EQ(span(second->fileRange), std::make_pair(4000LL, 10000LL));
    // The first half keeps the original name. Both halves keep the same file.
    EXPECT_EQ(*first->name, QString("long.mp4"));
    EXPECT_EQ(first->file, file);
    EXPECT_EQ(second->file, file);
    EXPECT_EQ(span(first->storyRange), std::make_pair(0LL, 4000LL));
    EXPECT_EQ(span(second->storyRange), std::make_pair(4000LL, 10000LL));
    // The original part's engine is gone, and each half has its own: 2 halves + next.mp4 = 3
    // engines.
    EXPECT_EQ(engineOf(original), nullptr);
    EXPECT_EQ(controller->engines().size(), 3u);
    // The file is still used by both halves, so it is not removed.
    EXPECT_TRUE(files.removed.empty());
    EXPECT_EQ(storyLength(), 13000);
}

TEST_F(StoryControllerTest, CutTrimsThePartAndKeepsItsFileRange)
{
    addParts({{"/in/clip.mp4", 0}});
    openVideo("clip.mp4", 10000);
    ASSERT_TRUE(waitFor([&] { return storyLength() == 10000; }));
    const Story::Part* clip = part("clip.mp4");
    const Composition::Range* fileRange = clip->fileRange;

    // A cut of 2000–7000 gives duration 5000. The same file range object is reshaped rather than
    // replaced.
    document.cut(story, clip, 2000, 7000);
    EXPECT_EQ(clip->duration, 5000);
    EXPECT_EQ(clip->from, 2000);
    EXPECT_EQ(clip->to, 7000);
    EXPECT_EQ(clip->fileRange, fileRange);
    EXPECT_EQ(span(fileRange), std::make_pair(2000LL, 7000LL));
    EXPECT_EQ(storyLength(), 5000);

    // Cuts that make no sense, or name a part nobody knows, change nothing.
    Story::Part stranger;
    // An empty cut, a cut with a negative start, and a cut naming a part outside the story are all
    // ignored.
    document.cut(story, clip, 7000, 7000);
    document.cut(story, clip, -100, 3000);
    document.cut(story, &stranger, 0, 1000);
    EXPECT_EQ(clip->duration, 5000);
    EXPECT_EQ(span(fileRange), std::make_pair(2000LL, 7000LL));
}

TEST_F(StoryControllerTest, RemovingAClipDropsItsEngineAndFileAndResetsTransitions)
{
    addParts({{"/in/a.mp4", 0}, {"/in/b.mp4", 1}, {"/in/c.mp4", 2}});
    openVideo("a.mp4", 5000);
    openVideo("b.mp4", 5000);
    openVideo("c.mp4", 5000);
    {
        auto chain = document.edit(story);
        chain->transitionsDescription.hasTransitions = true;
        // Transitions are switched on with a seed and a limited choice, so the reset later can be
        // seen against the defaults.
        chain->transitionsDescription.permittedTransitions = {"Circle In"};
        chain->transitionsDescription.seed = 17;
    }
    // Three 5000 clips with two overlaps of 2000 give 15000 - 4000 = 11000.
    ASSERT_TRUE(waitFor([&] { return storyLength() == 5000 * 3 - 2 * 2000; }));
    const Story::Part* b = part("b.mp4");

    // Two clips left: the transitions stay.
    document.edit(story)->parts = {part("a.mp4"), part("c.mp4")};
    EXPECT_EQ(engineOf(b), nullptr);
    EXPECT_EQ(files.removed, (std::vector<QString>{"/in/b.mp4"}));
    EXPECT_TRUE(story->transitionsDescription.hasTransitions);
    EXPECT_EQ(storyLength(), 8000);

    // One clip left: they are reset.
    document.edit(story)->parts = {part("a.mp4")};
    const Story::TransitionsDescription defaults;
    EXPECT_EQ(story->transitionsDescription, defaults);
    EXPECT_EQ(story->transitionsDescription.maxDuration, 2000);
    EXPECT_EQ(storyLength(), 5000);

    // No clip left: the story composition is withdrawn.
    document.edit(story)->parts = {};
    // The composition is withdrawn later, so the test polls for it.
    ASSERT_TRUE(waitFor([&] { return story->storyComposition == nullptr; }));
    EXPECT_EQ(story->currentComposition, nullptr);
}

TEST_F(StoryControllerTest, RemovingTheStoryRemovesItsEnginesFilesAndComposition)
{
    addParts({{"/in/a.mp4", 0}, {"/in/b.mp4", 1}});
    addParts({{"/in/song.mp3", 0}}, Story::Part::musicPart);
    openVideo("a.mp4", 5000);
    ASSERT_TRUE(waitFor([&] { return story->storyComposition != nullptr; }));
    // One composition is registered for the story, however many parts it has.
    EXPECT_EQ(compositions.addCount, 1);

    document.remove(story);
    // Cleared so the fixture's destructor does not remove the story again.
    story = nullptr;
    EXPECT_TRUE(controller->engines().empty());
    std::vector<QString> removed = files.removed;
    // The removal order is not checked. All three files go, including the two that were never
    // opened.
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<QString>{"/in/a.mp4", "/in/b.mp4", "/in/song.mp3"}));
    EXPECT_EQ(compositions.removeCount, 1);
}

// A part must belong to a story: a request naming none (or a story nobody
// owns) is refused with a warning, and nothing is made for it.
TEST_F(StoryControllerTest, PartAddWithoutAKnownStoryIsRefusedWithAWarning)
{
    StoryTest::WarningCapture warnings;
    Story::Object stranger;
    // Requests without a story are queued like any other. None of them may leave a part, a file or
    // an engine behind.
    document.addPart(nullptr, Story::Part::storyboardPart, 0, "/in/loose.mp4");
    document.addPart(nullptr, Story::Part::musicPart, 0, "/in/loose.mp3");
    document.addPart(&stranger, Story::Part::storyboardPart, 0, "/in/stranger.mp4");
    // Split with no story is sent too, but no warning text is checked for it.
    document.split(nullptr, 100);
    // A later add shows the queue has been worked through.
    addParts({{"/in/kept.mp4", 0}});
    EXPECT_EQ(names(story->parts), (std::vector<QString>{"kept.mp4"}));
    EXPECT_TRUE(story->audioParts.empty());
    EXPECT_EQ(files.added, (std::vector<QString>{"/in/kept.mp4"}));
    EXPECT_EQ(controller->engines().size(), 1u);
    EXPECT_TRUE(stranger.parts.empty());
    // Only the presence of these warnings is checked, with at least one each. The unknown story
    // must warn exactly once.
    EXPECT_GE(warnings.count("Part add request without a story ignored: /in/loose.mp4"), 1);
    EXPECT_GE(warnings.count("Part add request without a story ignored: /in/loose.mp3"), 1);
    EXPECT_EQ(warnings.count("Part add request for an unknown story ignored: /in/stranger.mp4"), 1);

    // The kept part is fully the story's: it is laid out and trimmed.
    openVideo("kept.mp4", 3000);
    ASSERT_TRUE(waitFor([&] { return storyLength() == 3000; }));
    document.cut(story, part("kept.mp4"), 0, 2000);
    EXPECT_EQ(storyLength(), 2000);
}

// A story handed over with its parts already listed, as a loaded project
// is: each part gets its engine, keeps its file range, and a file the media
// side does not know yet is handed to it.
TEST_F(StoryControllerTest, AStoryArrivingWithPartsIsLaidOutAtOnce)
{
    // The story is built by hand, as a loaded project would be: a file that is still opening, a
    // file range of 1000–4000, and a duration of 3000 to match.
    const QString path = "/saved/clip.mp4";
    Media::File* file = new Media::File();
    // The file points at this local string, which stays alive until the story is removed at the
    // end of the test.
    file->path = &path;
    file->isOpening = true;
    Composition::Range* fileRange = new Composition::Range();
    fileRange->from = 1000;
    fileRange->to = 4000;
    Story::Object* loaded = new Story::Object();
    Story::Part* clip = new Story::Part();
    clip->story = loaded;
    clip->type = Story::Part::storyboardPart;
    clip->file = file;
    clip->fileRange = fileRange;
    clip->duration = 3000;
    clip->from = 1000;
    clip->to = 4000;
    loaded->parts = {clip};
    loaded->loopAudio = true;

    // Creating a story that already has parts hands its file to the media side and gives the part
    // an engine at once. The existing file range is kept, and the clip is laid out 0–3000 without
    // waiting.
    document.create(loaded);
    EXPECT_EQ(files.added, (std::vector<QString>{path}));
    ASSERT_NE(engineOf(clip), nullptr);
    EXPECT_EQ(clip->fileRange, fileRange);
    EXPECT_EQ(span(clip->storyRange), std::make_pair(0LL, 3000LL));
    ASSERT_NE(loaded->storyComposition, nullptr);
    EXPECT_EQ(loaded->storyComposition->range->to, 3000);
    EXPECT_TRUE(loaded->loopAudio);

    document.remove(loaded);
    EXPECT_EQ(engineOf(clip), nullptr);
    // Removing the story drops the engine and hands the file back.
    EXPECT_EQ(files.removed, (std::vector<QString>{path}));
}

TEST_F(StoryControllerTest, CurrentPartAndSplitAvailabilityFollowTheMarker)
{
    addParts({{"/in/ten.mp4", 0}, {"/in/six.mp4", 1}});
    enableTransitions();
    openVideo("ten.mp4", 10000);
    openVideo("six.mp4", 6000);
    ASSERT_TRUE(waitFor([&] { return storyLength() == 14000; }));
    const Story::Part* ten = part("ten.mp4");
    const Story::Part* six = part("six.mp4");
    // The marker is placed on the story composition at 0. Moving it updates the story's current
    // part.
    const Composition::Marker* marker = compositions.addMarker(story->storyComposition, 0);

    struct Case
    {
        long long position;
        const Story::Part* part;
        long long inPart;
        bool splitAvailable;
    };
    // ten runs 0–10000 and six runs 8000–14000. At 9000 the later clip wins, 1000 into six, and
    // splitting is off in the overlap. Splitting is also off 5 ms from a clip's start (5) or end
    // (13995). At 7995 it is on, just before the overlap. 14000 is past the last clip.
    const std::vector<Case> cases = {
        {5000, ten, 5000, true},    {5, ten, 5, false},        {7995, ten, 7995, true},
        {9000, six, 1000, false},   {10000, six, 2000, true},  {13995, six, 5995, false},
        {14000, nullptr, 0, false}, {100, ten, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        compositions.moveMarker(marker, c.position);
        EXPECT_EQ(story->currentPart, c.part);
        EXPECT_EQ(story->positionInCurrentPart, c.inPart);
        EXPECT_EQ(story->splitAvailable, c.splitAvailable);
    }

    // Splitting the current part lets the marker pick the half under it;
    // the halves overlap for a transition like any other clips.
    compositions.moveMarker(marker, 6000);
    document.split(story, 6000);
    ASSERT_EQ(story->parts.size(), 3u);
    EXPECT_EQ(span(story->parts[1]->storyRange), std::make_pair(4000LL, 8000LL));
    EXPECT_EQ(marker->position, 6000);
    EXPECT_EQ(story->currentPart, story->parts[1]);
    EXPECT_EQ(story->positionInCurrentPart, 2000);
}

// Another agent reorders or removes clips: the marker stays at its place in
// the clip it was in, or goes to the clip that took the removed one's place.
TEST_F(StoryControllerTest, MovingAndRemovingClipsCarriesThePosition)
{
    addParts({{"/in/a.mp4", 0}, {"/in/b.mp4", 1}, {"/in/c.mp4", 2}});
    openVideo("a.mp4", 4000);
    openVideo("b.mp4", 6000);
    openVideo("c.mp4", 2000);
    // The clips run a 0–4000, b 4000–10000 and c 10000–12000. The marker at 1000 is in a.
    ASSERT_TRUE(waitFor([&] { return storyLength() == 12000; }));
    const Story::Part* a = part("a.mp4");
    const Story::Part* b = part("b.mp4");
    const Story::Part* c = part("c.mp4");
    const Composition::Marker* marker = compositions.addMarker(story->storyComposition, 1000);
    ASSERT_EQ(story->currentPart, a);

    // a moves behind b: the marker keeps a quarter into a.
    document.edit(story)->parts = {b, a, c};
    // a now runs 6000–10000. The marker keeps its 1000 into a, so it moves to 7000.
    EXPECT_EQ(span(a->storyRange), std::make_pair(6000LL, 10000LL));
    EXPECT_EQ(marker->position, 7000);
    EXPECT_EQ(story->currentPart, a);
    EXPECT_EQ(story->positionInCurrentPart, 1000);

    // The current, selected clip goes: the one taking its index is current.
    document.select(a);
    ASSERT_TRUE(a->selected);
    // c takes a's index and runs 6000–8000. The marker stays at 7000, 1000 into c, and the story
    // shrinks to 8000.
    document.edit(story)->parts = {b, c};
    EXPECT_EQ(story->currentPart, c);
    EXPECT_EQ(marker->position, 7000);
    EXPECT_EQ(story->positionInCurrentPart, 1000);
    EXPECT_EQ(storyLength(), 8000);

    // The last clip, current and selected, goes: the position moves to the
    // end of the story and no clip is current.
    document.select(c);
    document.edit(story)->parts = {b};
    // Only b is left, running 0–6000. The marker is clamped to the story end, 6000, where no clip
    // is current.
    EXPECT_EQ(marker->position, 6000);
    EXPECT_EQ(story->currentPart, nullptr);
    EXPECT_FALSE(story->splitAvailable);
}

// A change of the part's effects reconnects its story ranges to it, so the
// streams rebuild the effects, and lays nothing out.
TEST_F(StoryControllerTest, EffectChangesReconnectThePartWithoutALayout)
{
    addParts({{"/in/clip.mp4", 0}});
    openVideo("clip.mp4", 8000);
    ASSERT_TRUE(waitFor([&] { return storyLength() == 8000; }));
    const Story::Part* clip = part("clip.mp4");
    StoryTest::ConnectionProbe<Story::Part> toPart;
    StoryTest::ConnectionProbe<Composition::Range> toFile;
    toPart.watch(clip->storyRange);
    toFile.watch(clip->storyRange);
    // Registering reports the connections there already are.
    EXPECT_EQ(toPart.added, 1);
    EXPECT_EQ(toFile.added, 1);
    // Remembered so the test can show that effect edits cause no story change.
    const int storyChanges = document.storyChanges;

    struct Case
    {
        const char* name;
        std::function<void(Story::Part&)> edit;
    };
    const std::vector<Case> cases = {
        {"volume", [](Story::Part& p) { p.volume = 40; }},
        {"angle", [](Story::Part& p) { p.angle = 90; }},
        {"magic enhance", [](Story::Part& p) { p.magicEnhance = true; }},
        {"white balance", [](Story::Part& p) { p.autoWhiteBalance = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each effect edit drops the part connection and makes it again, once each. After the edit
        // the range still points at the same part.
        const int added = toPart.added, removed = toPart.removed;
        document.editPart(clip, c.edit);
        EXPECT_EQ(toPart.removed, removed + 1);
        EXPECT_EQ(toPart.added, added + 1);
        EXPECT_EQ(toPart.targetsOf(clip->storyRange), std::set<const Story::Part*>{clip});
    }
    // No layout ran, and the file connection was never touched: only the first registration
    // counts.
    EXPECT_EQ(document.storyChanges, storyChanges);
    EXPECT_EQ(toFile.added + toFile.removed, 1);

    // Selecting changes neither the connections nor the layout.
    document.select(clip);
    // Selecting adds nothing to the count, so it stays at the first registration plus one for each
    // edit.
    EXPECT_EQ(toPart.added, 1 + int(cases.size()));
    EXPECT_EQ(storyLength(), 8000);
}

// What a stream engine reads off the story composition: the clips' story
// ranges, whose overlaps get the transitions, and the transitions settings
// connected to the composition, which it maps with.
TEST_F(StoryControllerTest, TheCompositionCarriesTheOverlapsAndTransitionsToMap)
{
    addParts({{"/in/a.mp4", 0}, {"/in/b.mp4", 1}, {"/in/c.mp4", 2}});
    openVideo("a.mp4", 5000);
    openVideo("b.mp4", 5000);
    // c is only 700 long. The 1500 limit gives a 0–5000 and b 3500–8500. c can overlap by at most
    // its length less 10, so it runs 7810–8510 and the story is 8510 long.
    openVideo("c.mp4", 700);
    {
        auto chain = document.edit(story);
        chain->transitionsDescription.hasTransitions = true;
        chain->transitionsDescription.permittedTransitions = {"Circle In", "Smear - Up", "Blur - Out"};
        chain->transitionsDescription.seed = 2024;
        chain->transitionsDescription.maxDuration = 1500;
    }
    ASSERT_TRUE(waitFor([&] { return storyLength() == 5000 + 3500 + 10; }));

    StoryTest::CompositionProbe probe;
    probe.watch(story->storyComposition);
    ASSERT_EQ(probe.descriptions(story->storyComposition).size(), 1u);
    // Exactly one transitions description is connected to the composition, and it is the story's
    // own object.
    const Story::TransitionsDescription* description = *probe.descriptions(story->storyComposition).begin();
    EXPECT_EQ(description, &story->transitionsDescription);

    // Overlaps of the clips (level 2), in microseconds.
    std::vector<std::pair<long long, long long>> clips;
    for (const Composition::Range* r : story->storyComposition->ranges)
        if (r->level == Story::Part::storyboardPart)
            clips.emplace_back(r->from * 1000, r->to * 1000);
    std::sort(clips.begin(), clips.end());
    QMap<long long, long long> overlaps;
    // The clips are sorted by start. Each overlap maps the next clip's start to the previous
    // clip's end.
    for (std::size_t i = 1; i < clips.size(); ++i)
        if (clips[i].first < clips[i - 1].second)
            overlaps.insert(clips[i].first, clips[i - 1].second);
    EXPECT_EQ(overlaps, (QMap<long long, long long>{{3500000, 5000000}, {7810000, 8500000}}));

    const std::vector<Story::Placement::Choice> first = Story::Placement::chooseTransitions(overlaps, description);
    ASSERT_EQ(first.size(), 2u); // the 0.69 s overlap of the short clip too
    for (const Story::Placement::Choice& choice : first)
        EXPECT_EQ(std::count(description->permittedTransitions.begin(), description->permittedTransitions.end(),
                             choice.id),
                  1)
            << choice.id;
    // A new seed reaches the composition's readers as a new connection.
    const int reconnected = probe.added;
    // A new seed replaces the description connection: one more added and one removed.
    document.edit(story)->transitionsDescription.seed = 2025;
    EXPECT_EQ(probe.added, reconnected + 1);
    EXPECT_EQ(probe.removed, 1);
}

// A file that opens again (after it was closed and reopened by the media
// side) leaves the stretches its parts play alone: split halves and trims
// survive, moved onto the new file composition and cut to its length.
TEST_F(StoryControllerTest, PartsKeepTheirCutsWhenTheirFileOpensAgain)
{
    addParts({{"/in/long.mp4", 0}, {"/in/trim.mp4", 1}});
    openVideo("long.mp4", 10000);
    openVideo("trim.mp4", 8000);
    // Without transitions the length is 10000 + 8000 = 18000.
    ASSERT_TRUE(waitFor([&] { return storyLength() == 18000; }));
    document.split(story, 4000);
    ASSERT_EQ(story->parts.size(), 3u);
    const Story::Part* first = story->parts[0];
    const Story::Part* second = story->parts[1];
    const Story::Part* trim = story->parts[2];
    // The split gives halves of 4000 and 6000. trim is cut to 2000–7000, 5000 long.
    document.cut(story, trim, 2000, 7000);
    const Composition::Range* trimRange = trim->fileRange;

    files.close(first->file);
    files.open(first->file, 10000, true, true);
    files.close(trim->file);
    // trim reopens at 6000, so its 2000–7000 cut is clipped to 2000–6000, 4000 long. The story
    // becomes 4000 + 6000 + 4000.
    files.open(trim->file, 6000, true, true);
    ASSERT_TRUE(waitFor([&] { return storyLength() == 4000 + 6000 + 4000; }));
    EXPECT_EQ(span(first->fileRange), std::make_pair(0LL, 4000LL));
    EXPECT_EQ(span(second->fileRange), std::make_pair(4000LL, 10000LL));
    // Both halves' file ranges move onto the reopened file's composition.
    EXPECT_EQ(first->fileRange->parent, first->file->composition);
    EXPECT_EQ(second->fileRange->parent, first->file->composition);
    EXPECT_EQ(trim->fileRange, trimRange);
    EXPECT_EQ(span(trimRange), std::make_pair(2000LL, 6000LL));
    EXPECT_EQ(trim->duration, 4000);
    EXPECT_EQ(trimRange->parent, trim->file->composition);
}

} // namespace
