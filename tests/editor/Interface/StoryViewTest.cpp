// Story::View: following the parts of known stories, one callback per
// changed field, and the story requests.

#include "Support.h"

#include "Story/View.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

namespace ModelTest {
namespace {

// Maps record addresses to short names, so journal lines read "a" or "story" instead of pointers.
typedef std::map<const void*, std::string> Labels;

// Owns the stories and parts of a test and changes them as asked.
class StoryOwner : public Story::View
{
public:
    // Built with follow mask 0, and named "Story::Controller", the agent that owns and changes the
    // fixture's records.
    StoryOwner()
        : Message::Details::Agent("Story::Controller")
        , Story::View(0)
    {
    }

    // Each overload adds through the matching View base, because Story::View is a view of both
    // stories and parts.
    void own(Story::Object* story) { Message::View<Story::Object>::doAdd(story, true); }
    void own(Story::Part* part) { Message::View<Story::Part>::doAdd(part, true); }
    // Same copy, edit, then doChange scheme as Owner::change, once for stories and once for parts.
    void change(const Story::Object* story, std::function<void(Story::Object&)> edit)
    {
        Story::Object next(*story);
        edit(next);
        Message::View<Story::Object>::doChange(story, &next);
    }
    void change(const Story::Part* part, std::function<void(Story::Part&)> edit)
    {
        Story::Part next(*part);
        edit(next);
        Message::View<Story::Part>::doChange(part, &next);
    }
};

// Notes the callbacks of Story::View with labels for the records.
class StoryRecorder : public Story::View
{
public:
    // follow is a bit mask: the mask test shows bit 2 follows the parts list and bit 4 the
    // audioParts list.
    StoryRecorder(int follow, Journal& journal, Labels& labels)
        : Message::Details::Agent("Recorder")
        , Story::View(follow)
        , journal(journal)
        , labels(labels)
    {
    }

    using Story::View::partIsObserved;
    void observe(const Story::Object* story) { storyObserve(story); }
    void forget(const Story::Object* story) { storyForget(story); }
    void own(Story::Part* part) { Message::View<Story::Part>::doAdd(part, true); }
    // Asks the view's own followedParts set, which can differ from partIsObserved when the view
    // owns a part itself.
    bool follows(const Story::Part* part) const { return followedParts.count(part) != 0; }

    // Publishes an add, a split and a cut request in that order at command level.
    void sendRequests(const Story::Object* story, const Story::Part* part, const Types::String* path)
    {
        publish(Story::PartAddRequest(story, 4, 3, path), Message::commandLevel);
        publish(Story::SplitRequest(story, 1500), Message::commandLevel);
        publish(Story::PartCutRequest(story, part, 200, 900), Message::commandLevel);
    }

protected:
    void partAdded(const Story::Part* p) override { note("partAdded " + of(p)); }
    void partRemoved(const Story::Part* p) override { note("partRemoved " + of(p)); }
    // The using declaration keeps the other partChanged overloads of Story::View visible, so
    // overriding this one does not hide them.
    void partChanged(const Story::Part* p, const Story::Part*) override { note("partChanged(p, old) " + of(p)); }
    using Story::View::partChanged;

    void flagsChanged(const Story::Object*, unsigned int flags) override { note("flags " + std::to_string(flags)); }
    void currentCompositionChanged(const Story::Object*, const Composition::Object* c) override
    {
        note("currentComposition " + of(c));
    }
    void transitionsChanged(const Story::Object*) override { note("transitions"); }
    void partsChanged(const Story::Object*) override { note("parts"); }
    void audioPartsChanged(const Story::Object*) override { note("audioParts"); }
    void splitAvailableChanged(const Story::Object*) override { note("splitAvailable"); }
    void currentPartPositionChanged(const Story::Object*, const Story::Part* part, int index) override
    {
        note("currentPartPosition " + of(part) + " " + std::to_string(index));
    }
    void positionInCurrentPartChanged(const Story::Object*, int position) override
    {
        note("positionInCurrentPart " + std::to_string(position));
    }
    void loopAudioChanged(const Story::Object*) override { note("loopAudio"); }

