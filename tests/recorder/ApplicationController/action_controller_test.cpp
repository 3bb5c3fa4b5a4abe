/*
 * Checks that ActionController enables and greys menu entries exactly as a state matrix says. Each
 * state has a row of one character per group, where 'B' marks a blocked group. FakeMenuBar records
 * every SetEnabled call in order, plus the last value of each entry. ExpectRow compares those
 * values and the controller's own flags with a row, and CallsFor builds the exact call list that
 * entering a state must produce. The tests cover construction, every transition, state guards, the
 * single-group block operations, a menu bar destroyed first, and the verbose log lines.
 */
#include "ApplicationController/ActionController.h"
#include "ApplicationController/MainMenuBar.h"

#include <glog/logging.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Zolvex::Pindrel;

namespace {

// An entry is a pair of a menu index and an item index within that menu.
typedef std::pair<int, int> Entry; // menu, item

// Remembers the last enabled value of every entry and each call in order.
class FakeMenuBar : public MainMenuBar
{
public:
    // Equality lets gtest compare whole call lists, which also checks their order.
    struct Call
    {
        Entry entry;
        bool enabled;
        bool operator==(const Call& o) const { return entry == o.entry && enabled == o.enabled; }
    };

    // Both records are kept: `calls` shows the order and any repeated calls, and `state` shows the
    // final value of each of the 12 entries.
    void SetEnabled(MainItem menu, int item, bool enabled) override
    {
        calls.push_back({Entry(menu, item), enabled});
        state[Entry(menu, item)] = enabled;
    }
    void UpdateShortcuts(IGeneralSettingsController const&) override {}

    std::vector<Call> calls;
    std::map<Entry, bool> state;
};

// gtest finds this printer by name, so that a failed list comparison prints readable entries
// instead of raw bytes.
void PrintTo(const FakeMenuBar::Call& c, std::ostream* os)
{
    *os << "(" << c.entry.first << "," << c.entry.second << ")=" << c.enabled;
}

// The index of each column in a row's `blocked` string and in kGroupEntries. GroupCount gives the
// number of groups.
enum Group
{
    PropertyDialog,
    ChangeCaptureEffects,
    StartCapture,
    StopCapture,
    SelectCaptureArea,
    TakeScreenshot,
    HidePNM,
    OpenProject,
    GroupCount
};

// The menu entries of each group, in the order they are addressed.
const std::vector<Entry> kGroupEntries[GroupCount] = {
    {{0, 1}},
    {{2, 0}, {2, 2}, {2, 4}, {2, 5}, {2, 6}},
    {{1, 2}},
    {{1, 3}},
    {{1, 0}},
    {{1, 4}},
    {{0, 8}},
    {{1, 6}},
};


// A row of the matrix. For example, Capture's "BBB.B.BB" leaves only StopCapture, entry (1,3), and
// TakeScreenshot, entry (1,4), enabled, and the capture test asserts exactly those two.
struct Row
{
    ActionController::State state;
    const char* blocked; // one character per group
};

const Row kRows[] = {
    {ActionController::Idle, "...B...."},
    {ActionController::Capture, "BBB.B.BB"},
    {ActionController::Preview, "...BBB.."},
    {ActionController::Convert, "..BBBB.B"},
    {ActionController::ModalBlock, "BBBBBBBB"},
};

// Any state not in the table falls back to the first row, Idle.
const Row& RowOf(ActionController::State s)
{
    for (const Row& r : kRows)
        if (r.state == s)
            return r;
    return kRows[0];
}

// Every entry and every flag agree with the matrix row of `s`.
void ExpectRow(const FakeMenuBar& bar, const ActionController& c, ActionController::State s)
{
    // Puts the state into every failure message, because one test runs this check for many states.
    SCOPED_TRACE(testing::Message() << "state " << static_cast<int>(s));
    const char* blocked = RowOf(s).blocked;
    for (int g = 0; g < GroupCount; ++g)
    {
        // Any character other than 'B' counts as enabled.
        const bool enabled = blocked[g] != 'B';
        for (const Entry& e : kGroupEntries[g])
        {
            auto it = bar.state.find(e);
            // The ASSERT ends only this helper, not the calling test, so the flag checks below are
            // skipped when an entry was never addressed.
            ASSERT_NE(it, bar.state.end()) << "entry (" << e.first << "," << e.second << ") never set";
            EXPECT_EQ(it->second, enabled) << "entry (" << e.first << "," << e.second << ")";
        }
    }
    // Only five groups have a flag on the controller. ChangeCaptureEffects, SelectCaptureArea and
    // HidePNM are checked through their menu entries alone.
    EXPECT_EQ(c.IsPropertyDialogEnabled(), blocked[PropertyDialog] != 'B');
    EXPECT_EQ(c.IsStartCaptureEnabled(), blocked[StartCapture] != 'B');
    EXPECT_EQ(c.IsStopCaptureEnabled(), blocked[StopCapture] != 'B');
    EXPECT_EQ(c.IsTakeScreenshotEnabled(), blocked[TakeScreenshot] != 'B');
    EXPECT_EQ(c.IsOpenProjectEnabled(), blocked[OpenProject] != 'B');
    // The groups hold 1+5+1+1+1+1+1+1 = 12 entries, so any 13th key in `state` came from outside
    // the matrix.
    EXPECT_EQ(bar.state.size(), 12u) << "an entry outside the matrix was touched";
}

// The calls one state operation makes, groups in their fixed order.
std::vector<FakeMenuBar::Call> CallsFor(ActionController::State s)
{
    // Lists the entries group by group, in kGroupEntries order, each with its enabled value from
    // the row.
    std::vector<FakeMenuBar::Call> calls;
    const char* blocked = RowOf(s).blocked;
    for (int g = 0; g < GroupCount; ++g)
        for (const Entry& e : kGroupEntries[g])
            calls.push_back({e, blocked[g] != 'B'});
    return calls;
}

} // namespace

