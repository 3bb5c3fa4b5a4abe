/*
 * Tests how the edit panel follows the story and its selection: which buttons it enables, how
 * magic enhance toggles, and what rotate, delete, split and settings send. The fixture builds a
 * story of five clips named "0" to "4" through the controller. Tests mark clips selected on the
 * model and then hand the story to the panel with show(). They read the outcome back from the
 * controller's journal and storyChanges, or from the form's buttons. The clip names are what
 * appear in entries such as "Change<Part> 1 selected" and in the deleted story's list.
 */
#include "ViewHarness.h"

#include "application/panels/EditPanel.h"
#include "application/panels/EditPanelForm.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Selects as the storyboard does, through the shared selection.
class Selector : public PartSelectionBase
{
public:
    // Agent is not a direct base of Selector, so it is a virtual base, and the most-derived class
    // has to construct it; the string is the agent's name.
    Selector()
        : Message::Details::Agent("Selector")
    {
    }
};

class EditPanelTest : public ViewHarness::ViewTest
{
protected:
    EditPanelTest()
    {
        story = controller.makeStory();
        // The clip names match the story position, so later expectations can name clips by index.
        for (int i = 0; i < 5; ++i)
            clips.push_back(controller.addPart(story, QString::number(i)));
    }

    // Sets the flag on the model with one change per clip, without the shared selection, so the
    // panel sees the clips as already selected when show() runs.
    void select(std::initializer_list<int> indexes)
    {
        for (int i : indexes)
            controller.changePart(clips[i], [](Story::Part& p) { p.selected = true; });
    }

    // The panel reacts only after setStory. Tests that select first and show afterwards therefore
    // check that the panel reads the state it finds.
    void show()
    {
        panel.setStory(story);
    }

    // rfind with position 0 is a prefix test, so only entries that begin with "Change<Part>" are
    // kept, in journal order.
    std::vector<std::string> partChanges() const
    {
        std::vector<std::string> out;
        for (const std::string& entry : controller.journal)
            if (entry.rfind("Change<Part>", 0) == 0)
                out.push_back(entry);
        return out;
    }

    Ui_EditPanel* ui() const { return panel.form(); }
    std::vector<QToolButton*> selectionButtons() const
    {
        return {ui()->rotateButton, ui()->deleteButton, ui()->magicEnhanceButton, ui()->settingsButton};
    }
    // In these tests 0 means no selected clip has an enhancement, 1 means only some have, and 2
    // means every selected clip has one.
    int activated() const { return ui()->magicEnhanceButton->property("activatedState").toInt(); }

    const Story::Object* story = nullptr;
    std::vector<const Story::Part*> clips;
    EditPanel panel;
};

// Before show() nothing is enabled. After it, split follows the story's splitAvailable, and the
// selection buttons follow the shared selection made through a Selector.
TEST_F(EditPanelTest, ButtonsFollowTheSelectionAndSplitFollowsTheStory)
{
    for (QToolButton* b : selectionButtons())
        EXPECT_FALSE(b->isEnabled());
    EXPECT_FALSE(ui()->splitButton->isEnabled());
    EXPECT_EQ(activated(), 0);

    show();
    for (QToolButton* b : selectionButtons())
        EXPECT_FALSE(b->isEnabled());
    controller.changeStory(story, [](Story::Object& s) { s.splitAvailable = true; });
    EXPECT_TRUE(ui()->splitButton->isEnabled());

    Selector storyboard;
    storyboard.select(clips[1]);
    for (QToolButton* b : selectionButtons())
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    storyboard.select(clips[2]);
    storyboard.select(clips[3]);
    for (QToolButton* b : selectionButtons())
        EXPECT_TRUE(b->isEnabled());
    {
        // The change stays open while chain lives in this block. The buttons are checked only
        // after the block ends, once the clips are removed from the selection group.
        auto chain = storyboard.change();
        for (int i : {1, 2, 3})
            chain->connections[clips[i]].erase(chain.group);
    }
    for (QToolButton* b : selectionButtons())
        EXPECT_FALSE(b->isEnabled());
}

// A music part in audioParts counts for nothing, even when it is marked selected.
TEST_F(EditPanelTest, SelectedMusicAloneEnablesNothing)
{
    const Story::Part* music = controller.makePart(story, "song", 30000, Story::Part::musicPart);
    controller.changeStory(story, [music](Story::Object& s) { s.audioParts.push_back(music); });
    controller.changePart(music, [](Story::Part& p) { p.selected = true; });
    show();
    for (QToolButton* b : selectionButtons())
        EXPECT_FALSE(b->isEnabled());
}

