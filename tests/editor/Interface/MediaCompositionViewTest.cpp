// Media::View<Media::File> and Composition::View.

#include "Support.h"

#include "Composition/View.h"
#include "Media/View.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace ModelTest {
namespace {

// Owns media files and records of compositions, takes every file add.
class Owner : public Media::View<Media::File>,
              public Composition::CompositionView,
              public Composition::MarkerView,
              public Composition::RangeView
{
public:
    Owner()
        : Message::Details::Agent("Owner")
    {
        // Subscribing as the owner adder sends file add requests from other views to addRequested
        // below.
        Message::View<Media::File>::subscribeOwnerAdder();
    }
    // Deletes only the files that arrived through addRequested; records passed to own belong to
    // the test.
    ~Owner()
    {
        for (Media::File* file : taken)
            delete file;
    }

    // The base is named explicitly to pick which of the inherited views (files, compositions,
    // markers, ranges) handles the record.
    template <class T>
    void own(T* record)
    {
        Message::View<T>::doAdd(record, true);
    }
    // Only a copy is edited; the old and the new record go to doChange together.
    template <class T>
    void change(const T* record, std::function<void(T&)> edit)
    {
        T next(*record);
        edit(next);
        Message::View<T>::doChange(record, &next);
    }

    template <class T>
    void remove(const T* record)
    {
        Message::View<T>::doRemove(record);
    }

    std::vector<Media::File*> taken;

protected:
    // Keeps the new file for deletion, then lets the base handle the request. After that the owner
    // reports the file as owned, as FileAddHandsANewFileToTheOwner checks.
    void addRequested(Media::File* file) override
    {
        taken.push_back(file);
        Message::View<Media::File>::addRequested(file);
    }
};

// Writes one journal entry for each file hook it overrides, so tests can compare which
// notifications came and in what order.
class FileRecorder : public Media::View<Media::File>
{
public:
    explicit FileRecorder(Journal& journal)
        : Message::Details::Agent("Recorder")
        , journal(journal)
    {
    }
    void observe(const Media::File* file) { fileObserve(file); }
    void forget(const Media::File* file) { fileForget(file); }
    using Media::Details::FileViewBase::fileAdd;

protected:
    void fileOpened(const Media::File*) override
    {
        journal.push_back("opened");
        // Calling the base with nullptr is what yields the "opened()" entry that follows "opened"
        // in the tests, because the base chain reaches the no-argument hook.
        Media::View<Media::File>::fileOpened(nullptr);
    }
    void fileOpened() override { journal.push_back("opened()"); }
    void fileClosed(const Media::File*) override { journal.push_back("closed"); }
    void fileFailed(const Media::File*) override { journal.push_back("failed"); }

private:
    Journal& journal;
};

TEST(MediaView, FileTransitions)
{
    Journal journal;
    Owner owner;
    FileRecorder view(journal);
    Media::File file;
    file.isOpening = true;
    owner.own(&file);
    // The file is only opening when observed, so observing reports nothing.
    view.observe(&file);
    EXPECT_TRUE(journal.empty());

    struct Step
    {
        const char* name;
        std::function<void(Media::File&)> edit;
        Journal expected;
    };
    // Steps run in order on the same owned file, so each starts from the state the previous one
    // left; the size change after failing still sees a failed file. Only changes of the open state
    // raise hooks, and going from opened to failed reports closed before failed.
    const std::vector<Step> steps{
        {"opening to opened",
            [](auto& f) {
                f.isOpening = false;
                f.isOpened = true;
            },
            {"opened", "opened()"}},
        {"size only", [](auto& f) { f.size = 10; }, {}},
        {"opened to failed",
            [](auto& f) {
                f.isOpened = false;
                f.isFailed = true;
            },
            {"closed", "failed"}},
        {"failed again", [](auto& f) { f.size = 11; }, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        journal.clear();
        owner.change<Media::File>(&file, step.edit);
        EXPECT_EQ(journal, step.expected);
    }

    // A failed file that goes raises nothing: isFailed only turns off.
    journal.clear();
    view.forget(&file);
    EXPECT_TRUE(journal.empty());
}

// A file that is already opened when observed raises both open hooks at once, and forgetting it
// raises closed.
TEST(MediaView, FilesKnownOpenedOpenAndFilesGoingOpenedClose)
{
    Journal journal;
    Owner owner;
    FileRecorder view(journal);
    Media::File file;
    file.isOpened = true;
    owner.own(&file);
    view.observe(&file);
    EXPECT_EQ(journal, (Journal{"opened", "opened()"}));
    journal.clear();
    view.forget(&file);
    EXPECT_EQ(journal, (Journal{"closed"}));
}

TEST(MediaView, FileAddHandsANewFileToTheOwner)
{
    Journal journal;
    Owner owner;
    FileRecorder view(journal);
    const Types::String path("/tmp/clip.mp4");
    {
        // The chain hands the add to the owner only when it is destroyed at the end of this block,
        // after its fields are set; until then the owner has taken nothing.
        auto chain = view.fileAdd(nullptr);
        chain->path = &path;
        chain->isOpening = true;
        EXPECT_TRUE(owner.taken.empty());
    }
    ASSERT_EQ(owner.taken.size(), 1u);
    const Media::File* added = owner.taken.front();
    EXPECT_EQ(added->path, &path);
    EXPECT_TRUE(added->isOpening);
    // The owner owns the new file, while the view that asked for it only observes it.
    EXPECT_TRUE(owner.fileIsOwned(added));
    EXPECT_TRUE(view.fileIsObserved(added));
    EXPECT_FALSE(view.fileIsOwned(added));
    // The view forgets the file before the owner removes it; the Owner destructor deletes it
    // afterwards.
    view.forget(added);
    owner.remove(added);
}

// Notes what Composition::View reports.
class CompositionRecorder : public Composition::View
{
public:
    explicit CompositionRecorder(Journal& journal)
        : Message::Details::Agent("Recorder")
        , journal(journal)
    {
    }
    void observe(const Composition::Object* c) { compositionObserve(c); }
    void forget(const Composition::Object* c) { compositionForget(c); }
    template <class T>
    void own(T* record)
    {
        Message::View<T>::doAdd(record, true);
    }
    bool knowsMarker(const Composition::Marker* m) const { return markerIsObserved(m); }
    bool knowsRange(const Composition::Range* r) const { return rangeIsObserved(r); }
    // Looks the marker up in the view's marker-to-composition map and returns nullptr for a marker
    // that is not in it.
    const Composition::Object* compositionOf(const Composition::Marker* m) const
    {
        const auto it = markerCompositions.find(m);
        return it == markerCompositions.end() ? nullptr : it->second;
    }

protected:
    void markerChanged(const Composition::Object*) override { journal.push_back("markerChanged(c)"); }
    void rangeChanged(const Composition::Object*) override { journal.push_back("rangeChanged(c)"); }
    void videoChanged(const Composition::Object*) override { journal.push_back("videoChanged(c)"); }
    void markerAdded(const Composition::Marker*) override { journal.push_back("markerAdded"); }
    void markerRemoved(const Composition::Marker*) override { journal.push_back("markerRemoved"); }
    void rangeAdded(const Composition::Range*) override { journal.push_back("rangeAdded"); }

private:
    Journal& journal;
};

// Builds one composition: m1, m2 and m3 are in its marker set, and current is the current marker
// but outside that set. Of the ranges r1 and r2, r1 is both current and in the set. The children
// are owned before the composition that points at them.
class CompositionViewTest : public ::testing::Test
{
protected:
    CompositionViewTest()
    {
        for (Composition::Marker* m : {&m1, &m2, &m3, &current}) {
            m->parent = &composition;
            owner.own(m);
        }
        for (Composition::Range* r : {&r1, &r2}) {
            r->parent = &composition;
            owner.own(r);
        }
        composition.markers = {&m1, &m2, &m3};
        composition.marker = &current;
        composition.ranges = {&r1, &r2};
        composition.range = &r1;
        owner.own(&composition);
    }

    Journal journal;
    Owner owner;
    Composition::Marker m1, m2, m3, current;
    Composition::Range r1, r2;
    Composition::Object composition;
};

// Observing reports the current marker and range first, then adds the three markers of the set.
// current is reported but not observed, because it is not in the set. Forgetting reverses this
// with three removals.
TEST_F(CompositionViewTest, ObservingAndForgettingFollowTheChildren)
{
    CompositionRecorder view(journal);
    view.observe(&composition);
    ASSERT_GE(journal.size(), 2u);
    EXPECT_EQ(journal[0], "markerChanged(c)");
    EXPECT_EQ(journal[1], "rangeChanged(c)");
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "markerChanged(c)"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "markerAdded"), 3);
    EXPECT_TRUE(view.knowsMarker(&m1) && view.knowsMarker(&m2) && view.knowsMarker(&m3));
    EXPECT_FALSE(view.knowsMarker(&current));
    EXPECT_EQ(view.compositionOf(&m2), &composition);

