// The part selection shared by two panels through connections.

#include "ConnectionSupport.h"

#include "Selection/PartSelection.h"
#include "Selection/PartSelectionBase.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Test::Journal;

// Stands for a story part: only the two fields the selection reads.
struct Part
{
    std::string name;
    bool isVisible = true;
    bool selected = false;
};

// A part selection view that logs each of its callbacks by view name into the shared journal.
class Panel : public Selection::PartSelection<Part>
{
public:
    Panel(const std::string& name, Journal& journal)
        : Message::Details::Agent(name)
        , journal(journal)
    {
    }

    const Object& selection() const { return state; }
    const Selection::Group* ownGroup() const { return group; }

    ::testing::AssertionResult consistent() const
    {
        std::set<const Part*> all = state.selected;
        for (const Part* p : state.unselected) {
            if (!all.insert(p).second)
                return ::testing::AssertionFailure() << name << ": selected and unselected overlap";
        }
        if (all != state.selectable)
            return ::testing::AssertionFailure() << name << ": selected and unselected are not the selectable";
        return ::testing::AssertionSuccess();
    }

protected:
    void selectableAdded(const Part* p) override { note("selectableAdded " + p->name); }
    void selected(const Part* p, bool on) override { note("selected " + p->name + (on ? " true" : " false")); }
    void selectableRemoved(const Part* p) override { note("selectableRemoved " + p->name); }
    void selectionChanged() override { note("selectionChanged"); }

private:
    void note(const std::string& what) { journal.push_back(name + " " + what); }

    Journal& journal;
};

// The synchronizer is declared first, so it is built before the panels and destroyed after them.
// The parts are also declared before the panels, so they outlive them.
class PartSelection : public ::testing::Test
{
protected:
    PartSelection()
        : board("StoryBoard", journal)
        , edit("EditPanel", journal)
    {
        a.name = "a";
        b.name = "b";
    }

    Connection::Synchronizer synchronizer;
    Journal journal;
    Part a, b;
    Panel board;
    Panel edit;
};

// Every panel shares the default group instead of getting a group of its own.
TEST_F(PartSelection, EveryViewUsesTheDefaultGroup)
{
    EXPECT_NE(board.ownGroup(), nullptr);
    EXPECT_EQ(board.ownGroup(), edit.ownGroup());
    EXPECT_EQ(board.ownGroup(), Selection::View<Part>::defaultGroup());
}

// A part that arrives already flagged selected goes through two separate changes, each with its
// own selectionChanged: first it becomes selectable, then it is selected.
TEST_F(PartSelection, AddingAFlaggedPartMakesTwoRequests)
{
    a.selected = true;
    board.onPartAdded(&a);
    EXPECT_EQ(journal, (Journal{"StoryBoard selectableAdded a", "StoryBoard selectionChanged",
                           "StoryBoard selected a true", "StoryBoard selectionChanged"}));
    EXPECT_EQ(board.selection().selected, (std::set<const Part*>{&a}));
    EXPECT_TRUE(board.consistent());
}

// An invisible part is not taken in at all. When it becomes visible, onPartChanged takes it in
// exactly as onPartAdded would.
TEST_F(PartSelection, HiddenPartWaitsUntilShown)
{
    a.isVisible = false;
    a.selected = true;
    board.onPartAdded(&a);
    EXPECT_TRUE(journal.empty());

    Part old = a;
    a.isVisible = true;
    board.onPartChanged(&a, &old);
    EXPECT_EQ(journal, (Journal{"StoryBoard selectableAdded a", "StoryBoard selectionChanged",
                           "StoryBoard selected a true", "StoryBoard selectionChanged"}));
}

// The selection travels through the synchronizer: the view that asked hears it first, then the
// other view.
TEST_F(PartSelection, SelectionReachesTheOtherView)
{
    board.onPartAdded(&a);
    edit.onPartAdded(&a);
    journal.clear();

    board.select(&a);
    EXPECT_EQ(journal, (Journal{"StoryBoard selected a true", "StoryBoard selectionChanged",
                           "EditPanel selected a true", "EditPanel selectionChanged"}));
    EXPECT_EQ(edit.selection().selected, (std::set<const Part*>{&a}));
    EXPECT_TRUE(edit.consistent());
}

TEST_F(PartSelection, DeselectingReachesTheOtherView)
{
    board.onPartAdded(&a);
    edit.onPartAdded(&a);
    board.select(&a);
    journal.clear();

    {
        // A part's selection is its connection to the group, so erasing the group from the part's
        // set deselects it. The block closes the chain before the journal is checked, and by then
        // both views have heard of the change.
        Panel::SelectionChain chain = board.change();
        chain->connections[&a].erase(chain.group);
    }
    EXPECT_EQ(journal, (Journal{"StoryBoard selected a false", "StoryBoard selectionChanged",
                           "EditPanel selected a false", "EditPanel selectionChanged"}));
    EXPECT_EQ(edit.selection().unselected, (std::set<const Part*>{&a}));
}