// Clip 1 alone has autoContrast, which gives the mixed state 1. The first click clears every
// enhancement flag on the selected clips, giving 0. The second click sets only magicEnhance,
// giving 2, and leaves clip 3 alone.
TEST_F(EditPanelTest, MagicEnhanceTogglesAMixedSelection)
{
    select({0, 1, 2});
    controller.changePart(clips[1], [](Story::Part& p) { p.autoContrast = true; });
    show();
    EXPECT_EQ(activated(), 1);

    ui()->magicEnhanceButton->click();
    for (int i : {0, 1, 2}) {
        EXPECT_FALSE(clips[i]->magicEnhance || clips[i]->autoContrast || clips[i]->autoSaturation
            || clips[i]->autoWhiteBalance);
    }
    EXPECT_EQ(activated(), 0);

    ui()->magicEnhanceButton->click();
    for (int i : {0, 1, 2}) {
        EXPECT_TRUE(clips[i]->magicEnhance);
        EXPECT_FALSE(clips[i]->autoContrast);
    }
    EXPECT_FALSE(clips[3]->magicEnhance);
    EXPECT_EQ(activated(), 2);
}

// Clips are selected as 3 then 1, but the requests come out as 1 then 3. Clip 3 goes from 270 to
// 0, so the angle wraps at 360; clip 1 goes from 0 to 90.
TEST_F(EditPanelTest, RotateSendsOneRequestPerSelectedClipInStoryOrder)
{
    controller.changePart(clips[3], [](Story::Part& p) { p.angle = 270; });
    select({3, 1});
    show();
    controller.journal.clear();
    ui()->rotateButton->click();
    EXPECT_EQ(partChanges(), (std::vector<std::string>{"Change<Part> 1 selected", "Change<Part> 3 selected"}));
    EXPECT_EQ(clips[3]->angle, 0);
    EXPECT_EQ(clips[1]->angle, 90);
    EXPECT_EQ(clips[0]->angle, 0);
}

// Deleting clips 1 and 3 is one story change that lists the remaining names 0, 2 and 4.
TEST_F(EditPanelTest, DeleteSendsOneStoryChangeWithoutTheSelectedClips)
{
    select({1, 3});
    show();
    controller.storyChanges.clear();
    ui()->deleteButton->click();
    ASSERT_EQ(controller.storyChanges.size(), 1u);
    EXPECT_EQ(controller.storyChanges[0], (QStringList{"0", "2", "4"}));
}

// Both compositions share one marker at 1234. With the story composition current, the split is at
// 1234. With the selected clip's own file composition current, the clip's story start of 10000 is
// added, giving 11234. With that clip deselected, no SplitRequest is journalled.
TEST_F(EditPanelTest, SplitPositionIsOnTheStoryTimeline)
{
    // The player shows the story: the marker position as it is.
    Composition::Marker* marker = controller.keep(new Composition::Marker());
    marker->position = 1234;
    Composition::Object* storyComposition = controller.keep(new Composition::Object());
    storyComposition->marker = marker;
    Composition::Object* fileComposition = controller.keep(new Composition::Object());
    fileComposition->marker = marker;
    Media::File* file = controller.keep(new Media::File());
    file->composition = fileComposition;
    Composition::Range* storyRange = controller.keep(new Composition::Range());
    storyRange->from = 10000;
    controller.changePart(clips[2], [&](Story::Part& p) {
        p.file = file;
        p.storyRange = storyRange;
        p.selected = true;
    });
    controller.changeStory(story, [&](Story::Object& s) {
        s.storyComposition = storyComposition;
        s.currentComposition = storyComposition;
    });
    show();
    controller.journal.clear();
    panel.splitCurrent();
    // One clip's own file: its start on the story is added.
    controller.changeStory(story, [&](Story::Object& s) { s.currentComposition = fileComposition; });
    panel.splitCurrent();
    // A file no selected clip shows: no place on the story.
    controller.changePart(clips[2], [](Story::Part& p) { p.selected = false; });
    panel.splitCurrent();
    std::vector<std::string> splits;
    for (const std::string& entry : controller.journal)
        if (entry.rfind("SplitRequest", 0) == 0)
            splits.push_back(entry);
    EXPECT_EQ(splits, (std::vector<std::string>{"SplitRequest 1234", "SplitRequest 11234"}));
}

// The settings button only emits settingsRequested. A flag change on selected clip 0 moves the
// state to 2, while a change on unselected clip 4 leaves it at 2.
TEST_F(EditPanelTest, OnlySelectedClipChangesReevaluateAndSettingsIsSignalled)
{
    select({0});
    show();
    QSignalSpy settings(&panel, SIGNAL(settingsRequested()));
    ui()->settingsButton->click();
    EXPECT_EQ(settings.count(), 1);
    controller.changePart(clips[0], [](Story::Part& p) { p.autoSaturation = true; });
    EXPECT_EQ(activated(), 2);
    controller.changePart(clips[4], [](Story::Part& p) { p.magicEnhance = true; });
    EXPECT_EQ(activated(), 2);
}

} // namespace