// Building the controller must enter Idle by itself and address every entry once, in group order.
TEST(ActionController, ConstructionEntersIdleAndAddressesEntriesInGroupOrder)
{
    FakeMenuBar bar;
    ActionController c(&bar);
    EXPECT_EQ(bar.calls, CallsFor(ActionController::Idle));
    ExpectRow(bar, c, ActionController::Idle);
    EXPECT_FALSE(c.IsStopCaptureEnabled());
}

// Every state, entered from every state, through both the named operation and
// SetState: the whole row of the matrix, nothing left over from before.
TEST(ActionController, MatrixTable)
{
    // Pairs each state with its named operation, so that all 25 from/to combinations go through
    // both ways of entering a state.
    typedef void (ActionController::*Op)();
    const std::pair<ActionController::State, Op> ops[] = {
        {ActionController::Idle, &ActionController::SetStateIdle},
        {ActionController::Capture, &ActionController::SetStateCapture},
        {ActionController::Preview, &ActionController::SetStatePreview},
        {ActionController::Convert, &ActionController::SetStateConvert},
        {ActionController::ModalBlock, &ActionController::SetStateModalBlock},
    };
    for (const Row& from : kRows)
    {
        for (const auto& to : ops)
        {
            SCOPED_TRACE(testing::Message() << "from " << static_cast<int>(from.state));
            FakeMenuBar bar;
            ActionController c(&bar);
            c.SetState(from.state);
            // Only the target state's calls are compared. The `state` map keeps the old values, so
            // ExpectRow catches any entry the new state failed to set again.
            bar.calls.clear();
            (c.*to.second)();
            EXPECT_EQ(bar.calls, CallsFor(to.first));
            ExpectRow(bar, c, to.first);

            c.SetState(from.state);
            bar.calls.clear();
            c.SetState(to.first);
            EXPECT_EQ(bar.calls, CallsFor(to.first));
            ExpectRow(bar, c, to.first);
        }
    }
}

// No call is skipped just because the state has not changed, so the full list comes out a second
// time.
TEST(ActionController, ReenteringTheCurrentStateRepeatsEveryCall)
{
    FakeMenuBar bar;
    ActionController c(&bar);
    c.SetStateCapture();
    bar.calls.clear();
    c.SetStateCapture();
    EXPECT_EQ(bar.calls, CallsFor(ActionController::Capture));
}

// An unknown state value makes no menu calls and keeps the stored state.
TEST(ActionController, UnknownStateChangesNothing)
{
    FakeMenuBar bar;
    ActionController c(&bar);
    c.SetStateCapture();
    bar.calls.clear();
    c.SetState(static_cast<ActionController::State>(5));
    EXPECT_TRUE(bar.calls.empty());
    ExpectRow(bar, c, ActionController::Capture);

    // The stored state is still Capture: a guard gives it back.
    c.CreateModalBlockGuard().reset();
    ExpectRow(bar, c, ActionController::Capture);

    // A guard for an unknown state changes nothing either way.
    bar.calls.clear();
    {
        // A guard made with an unknown state changes nothing when it is created. When released, it
        // still restores Capture in full, so the call list equals CallsFor(Capture).
        ActionController::StateGuard guard(c, static_cast<ActionController::State>(7));
        EXPECT_TRUE(bar.calls.empty());
    }
    EXPECT_EQ(bar.calls, CallsFor(ActionController::Capture));
}