    void partNameChanged(const Story::Part* p, const Types::String* v) override { note(of(p) + " name " + of(v)); }
    void partSelectedChanged(const Story::Part* p, bool v) override { note(of(p) + " selected " + yes(v)); }
    void partFileChanged(const Story::Part* p, const Media::File* v) override { note(of(p) + " file " + of(v)); }
    void partFileRangeChanged(const Story::Part* p, const Composition::Range* v) override
    {
        note(of(p) + " fileRange " + of(v));
    }
    void partStoryRangeChanged(const Story::Part* p, const Composition::Range* v) override
    {
        note(of(p) + " storyRange " + of(v));
    }
    void partPreviewChanged(const Story::Part* p, const Types::Image* v) override { note(of(p) + " preview " + of(v)); }
    void partAngleChanged(const Story::Part* p, int v) override { note(of(p) + " angle " + std::to_string(v)); }
    void partMagicEnhanceChanged(const Story::Part* p, bool v) override { note(of(p) + " magicEnhance " + yes(v)); }
    void partAutoContrastChanged(const Story::Part* p, bool v) override { note(of(p) + " autoContrast " + yes(v)); }
    void partAutoSaturationChanged(const Story::Part* p, bool v) override
    {
        note(of(p) + " autoSaturation " + yes(v));
    }
    void partAutoWhiteBalanceChanged(const Story::Part* p, bool v) override
    {
        note(of(p) + " autoWhiteBalance " + yes(v));
    }
    void partVolumeChanged(const Story::Part* p, int v) override { note(of(p) + " volume " + std::to_string(v)); }

private:
    // Null prints "null", and a pointer with no label prints "?", so a wrong record shows up in
    // the journal.
    std::string of(const void* p) const
    {
        if (!p)
            return "null";
        const auto it = labels.find(p);
        return it == labels.end() ? "?" : it->second;
    }
    static std::string yes(bool v) { return v ? "Y" : "N"; }
    void note(const std::string& what) { journal.push_back(what); }

    Journal& journal;
    Labels& labels;
};

// A story with clips a..d on the storyboard and music m, all owned by the
// story owner.
class StoryViewTest : public ::testing::Test
{
protected:
    // Clips a to d have type 2 and m has type 4, and all of them point at the story. Only a and b
    // are in parts and only m is in audioParts; c and d are owned but not listed. The story is
    // owned last, after all of its parts.
    StoryViewTest()
    {
        labels = {{&a, "a"}, {&b, "b"}, {&c, "c"}, {&d, "d"}, {&m, "m"}, {&story, "story"}};
        for (Story::Part* part : {&a, &b, &c, &d}) {
            part->type = 2;
            part->story = &story;
            owner.own(part);
        }
        m.type = 4;
        m.story = &story;
        owner.own(&m);
        story.parts = {&a, &b};
        story.audioParts = {&m};
        owner.own(&story);
    }

