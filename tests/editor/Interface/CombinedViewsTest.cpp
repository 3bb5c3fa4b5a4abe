// Components hold the views of several record types as one agent.

#include "Support.h"

#include "Composition/View.h"
#include "Media/View.h"
#include "Story/View.h"
#include "Stream/View.h"
#include "Task/View.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ModelTest {
namespace {

// Shaped like a controller: stories, files, compositions, tasks and streams.
class Controller : public Story::View,
                   public Media::View<Media::File>,
                   public Composition::View,
                   public Task::View,
                   public Stream::VideoView
{
public:
    // Agent is a virtual base shared by all five views, so only this class names it. The log then
    // shows one created and one destroyed line under that name.
    explicit Controller(Journal& journal)
        : Message::Details::Agent("Story::Controller")
        , Story::View(6)
        , journal(journal)
    {
    }

    // Each own call is qualified with the Message::View base for its record type, and true is
    // passed as doAdd's second argument.
    void own(Story::Object* story) { Message::View<Story::Object>::doAdd(story, true); }
    void own(Story::Part* part) { Message::View<Story::Part>::doAdd(part, true); }
    void observe(const Media::File* file) { fileObserve(file); }
    void observe(const Composition::Object* composition) { compositionObserve(composition); }
    void observe(const Task::Object* task) { taskObserve(task); }

protected:
    void partsChanged(const Story::Object*) override { journal.push_back("parts"); }
    void fileOpened(const Media::File*) override { journal.push_back("fileOpened"); }
    void rangeChanged(const Composition::Object*) override { journal.push_back("rangeChanged"); }
    void isFinished(const Task::Object*) override { journal.push_back("isFinished"); }
    // Shared names of the no-argument hooks reach one final overrider.
    void added() override { journal.push_back("added()"); }

private:
    Journal& journal;
};

TEST(CombinedViews, OneAgentWithEveryPartWorking)
{
    LogCapture log;
    log.verbosity(2);
    Journal journal;
    {
        Controller controller(journal);
        Story::Part part;
        part.type = 2;
        Story::Object story;
        controller.own(&part);
        story.parts.push_back(&part);
        controller.own(&story);

        Media::File file;
        file.isOpened = true;
        controller.observe(&file);

        Composition::Range range;
        Composition::Object composition;
        composition.range = &range;
        controller.observe(&composition);

        Task::Object task;
        task.isFinished = true;
        controller.observe(&task);
    }
    // Each of the five adds gives one added(). The part adds nothing more, while the story, file,
    // composition and task each follow with the hook matching the field set on them.
    EXPECT_EQ(journal,
        (Journal{"added()", "added()", "parts", "added()", "fileOpened", "added()", "rangeChanged", "added()",
            "isFinished"}));
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.front(), "Story::Controller: created");
    EXPECT_EQ(log.lines.back(), "Story::Controller: destroyed");
    // Exactly one created line appears, because the five views share a single agent.
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "Story::Controller: created"), 1);
}

} // namespace
} // namespace ModelTest