// A modal block guard blocks everything, and releasing it brings back the Capture row, which the
// two assertions check before and after.
TEST(ActionController, ModalGuardDuringCaptureRestoresCapture)
{
    FakeMenuBar bar;
    ActionController c(&bar);
    c.SetStateCapture();
    ASSERT_TRUE(bar.state[Entry(1, 3)]);
    ASSERT_TRUE(bar.state[Entry(1, 4)]);

    // The guard is shared, so the previous state comes back only when the last shared copy is
    // released.
    boost::shared_ptr<ActionController::StateGuard> guard = c.CreateModalBlockGuard();
    ExpectRow(bar, c, ActionController::ModalBlock);
    EXPECT_FALSE(bar.state[Entry(1, 3)]);
    EXPECT_FALSE(bar.state[Entry(1, 4)]);

    // Copies keep the block until the last one goes.
    boost::shared_ptr<ActionController::StateGuard> copy = guard;
    guard.reset();
    ExpectRow(bar, c, ActionController::ModalBlock);
    copy.reset();
    ExpectRow(bar, c, ActionController::Capture);
}

// Each guard restores the state that was current when it was made, so guards do not nest. Here `a`
// saves Idle and `b` saves ModalBlock. Releasing `b` first gives ModalBlock and then Idle.
// Releasing `a` first gives Idle, and `b` then leaves the controller in ModalBlock.
TEST(ActionController, GuardsRestoreTheStateOfTheirMaking)
{
    struct Case
    {
        bool releaseInnerFirst;
        ActionController::State end;
    };
    for (const Case& k : {Case{true, ActionController::Idle}, Case{false, ActionController::ModalBlock}})
    {
        SCOPED_TRACE(k.releaseInnerFirst ? "B then A" : "A then B");
        FakeMenuBar bar;
        ActionController c(&bar);
        boost::shared_ptr<ActionController::StateGuard> a = c.CreateModalBlockGuard();
        boost::shared_ptr<ActionController::StateGuard> b = c.CreateModalBlockGuard();
        ExpectRow(bar, c, ActionController::ModalBlock);
        if (k.releaseInnerFirst)
        {
            b.reset();
            ExpectRow(bar, c, ActionController::ModalBlock);
            a.reset();
        }
        else
        {
            a.reset();
            ExpectRow(bar, c, ActionController::Idle);
            b.reset();
        }
        ExpectRow(bar, c, k.end);
    }
}

// A guard made in Preview brings Preview back even after an explicit SetStateIdle inside its
// scope, overwriting that change.
TEST(ActionController, GuardReleasedAfterExplicitChangeOverwritesIt)
{
    FakeMenuBar bar;
    ActionController c(&bar);
    c.SetStatePreview();
    {
        ActionController::StateGuard guard(c, ActionController::Convert);
        ExpectRow(bar, c, ActionController::Convert);
        c.SetStateIdle();
    }
    ExpectRow(bar, c, ActionController::Preview);
}

// Each block operation greys exactly its own group and moves only its own flag.
TEST(ActionController, BlockOperationsTouchOnlyTheirGroup)
{
    // Indexed by Group, so that `blocks[g]` is the operation for group g.
    typedef void (ActionController::*Block)(bool);
    const Block blocks[GroupCount] = {
        &ActionController::BlockPropertyDialog,   &ActionController::BlockChangeCaptureEffects,
        &ActionController::BlockStartCapture,     &ActionController::BlockStopCapture,
        &ActionController::BlockSelectCaptureArea, &ActionController::BlockTakeScreenshot,
        &ActionController::BlockHidePNM,          &ActionController::BlockOpenProject,
    };
    // Each group is tried with both block values, which makes 16 runs.
    for (int g = 0; g < GroupCount; ++g)
    {
        for (bool block : {true, false})
        {
            SCOPED_TRACE(testing::Message() << "group " << g << " block=" << block);
            FakeMenuBar bar;
            ActionController c(&bar);
            // Start from the opposite of what the block operation sets.
            if (block)
                c.SetStateIdle();
            else
                c.SetStateModalBlock();
            // Idle leaves only StopCapture blocked ("...B...."), so it is enabled first so that
            // blocking it is a real change.
            if (g == StopCapture && block)
                c.BlockStopCapture(false);
            // The five flags are taken before the call, so the check below can prove that only the
            // flag of the group being blocked moved.
            const bool flagsBefore[] = {c.IsPropertyDialogEnabled(), c.IsStartCaptureEnabled(),
                                        c.IsStopCaptureEnabled(), c.IsTakeScreenshotEnabled(),
                                        c.IsOpenProjectEnabled()};
            bar.calls.clear();
            (c.*blocks[g])(block);

            std::vector<FakeMenuBar::Call> expected;
            for (const Entry& e : kGroupEntries[g])
                expected.push_back({e, !block});
            // Exactly the group's own entries, in order, each set to the opposite of `block`, with
            // no other calls.
            EXPECT_EQ(bar.calls, expected);

            const std::pair<int, bool> flags[] = {
                {PropertyDialog, c.IsPropertyDialogEnabled()}, {StartCapture, c.IsStartCaptureEnabled()},
                {StopCapture, c.IsStopCaptureEnabled()},       {TakeScreenshot, c.IsTakeScreenshotEnabled()},
                {OpenProject, c.IsOpenProjectEnabled()},
            };
            // The groups without a flag only show up here through the unchanged flags of the
            // others.
            for (int f = 0; f < 5; ++f)
            {
                if (flags[f].first == g)
                    EXPECT_EQ(flags[f].second, !block) << "flag of group " << g;
                else
                    EXPECT_EQ(flags[f].second, flagsBefore[f]) << "flag of group " << flags[f].first;
            }
        }
    }
}