    Journal journal;
    Labels labels;
    StoryOwner owner;
    Story::Part a, b, c, d, m;
    Story::Object story;
};

// Each mask builds a fresh view in its own scope, so no view carries over to the next case.
TEST_F(StoryViewTest, TheFollowMaskChoosesTheListsWhosePartsAreObserved)
{
    struct Case
    {
        int mask;
        Journal added;
    };
    // Mask 6 combines bits 2 and 4 and follows both lists, while mask 0 follows neither and
    // observes no part.
    for (const Case& k : std::vector<Case>{{2, {"partAdded a", "partAdded b"}}, {4, {"partAdded m"}},
             {6, {"partAdded a", "partAdded b", "partAdded m"}}, {0, {}}}) {
        SCOPED_TRACE(k.mask);
        Journal seen;
        {
            StoryRecorder view(k.mask, seen, labels);
            view.observe(&story);
            Journal added;
            for (const std::string& line : seen)
                if (line.rfind("partAdded", 0) == 0)
                    added.push_back(line);
            // Parts come in address order; compare as sets.
            std::sort(added.begin(), added.end());
            EXPECT_EQ(added, k.added);
            EXPECT_EQ(view.partIsObserved(&a), (k.mask & 2) != 0);
            EXPECT_EQ(view.partIsObserved(&m), (k.mask & 4) != 0);
            // Forgetting the story drops every part observed through it and empties the followed
            // set.
            view.forget(&story);
            EXPECT_FALSE(view.partIsObserved(&a) || view.partIsObserved(&b) || view.partIsObserved(&m));
            EXPECT_FALSE(view.follows(&a));
        }
    }
}

// Only the two part lists differ from a default story, so only parts and audioParts are raised,
// even with follow mask 0.
TEST_F(StoryViewTest, AKnownStoryReportsTheFieldsThatDifferFromADefaultStory)
{
    StoryRecorder view(0, journal, labels);
    view.observe(&story);
    EXPECT_EQ(journal, (Journal{"parts", "audioParts"}));
}

// The story already has currentPart b, position 300 and flags 1 before it becomes known. The
// change below sets its fields in a different order from the journal, which shows the view's fixed
// order and the earlier values: composition null, flags 1, and b at index 1 of {a, b}.
TEST_F(StoryViewTest, StoryCallbacksRunInTheirOrderWithTheEarlierValues)
{
    Composition::Object composition;
    labels[&composition] = "composition";
    owner.change(&story, [&](Story::Object& s) {
        s.currentPart = &b;
        s.positionInCurrentPart = 300;
        s.flags = 1;
    });
    StoryRecorder view(0, journal, labels);
    view.observe(&story);
    journal.clear();

    owner.change(&story, [&](Story::Object& s) {
        // 5000000007 does not fit in a 32-bit int; this value becomes the earlier one in the next
        // change.
        s.positionInCurrentPart = 5000000000LL + 7;
        s.currentPart = &a;
        s.loopAudio = true;
        s.splitAvailable = true;
        s.audioParts.clear();
        s.parts.push_back(&c);
        s.flags = 0;
        s.transitionsDescription.seed = 9;
        s.currentComposition = &composition;
    });
    EXPECT_EQ(journal,
        (Journal{"currentComposition null", "transitions", "flags 1", "parts", "audioParts", "splitAvailable",
            "loopAudio", "currentPartPosition b 1", "positionInCurrentPart 300"}));

    // The earlier position is narrowed to int.
    journal.clear();
    owner.change(&story, [](Story::Object& s) { s.positionInCurrentPart = 0; });
    // With a 32-bit two's-complement int, 5000000007 minus 4294967296 gives 705032711 as the
    // reported value.
    EXPECT_EQ(journal, (Journal{"positionInCurrentPart " + std::to_string(int(5000000007LL))}));
}

// The callback reports the earlier part and its index in the earlier lists, for example c at index
// 2 of {a, b, c, d} when the current part moves to d.
TEST_F(StoryViewTest, CurrentPartPositionFollowsThePartAndItsIndex)
{
    owner.change(&story, [&](Story::Object& s) {
        s.parts = {&a, &b, &c, &d};
        s.currentPart = &c;
    });
    StoryRecorder view(0, journal, labels);
    view.observe(&story);
    journal.clear();

    owner.change(&story, [&](Story::Object& s) { s.currentPart = &d; });
    EXPECT_EQ(journal, (Journal{"currentPartPosition c 2"}));

    // The same part moves from index 3 to 2 when a clip before it goes.
    journal.clear();
    // Removing b shifts d from index 3 to 2, so the callback fires after parts even though the
    // current part is still d, and it reports the earlier index 3.
    owner.change(&story, [&](Story::Object& s) { s.parts = {&a, &c, &d}; });
    EXPECT_EQ(journal, (Journal{"parts", "currentPartPosition d 3"}));

    // A music part counts in the music list.
    journal.clear();
    owner.change(&story, [&](Story::Object& s) { s.currentPart = &m; });
    EXPECT_EQ(journal, (Journal{"currentPartPosition d 2"}));
    journal.clear();
    // m is at index 0 of audioParts, so the earlier position reads m 0 when the current part is
    // cleared.
    owner.change(&story, [&](Story::Object& s) { s.currentPart = nullptr; });
    EXPECT_EQ(journal, (Journal{"currentPartPosition m 0"}));
}

// With both lists followed, swapping a and b keeps the same set of parts, so only parts is raised
// and no part is added or removed.
TEST_F(StoryViewTest, ReorderingFiresPartsChangedWithoutFollowing)
{
    StoryRecorder view(6, journal, labels);
    view.observe(&story);
    journal.clear();
    owner.change(&story, [&](Story::Object& s) { s.parts = {&b, &a}; });
    EXPECT_EQ(journal, (Journal{"parts"}));
}

// a's selected and volume differ from a default part, so they matter once a leaves the list.
TEST_F(StoryViewTest, AClipThatLeavesIsForgottenWithItsOwnValuesAsTheOldOnes)
{
    owner.change(&a, [](Story::Part& p) {
        p.selected = true;
        p.volume = 40;
    });
    StoryRecorder view(2, journal, labels);
    view.observe(&story);
    journal.clear();

    owner.change(&story, [&](Story::Object& s) { s.parts = {&b}; });
    // On leaving, a's differing fields are reported with its own values as the old ones, then
    // partRemoved, then the list callback.
    EXPECT_EQ(journal, (Journal{"a selected Y", "a volume 40", "partRemoved a", "parts"}));
    EXPECT_FALSE(view.partIsObserved(&a));
    EXPECT_FALSE(view.follows(&a));

    // Forgotten: later changes of the clip do not reach the view.
    journal.clear();
    owner.change(&a, [](Story::Part& p) { p.volume = 10; });
    EXPECT_TRUE(journal.empty());
}

// c is given a non-default angle before it enters the list.
TEST_F(StoryViewTest, AClipThatEntersIsObservedWithItsFieldsAgainstADefaultPart)
{
    owner.change(&c, [](Story::Part& p) { p.angle = 90; });
    StoryRecorder view(2, journal, labels);
    view.observe(&story);
    journal.clear();
    owner.change(&story, [&](Story::Object& s) { s.parts.push_back(&c); });
    // On entering, partAdded comes first, then each differing field with the default value as the
    // earlier one (angle 0), then parts.
    EXPECT_EQ(journal, (Journal{"partAdded c", "c angle 0", "parts"}));
    EXPECT_TRUE(view.follows(&c));
}

// Every part field with its own callback is changed at once, listed in reverse of the expected
// order, so the journal shows the view's own order.
TEST_F(StoryViewTest, PartCallbacksRunInTheirOrderWithTheEarlierValues)
{
    Types::String name("clip");
    Media::File file;
    Composition::Range fileRange;
    Composition::Range storyRange;
    labels[&name] = "name";
    labels[&file] = "file";
    labels[&fileRange] = "fileRange";
    labels[&storyRange] = "storyRange";
    StoryRecorder view(2, journal, labels);
    view.observe(&story);
    journal.clear();

    owner.change(&a, [&](Story::Part& p) {
        p.volume = 20;
        p.autoWhiteBalance = true;
        p.autoSaturation = true;
        p.autoContrast = true;
        p.magicEnhance = true;
        p.angle = 270;
        // Only the address serves here, as a distinct non-null pointer that the recorder labels;
        // the object is never read as an image.
        p.preview = reinterpret_cast<const Types::Image*>(&storyRange);
        p.storyRange = &storyRange;
        p.fileRange = &fileRange;
        p.file = &file;
        p.selected = true;
        p.name = &name;
        // No callback of their own.
        p.duration = 9;
        p.from = 1;
        p.to = 2;
        p.isVisible = false;
        p.type = 4;
    });
    // The two-argument partChanged runs before the per-field hooks. Each hook gets the default
    // earlier value, for example volume 100.
    EXPECT_EQ(journal,
        (Journal{"partChanged(p, old) a", "a name null", "a selected N", "a file null", "a fileRange null",
            "a storyRange null", "a preview null", "a angle 0", "a magicEnhance N", "a autoContrast N",
            "a autoSaturation N", "a autoWhiteBalance N", "a volume 100"}));

    // A change of only "from" reaches the two-argument hooks alone.
    journal.clear();
    owner.change(&a, [](Story::Part& p) { p.from = 500; });
    EXPECT_EQ(journal, (Journal{"partChanged(p, old) a"}));
}

// The view owns this part, so removing it from the list drops it from the followed set without a
// partRemoved, and it stays observed.
TEST_F(StoryViewTest, AnOwnedPartThatLeavesStaysKnown)
{
    Story::Part own;
    own.type = 2;
    labels[&own] = "own";
    StoryRecorder view(2, journal, labels);
    view.own(&own);
    view.observe(&story);
    owner.change(&story, [&](Story::Object& s) { s.parts.push_back(&own); });
    EXPECT_TRUE(view.follows(&own));
    journal.clear();
    owner.change(&story, [&](Story::Object& s) { s.parts.pop_back(); });
    EXPECT_EQ(journal, (Journal{"parts"}));
    EXPECT_TRUE(view.partIsObserved(&own));
    EXPECT_FALSE(view.follows(&own));
}

TEST_F(StoryViewTest, NullsInTheListsAndPartsAlreadyGoneAreSkipped)
{
    StoryRecorder view(2, journal, labels);
    view.observe(&story);
    journal.clear();
    // A null entry in the list changes parts but is never added as a part.
    owner.change(&story, [&](Story::Object& s) { s.parts.push_back(nullptr); });
    EXPECT_EQ(journal, (Journal{"parts"}));

    // A clip the view has already dropped (its removal came first) leaves
    // the list without any part callback.
    view.partForget(&a);
    journal.clear();
    owner.change(&story, [&](Story::Object& s) { s.parts = {&b}; });
    EXPECT_EQ(journal, (Journal{"parts"}));
    EXPECT_FALSE(view.follows(&a));
}

// Hears the story requests about every story.
class RequestListener : public Message::Subscriber<Story::PartAddRequest, Story::SplitRequest, Story::PartCutRequest>
{
public:
    // Named "Story::Controller", and it subscribes with a null story so it hears requests about
    // any story.
    explicit RequestListener(Journal& journal)
        : Message::Details::Agent("Story::Controller")
        , journal(journal)
    {
        Message::Details::Subscriber<Story::Object>::subscribe(nullptr);
    }

