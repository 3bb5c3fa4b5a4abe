// Action availability: which conditioned controls are on, from the story,
// its document state, the composition shown and its play marker.

#include "DialogsSupport.h"
#include "SettingsFixture.h"

#include "application/Actions/ControlAvailabilityController.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include <map>
#include <memory>

namespace {

using DialogsTest::FakeOwner;

// Each test starts from a story with one storyboard part (clip) and one music part, and a
// composition whose range runs 1000 to 6000 with a single marker. All of these are registered with
// a FakeOwner. A menu bar and a tool button whose controls carry "condition" properties are parsed
// by a fresh controller.
class AvailabilityTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        owner.reset(new FakeOwner);
        clip.type = Story::Part::storyboardPart;
        music.type = Story::Part::musicPart;
        clip.story = &story;
        music.story = &story;
        // The clip goes into parts and the music into audioParts; the "music selected" step shows
        // that selecting an audio part never turns "selection" on.
        story.parts.push_back(&clip);
        story.audioParts.push_back(&music);
        owner->ownStory(&story);
        owner->own(&clip);
        owner->own(&music);
        // These bounds set the numbers the marker steps are traced against: 2500 turns canBackward
        // on, and 5000 turns canForward off.
        range.from = 1000;
        range.to = 6000;
        range.parent = &composition;
        marker.parent = &composition;
        composition.range = &range;
        composition.markers.insert(&marker);
        owner->own(&composition);
        owner->own(&range);
        owner->own(&marker);

        menuBar.reset(new QMenuBar);
        QMenu* edit = menuBar->addMenu("Edit");
        QMenu* play = menuBar->addMenu("Play");
        // canForward and canBackward sit in a submenu two levels down, so parse has to reach
        // nested menus to register them.
        QMenu* deeper = play->addMenu("Go");
        // "unknown" names no condition the controller knows; every expected text keeps it at 0.
        for (const char* name : {"composition", "selection", "undo", "redo", "paste", "split", "editable", "unknown"})
            control(edit, name);
        control(deeper, "canForward");
        control(deeper, "canBackward");
        // Neither the action without a condition property nor the one with an empty condition is
        // touched by the controller; both stay enabled throughout.
        QAction* plain = edit->addAction("plain");
        plain->setEnabled(true);
        plainAction = plain;
        QAction* empty = edit->addAction("empty condition");
        empty->setProperty("condition", QString());
        emptyAction = empty;

        // With conditionAction "hide" the button follows its condition through visibility rather
        // than enabled. It is shown first so that a hidden button can only come from the
        // controller.
        button.reset(new QToolButton);
        button->setProperty("condition", "composition");
        button->setProperty("conditionAction", "hide");
        button->show();

        // Parsing both the menu bar and the button puts two controls under "composition", which
        // the first test counts.
        controller.reset(new Action::ControlAvailabilityController(nullptr));
        controller->parse(menuBar.get());
        controller->parse(button.get());
    }
    void TearDown() override
    {
        // The controller goes first, before the controls it parsed and before the owner that holds
        // the story state it asked for.
        controller.reset();
        button.reset();
        menuBar.reset();
        owner.reset();
        SettingsFixture::TearDown();
    }

    // The name serves as the action's text, its condition and its key in actions, which states()
    // reads.
    void control(QMenu* menu, const char* condition)
    {
        QAction* action = menu->addAction(condition);
        action->setProperty("condition", condition);
        actions[condition] = action;
    }
    // The on/off state of each named control, in one text.
    QString states()
    {
        // Names come in a fixed order so that each expectation can be one string, for example
        // "composition=1 ... button=1".
        QString text;
        for (const char* name : {"composition", "selection", "undo", "redo", "paste", "split", "editable",
                                 "canForward", "canBackward", "unknown"})
            text += QString("%1=%2 ").arg(name).arg(actions[name]->isEnabled() ? 1 : 0);
        return text + QString("button=%1").arg(button->isVisible() ? 1 : 0);
    }
    void setState(bool undo, bool redo, bool paste)
    {
        // The owner has a state only after setStory. A failed assertion returns from this helper
        // alone, not from the calling test.
        ASSERT_TRUE(owner->state());
        // The flags are changed through the owner so that the change reaches the controller as a
        // document message and not as a silent write.
        owner->change<State::Object<Story::Object>>(owner->state(), [&](State::Object<Story::Object>& s) {
            s.canUndo = undo;
            s.canRedo = redo;
            s.canPaste = paste;
        });
    }

    Story::Object story;
    Story::Part clip, music;
    Composition::Object composition;
    Composition::Range range;
    Composition::Marker marker;
    std::unique_ptr<FakeOwner> owner;
    std::unique_ptr<QMenuBar> menuBar;
    std::unique_ptr<QToolButton> button;
    std::unique_ptr<Action::ControlAvailabilityController> controller;
    std::map<std::string, QAction*> actions;
    QAction* plainAction = nullptr;
    QAction* emptyAction = nullptr;
};

// Parsing alone turns off every conditioned control and hides the button, before any story,
// composition or editing flag is set.
TEST_F(AvailabilityTest, RegisteredControlsStartOff)
{
    EXPECT_EQ(states(), "composition=0 selection=0 undo=0 redo=0 paste=0 split=0 editable=0 canForward=0 "
                        "canBackward=0 unknown=0 button=0");
    EXPECT_TRUE(plainAction->isEnabled());
    EXPECT_TRUE(emptyAction->isEnabled());
    EXPECT_EQ(controller->controlsOf("composition").size(), 2);
}