// State changes after the menu bar is gone must still update the flags. The test fails if the
// controller touches the destroyed bar.
TEST(ActionController, MenuBarDestroyedFirstLeavesFlagsWorking)
{
    std::unique_ptr<FakeMenuBar> bar(new FakeMenuBar);
    ActionController c(bar.get());
    bar.reset();
    c.SetStateCapture();
    EXPECT_FALSE(c.IsStartCaptureEnabled());
    EXPECT_TRUE(c.IsStopCaptureEnabled());
    EXPECT_FALSE(c.IsPropertyDialogEnabled());
    EXPECT_FALSE(c.IsOpenProjectEnabled());
    // Releasing a guard right away goes through ModalBlock and back to Capture, where StopCapture
    // and TakeScreenshot are enabled again.
    c.CreateModalBlockGuard().reset();
    EXPECT_TRUE(c.IsStopCaptureEnabled());
    EXPECT_TRUE(c.IsTakeScreenshotEnabled());
}

// The destructor must make no menu calls, leaving the entries as Preview set them.
TEST(ActionController, DestroyingTheControllerLeavesEntriesAsTheyWere)
{
    FakeMenuBar bar;
    {
        ActionController c(&bar);
        c.SetStatePreview();
        bar.calls.clear();
    }
    EXPECT_TRUE(bar.calls.empty());
}

namespace {

// Registers itself with glog for as long as it lives, and keeps the text of every message sent
// while it is registered.
class LogCapture : public google::LogSink
{
public:
    LogCapture() { google::AddLogSink(this); }
    ~LogCapture() override { google::RemoveLogSink(this); }

    void send(google::LogSeverity, const char*, const char*, int, const struct ::tm*, const char* message,
              size_t length) override
    {
        lines.push_back(std::string(message, length));
    }
    // A line that starts with the function's name and ends with `tail`.
    bool Has(const std::string& function, const std::string& tail) const
    {
        // A line matches when it contains the function name anywhere and ends exactly with `tail`.
        for (const std::string& line : lines)
            if (line.find(function) != std::string::npos && line.size() >= tail.size()
                && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
                return true;
        return false;
    }
    std::vector<std::string> lines;
};

} // namespace

// Raises the verbose level so that the controller's VLOG lines are written, and puts the old level
// back at the end.
TEST(ActionController, LogsGuardsAndBlockTraces)
{
    const int verbosity = FLAGS_v;
    FLAGS_v = 31;
    FakeMenuBar bar;
    ActionController c(&bar);
    c.SetStateCapture();
    {
        // The sink is created after SetStateCapture, so only the guard and block lines are
        // captured.
        LogCapture log;
        c.CreateModalBlockGuard().reset();
        c.BlockHidePNM(false);
        EXPECT_TRUE(log.Has("StateGuard", ": create state guard OldState=1, newState=4"));
        EXPECT_TRUE(log.Has("~StateGuard", ": resore state 1"));
        EXPECT_TRUE(log.Has("SetStateModalBlock", "SetStateModalBlock()"));
        EXPECT_TRUE(log.Has("BlockHidePNM", ": block=1"));
        EXPECT_TRUE(log.Has("BlockHidePNM", ": block=0"));
    }
    FLAGS_v = verbosity;
}