    void notify(const Story::PartAddRequest& r) override
    {
        // Reads path without a null check, so an add request must carry a path.
        journal.push_back("add " + std::to_string(r.type) + " at " + std::to_string(r.index) + " "
            + r.path->toStdString());
    }
    void notify(const Story::SplitRequest& r) override { journal.push_back("split at " + std::to_string(r.position)); }
    void notify(const Story::PartCutRequest& r) override
    {
        // " story" is appended only when the request names a story object.
        journal.push_back("cut " + std::to_string(r.from) + ".." + std::to_string(r.to) + (r.object ? " story" : ""));
    }

private:
    Journal& journal;
};

// All three requests reach the listener in publish order with their arguments, and each is logged
// under the sending view's agent name "Recorder".
TEST_F(StoryViewTest, TheStoryRequestsAreLoggedAndDelivered)
{
    LogCapture log;
    Journal requests;
    RequestListener listener(requests);
    StoryRecorder view(0, journal, labels);
    const Types::String path("/tmp/song.mp3");
    view.sendRequests(&story, &m, &path);
    EXPECT_EQ(requests, (Journal{"add 4 at 3 /tmp/song.mp3", "split at 1500", "cut 200..900 story"}));
    EXPECT_EQ(log.heads(), (Journal{"Recorder: message", "Recorder: message", "Recorder: message"}));
}

} // namespace
} // namespace ModelTest