    journal.clear();
    view.forget(&composition);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "markerChanged(c)"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "markerRemoved"), 3);
    EXPECT_FALSE(view.knowsMarker(&m1) || view.knowsMarker(&m2) || view.knowsMarker(&m3));
    EXPECT_EQ(view.compositionOf(&m2), nullptr);
}

TEST_F(CompositionViewTest, ACurrentChildInTheSetIsReportedAgainWhenItBecomesKnown)
{
    // Step 1 reports the new current range, and observing it (it is in
    // "ranges") reports it once more.
    CompositionRecorder view(journal);
    view.observe(&composition);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "rangeChanged(c)"), 2);
}

TEST_F(CompositionViewTest, OnlyTheCurrentMarkerMovingIsReported)
{
    // Putting current into the set makes it observed, so its moves are heard.
    composition.markers.insert(&current);
    CompositionRecorder view(journal);
    view.observe(&composition);
    journal.clear();

    // Only the current marker's move counts as a composition change; moving m2, which is observed
    // but not current, reports nothing.
    owner.change<Composition::Marker>(&current, [](auto& m) { m.position = 40; });
    EXPECT_EQ(journal, (Journal{"markerChanged(c)"}));

    journal.clear();
    owner.change<Composition::Marker>(&m2, [](auto& m) { m.position = 40; });
    EXPECT_TRUE(journal.empty());
}