TEST_F(PartSelection, LateViewFindsThePartSelected)
{
    board.onPartAdded(&a);
    board.select(&a);
    journal.clear();

    // The selection comes from the connection the board registered, not from the part's field, and
    // arrives with the selectable entry in a single selectionChanged.
    edit.onPartAdded(&a); // its own "selected" field is not set
    EXPECT_EQ(journal, (Journal{"EditPanel selectableAdded a", "EditPanel selected a true",
                           "EditPanel selectionChanged"}));
}

TEST_F(PartSelection, HidingASelectedPartLeavesTheOthersAlone)
{
    a.selected = true;
    board.onPartAdded(&a);
    edit.onPartAdded(&a);
    journal.clear();

    Part old = a;
    a.isVisible = false;
    // Hiding a part only takes it out of the board; edit still holds it, and its connection to the
    // group, so the part stays selected there.
    board.onPartChanged(&a, &old);
    EXPECT_EQ(journal, (Journal{"StoryBoard selected a false", "StoryBoard selectableRemoved a",
                           "StoryBoard selectionChanged"}));
    EXPECT_TRUE(board.selection().selectable.empty());
    EXPECT_EQ(edit.selection().selected, (std::set<const Part*>{&a}));
}

TEST_F(PartSelection, SelectingAnUnknownPartMakesItSelectable)
{
    // A part the board never saw becomes selectable and selected in the same change.
    board.select(&b);
    EXPECT_EQ(journal, (Journal{"StoryBoard selectableAdded b", "StoryBoard selected b true",
                           "StoryBoard selectionChanged"}));
    EXPECT_TRUE(board.consistent());
}

TEST_F(PartSelection, SelectedFieldAloneChangesNothing)
{
    board.onPartAdded(&a);
    journal.clear();

    Part old = a;
    a.selected = true;
    // The selected field is only read when a part is taken in; changing it later selects nothing.
    board.onPartChanged(&a, &old);
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(board.selection().selected.empty());
}

TEST_F(PartSelection, RemovingParts)
{
    board.onPartAdded(&a);
    board.onPartAdded(&b);
    board.select(&b);
    journal.clear();

    board.onPartRemoved(&b);
    EXPECT_EQ(journal, (Journal{"StoryBoard selected b false", "StoryBoard selectableRemoved b",
                           "StoryBoard selectionChanged"}));
    journal.clear();

    // A part the view does not know: one empty notification.
    Part stranger;
    stranger.name = "x";
    // An unknown part gets no callback except the bare selectionChanged.
    board.onPartRemoved(&stranger);
    EXPECT_EQ(journal, (Journal{"StoryBoard selectionChanged"}));
    EXPECT_EQ(board.selection().selectable, (std::set<const Part*>{&a}));
}

TEST_F(PartSelection, DestroyedViewLeavesTheSelection)
{
    std::unique_ptr<Panel> extra(new Panel("Extra", journal));
    extra->onPartAdded(&a);
    edit.onPartAdded(&a);
    extra->select(&a);
    // Extra is destroyed, but edit still registers a, so a's connection to the group survives and
    // the board, added later, finds a selected.
    extra.reset();
    journal.clear();

    board.onPartAdded(&a);
    EXPECT_EQ(journal, (Journal{"StoryBoard selectableAdded a", "StoryBoard selected a true",
                           "StoryBoard selectionChanged"}));
    EXPECT_EQ(edit.selection().selected, (std::set<const Part*>{&a}));
}

TEST(PartSelectionLog, ViewAndItsRecordLogUnderOneName)
{
    Connection::Synchronizer synchronizer;
    Journal journal;
    Part a;
    ::Test::LogCapture log(2);
    {
        Panel panel("StoryBoardScene", journal);
        panel.onPartAdded(&a);
    }
    // The name appears twice on created and destroyed, once for the view and once for its record,
    // and each add and remove is matched by a line from the synchronizer.
    EXPECT_EQ(log.heads(), (Journal{"StoryBoardScene: created", "StoryBoardScene: created", "StoryBoardScene: add",
                               "Connection::Synchronizer: added", "StoryBoardScene: remove",
                               "Connection::Synchronizer: removed", "StoryBoardScene: destroyed",
                               "StoryBoardScene: destroyed"}));
}

} // namespace