TEST_F(AvailabilityTest, ConditionsFollowStateSelectionAndMarker)
{
    // setStory makes the owner hold a state whose target is the story.
    controller->setStory(&story);
    ASSERT_TRUE(owner->state());
    EXPECT_EQ(owner->state()->target, &story);
    // Editing turned on alone lights only "editable"; the rest also need a composition, state
    // flags or a selection.
    controller->setEditingEnalbed(true);
    EXPECT_EQ(states(), "composition=0 selection=0 undo=0 redo=0 paste=0 split=0 editable=1 canForward=0 "
                        "canBackward=0 unknown=0 button=0");

    // Steps run in order and each builds on what the earlier ones left, so moving or dropping one
    // changes the later expected texts. Turning editing off clears selection, undo, split and
    // editable but keeps the composition and marker conditions. Turning it back on restores
    // selection and split from the state still held.
    const struct
    {
        const char* step;
        std::function<void()> act;
        const char* expected;
    } steps[] = {
        {"composition shown", [&] { controller->setComposition(&composition); },
         "composition=1 selection=0 undo=0 redo=0 paste=0 split=0 editable=1 canForward=1 canBackward=0 "
         "unknown=0 button=1"},
        {"undo possible", [&] { setState(true, false, false); },
         "composition=1 selection=0 undo=1 redo=0 paste=0 split=0 editable=1 canForward=1 canBackward=0 "
         "unknown=0 button=1"},
        {"music selected", [&] { owner->change<Story::Part>(&music, [](Story::Part& p) { p.selected = true; }); },
         "composition=1 selection=0 undo=1 redo=0 paste=0 split=0 editable=1 canForward=1 canBackward=0 "
         "unknown=0 button=1"},
        {"clip selected", [&] { owner->change<Story::Part>(&clip, [](Story::Part& p) { p.selected = true; }); },
         "composition=1 selection=1 undo=1 redo=0 paste=0 split=0 editable=1 canForward=1 canBackward=0 "
         "unknown=0 button=1"},
        {"split possible", [&] { owner->change<Story::Object>(&story, [](Story::Object& s) { s.splitAvailable = true; }); },
         "composition=1 selection=1 undo=1 redo=0 paste=0 split=1 editable=1 canForward=1 canBackward=0 "
         "unknown=0 button=1"},
        {"marker inside", [&] { owner->change<Composition::Marker>(&marker, [](Composition::Marker& m) { m.position = 2500; }); },
         "composition=1 selection=1 undo=1 redo=0 paste=0 split=1 editable=1 canForward=1 canBackward=1 "
         "unknown=0 button=1"},
        {"editing off (preview)", [&] { controller->setEditingEnalbed(false); },
         "composition=1 selection=0 undo=0 redo=0 paste=0 split=0 editable=0 canForward=1 canBackward=1 "
         "unknown=0 button=1"},
        {"marker at the end", [&] { owner->change<Composition::Marker>(&marker, [](Composition::Marker& m) { m.position = 5000; }); },
         "composition=1 selection=0 undo=0 redo=0 paste=0 split=0 editable=0 canForward=0 canBackward=1 "
         "unknown=0 button=1"},
        {"editing on, redo and paste", [&] { controller->setEditingEnalbed(true); setState(false, true, true); },
         "composition=1 selection=1 undo=0 redo=1 paste=1 split=1 editable=1 canForward=0 canBackward=1 "
         "unknown=0 button=1"},
        {"clip deselected", [&] { owner->change<Story::Part>(&clip, [](Story::Part& p) { p.selected = false; }); },
         "composition=1 selection=0 undo=0 redo=1 paste=1 split=1 editable=1 canForward=0 canBackward=1 "
         "unknown=0 button=1"},
        {"no composition", [&] { controller->setComposition(nullptr); },
         "composition=0 selection=0 undo=0 redo=1 paste=1 split=1 editable=1 canForward=0 canBackward=0 "
         "unknown=0 button=0"},
    };
    for (const auto& s : steps) {
        // The step name is streamed into a failing expectation to show where the sequence broke.
        s.act();
        EXPECT_EQ(states(), s.expected) << s.step;
    }
    EXPECT_TRUE(plainAction->isEnabled());
}

// Trace: the marker at 4000 leaves canForward on. Moving the range end to 5000 leaves it on,
// because a range change is not re-evaluated. Only the next marker move, to 4001, turns it off.
TEST_F(AvailabilityTest, ARangeChangeAloneReevaluatesNothing)
{
    controller->setComposition(&composition);
    owner->change<Composition::Marker>(&marker, [](Composition::Marker& m) { m.position = 4000; });
    EXPECT_TRUE(actions["canForward"]->isEnabled());
    owner->change<Composition::Range>(&range, [](Composition::Range& r) { r.to = 5000; });
    EXPECT_TRUE(actions["canForward"]->isEnabled());
    owner->change<Composition::Marker>(&marker, [](Composition::Marker& m) { m.position = 4001; });
    EXPECT_FALSE(actions["canForward"]->isEnabled());
}

TEST_F(AvailabilityTest, DestroyedControlsAreDropped)
{
    controller->setStory(&story);
    // Deleting the undo action removes it from the controller's list. The later updates, with all
    // three flags set, still reach redo without touching the freed action.
    delete actions["undo"];
    EXPECT_TRUE(controller->controlsOf("undo").isEmpty());
    setState(true, true, true);
    controller->setEditingEnalbed(true);
    EXPECT_TRUE(actions["redo"]->isEnabled());
}

TEST_F(AvailabilityTest, DestroyingTheControllerLetsTheStateGo)
{
    controller->setStory(&story);
    ASSERT_TRUE(owner->state());
    // Destroying the controller makes the owner drop the state it held for the story.
    controller.reset();
    EXPECT_EQ(owner->state(), nullptr);
}

} // namespace