TEST_F(CompositionViewTest, ReplacingTheRangeByOneInTheSetObservesNothing)
{
    CompositionRecorder view(journal);
    view.observe(&composition);
    journal.clear();
    // r2 is already observed as a member of the set, so only the change of current range is
    // reported and no rangeAdded follows.
    owner.change<Composition::Object>(&composition, [&](auto& c) { c.range = &r2; });
    EXPECT_EQ(journal, (Journal{"rangeChanged(c)"}));
}

// A marker this view owns stays known after it leaves the set: it loses its composition link and
// raises no removal. A marker the view does not own is forgotten instead.
TEST_F(CompositionViewTest, AnOwnedChildThatLeavesStaysKnown)
{
    CompositionRecorder view(journal);
    Composition::Marker mine;
    view.own(&mine);
    view.observe(&composition);
    owner.change<Composition::Object>(&composition, [&](auto& c) { c.markers.insert(&mine); });
    EXPECT_EQ(view.compositionOf(&mine), &composition);
    journal.clear();
    owner.change<Composition::Object>(&composition, [&](auto& c) { c.markers.erase(&mine); });
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(view.knowsMarker(&mine));
    EXPECT_EQ(view.compositionOf(&mine), nullptr);

    // A marker that left is forgotten: its moves are not heard.
    owner.change<Composition::Object>(&composition, [&](auto& c) { c.markers.erase(&m1); });
    EXPECT_FALSE(view.knowsMarker(&m1));
}

TEST_F(CompositionViewTest, FormatsOfTheCompositionAreFollowedToo)
{
    Media::Video video;
    CompositionRecorder view(journal);
    view.observe(&composition);
    journal.clear();
    owner.change<Composition::Object>(&composition, [&](auto& c) {
        c.videos.insert(&video);
        c.video = &video;
    });
    // The two edits, one to the set of videos and one to the current video, are expected to give
    // two reports.
    EXPECT_EQ(journal, (Journal{"videoChanged(c)", "videoChanged(c)"}));
    view.forget(&composition);
}

// Counts the no-argument marker hook, which both Composition::View and the
// marker view base's own chain reach.
class MarkerCounter : public Composition::View
{
public:
    // Counts only calls of the no-argument markerChanged hook.
    MarkerCounter()
        : Message::Details::Agent("Counter")
    {
    }
    void observe(const Composition::Object* c) { compositionObserve(c); }
    int calls = 0;

protected:
    void markerChanged() override { ++calls; }
};

TEST_F(CompositionViewTest, TheNoArgumentHookIsReachedFromBothPaths)
{
    composition.markers.insert(&current);
    MarkerCounter view;
    view.observe(&composition);
    view.calls = 0;
    owner.change<Composition::Marker>(&current, [](auto& m) { m.position = 40; });
    // The marker part's two-argument chain, then the composition split.
    EXPECT_EQ(view.calls, 2);
    view.calls = 0;
    owner.change<Composition::Marker>(&m1, [](auto& m) { m.position = 40; });
    // A marker that is not current still passes once through the marker part's chain, even though
    // the composition reports nothing for it.
    EXPECT_EQ(view.calls, 1);
}

} // namespace
} // namespace ModelTest
