/*
 * Tests views of Clip and other records built on Message::View, where each view is made of an
 * observer side and an owner side, each with an Adder. Requests (Add, Change, Remove) reach owner
 * sides, and notices (Added, Changed, Removed) reach observer sides. Each case drives a view
 * through doAdd, doChange, doRemove, observe or forget. It then checks the hook calls written to a
 * Journal, the log lines caught by LogCapture, and what is left in Subscriber<Clip>::registry().
 * In the fixture, the owner writes "Media::Controller" into the journal and the requester writes
 * "StoryBoardScene".
 */
#include "ViewSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>

namespace Test {
namespace {

using Message::Details::Agent;
using Message::Details::Receiver;
using Message::Types::Add;
using Message::Types::Added;
using Message::Types::Change;
using Message::Types::Changed;
using Message::Types::Remove;
using Message::Types::Removed;

// True when Receiver<M>::byBase finds a receiver of M for this agent; the tests take a null result
// to mean the agent does not take M.
template <class M>
bool holdsReceiver(Agent* agent)
{
    return Receiver<M>::byBase(agent) != nullptr;
}

// Counts entries keyed by the record's address; the tests expect 0 after a removal or forget, so
// that no subscription outlives the record's last follower.
size_t registryEntries(const Clip* clip)
{
    return Message::Details::Subscriber<Clip>::registry().count(clip);
}

// One view has five agents: itself, its two sides and their two Adders. Only the sides and Adders
// take messages, and at log verbosity 2 only the view's creation and destruction are logged.
TEST(View, SubAgentsCarryTheNameRegisterApartAndStaySilent)
{
    Journal journal;
    LogCapture log;
    log.verbosity(2);
    std::vector<Agent*> agents;
    {
        ClipAgent view("Story::Controller", journal);
        Agent* observer = view.observerSide().agent();
        Agent* observerAdder = view.observerSide().adder.agent();
        Agent* owner = view.ownerSide().agent();
        Agent* ownerAdder = view.ownerSide().adder.agent();
        agents = {view.agent(), observer, observerAdder, owner, ownerAdder};
        // A set of the five pointers has five members only if every agent has an address of its
        // own.
        EXPECT_EQ(std::set<Agent*>(agents.begin(), agents.end()).size(), 5u);

        EXPECT_TRUE(holdsReceiver<Added<Clip>>(observer));
        EXPECT_TRUE(holdsReceiver<Changed<Clip>>(observer));
        EXPECT_TRUE(holdsReceiver<Removed<Clip>>(observer));
        EXPECT_TRUE(holdsReceiver<Added<Clip>>(observerAdder));
        // An Adder takes only the "added" or "add" message of its side, not the others.
        EXPECT_FALSE(holdsReceiver<Changed<Clip>>(observerAdder));
        EXPECT_TRUE(holdsReceiver<Add<Clip>>(owner));
        EXPECT_TRUE(holdsReceiver<Change<Clip>>(owner));
        EXPECT_TRUE(holdsReceiver<Remove<Clip>>(owner));
        EXPECT_TRUE(holdsReceiver<Add<Clip>>(ownerAdder));
        EXPECT_FALSE(holdsReceiver<Remove<Clip>>(ownerAdder));
        // The view's own agent takes neither notices nor requests; its sides answer for it.
        EXPECT_FALSE(holdsReceiver<Added<Clip>>(view.agent()));
        EXPECT_FALSE(holdsReceiver<Add<Clip>>(view.agent()));

        EXPECT_TRUE(view.knownRecords().empty());
        EXPECT_TRUE(view.observerSide().subscriptions().empty());
        EXPECT_TRUE(view.ownerSide().subscriptions().empty());
    }
    // Once the view is gone, no receiver is found for any of its five former agents.
    for (Agent* agent : agents) {
        EXPECT_FALSE(holdsReceiver<Added<Clip>>(agent));
        EXPECT_FALSE(holdsReceiver<Add<Clip>>(agent));
        EXPECT_FALSE(holdsReceiver<Remove<Clip>>(agent));
    }
    EXPECT_EQ(log.lines, (Journal{"Story::Controller: created", "Story::Controller: destroyed"}));
}

// With false, the requester sends an Add request instead of owning the record. The owner's
// addRequested hook runs first, then its own added and changed hooks, then the requester's. The
// three-state changed starts from the default record, shown as 0/0.
TEST_F(OwnerAndRequester, AddRequestReturnsOwnedByTheOwnerAndObservedByTheRequester)
{
    LogCapture log;
    requester.doAdd(&clip, false);

    EXPECT_EQ(journal,
        (Journal{
            "Media::Controller addRequested 1/3",
            "Media::Controller added 1/3",
            "Media::Controller changed 1/3 from 0/0 to 1/3",
            "StoryBoardScene added 1/3",
            "StoryBoardScene changed 1/3 from 0/0 to 1/3",
        }));
    // Each view follows the record through one side only: the owner through its owner side, the
    // requester through its observer side.
    EXPECT_TRUE(owner.owns(&clip));
    EXPECT_TRUE(owner.ownerSide().follows(&clip));
    EXPECT_FALSE(owner.observerSide().follows(&clip));
    EXPECT_TRUE(requester.observes(&clip));
    EXPECT_TRUE(requester.observerSide().follows(&clip));
    EXPECT_FALSE(requester.ownerSide().follows(&clip));

    // One line by each side that published, with the record's dump.
    EXPECT_EQ(log.heads(), (Journal{"StoryBoardScene: add", "Media::Controller: added"}));
    for (const std::string& line : log.lines)
        EXPECT_NE(line.find("clip 1 volume 3"), std::string::npos) << line;
}

// A view that takes up every Added becomes an observer of a record announced by another view's
// Add.
TEST_F(OwnerAndRequester, AddedReachesViewsThatTakeUpEveryRecord)
{
    ClipAgent panel("EditPanel", journal);
    panel.takeUpEveryAdded();
    requester.doAdd(&clip, false);
    EXPECT_TRUE(panel.observes(&clip));
    EXPECT_TRUE(panel.observerSide().follows(&clip));

    // Offered again: the sides that follow the record answer, their Adders
    // stay out, so every hook and handler runs once.
    journal.clear();
    requester.doAdd(&clip, false);
    // The two observers hear in the order of their addresses.
    std::sort(journal.begin() + 3, journal.end());
    EXPECT_EQ(journal,
        (Journal{
            "Media::Controller addRequested 1/3",
            "Media::Controller added 1/3",
            "Media::Controller changed 1/3 from 0/0 to 1/3",
            "EditPanel added 1/3",
            "EditPanel changed 1/3 from 0/0 to 1/3",
            "StoryBoardScene added 1/3",
            "StoryBoardScene changed 1/3 from 0/0 to 1/3",
        }));

    journal.clear();
    Clip wanted = clip;
    wanted.volume = 4;
    // Volume 3 to 4: the panel, now following the record, hears exactly one three-state change.
    requester.doChange(&clip, &wanted);
    // The panel now hears the record's own notices.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "EditPanel changed 1/4 from 1/3 to 1/4"), 1);
}

// The owner is handed a copy of the wanted state: lastWanted differs from &wanted. The record
// takes volume 7 while wanted keeps it. Each side writes one log line.
TEST_F(OwnerAndRequester, ChangeRequestCopiesTheWantedStateAndLeavesTheRequestersRecord)
{
    addThroughRequester();
    Clip wanted = clip;
    wanted.volume = 7;
    LogCapture log;
    requester.doChange(&clip, &wanted);

    EXPECT_EQ(clip, (Clip{1, 7, 0}));
    EXPECT_EQ(wanted, (Clip{1, 7, 0}));
    ASSERT_NE(owner.lastWanted, nullptr);
    EXPECT_NE(owner.lastWanted, &wanted);
    EXPECT_EQ(journal,
        (Journal{
            "Media::Controller changeRequested 1/3 to 1/7",
            "Media::Controller changed 1/7 from 1/3",
            "Media::Controller changed 1/7 from 1/3 to 1/7",
            "StoryBoardScene changed 1/7 from 1/3",
            "StoryBoardScene changed 1/7 from 1/3 to 1/7",
        }));
    EXPECT_EQ(log.heads(), (Journal{"StoryBoardScene: change", "Media::Controller: changed"}));
}

// A change of speed alone is logged only at verbosity 2, and then at INFO. At default verbosity
// the change is still applied (speed becomes 2) but nothing is logged.
TEST_F(OwnerAndRequester, MinorChangesAreLoggedVerbose)
{
    addThroughRequester();
    Clip wanted = clip;
    wanted.speed = 2;
    {
        LogCapture log;
        requester.doChange(&clip, &wanted);
        EXPECT_TRUE(log.lines.empty());
        EXPECT_EQ(clip.speed, 2);
    }
    wanted.speed = 3;
    LogCapture log;
    log.verbosity(2);
    requester.doChange(&clip, &wanted);
    EXPECT_EQ(log.heads(), (Journal{"StoryBoardScene: change", "Media::Controller: changed"}));
    EXPECT_EQ(log.severities, (std::vector<google::LogSeverity>{google::GLOG_INFO, google::GLOG_INFO}));
}

// When the owner changes its own record, no changeRequested hook runs and only the owner logs. The
// new-state record passed in ends up equal to Clip().
TEST_F(OwnerAndRequester, OwnedChangeLeavesTheNewStateRecordDefault)
{
    owner.doAdd(&clip, true);
    journal.clear();
    Clip next{1, 9, 4};
    LogCapture log;
    owner.doChange(&clip, &next);

    EXPECT_EQ(clip, (Clip{1, 9, 4}));
    EXPECT_EQ(next, Clip());
    EXPECT_EQ(journal,
        (Journal{
            "Media::Controller changed 1/9 from 1/3",
            "Media::Controller changed 1/9 from 1/3 to 1/9",
        }));
    EXPECT_EQ(log.heads(), (Journal{"Media::Controller: changed"}));
}

// After the owner's removeRequested hook, the requester's hooks run, then the owner's. Each sees a
// change to 0/0 before removed. No view knows the record afterwards, no registry entry stays, and
// the record keeps its values.
TEST_F(OwnerAndRequester, RemoveRequestRunsTheHooksInOrder)
{
    addThroughRequester();
    LogCapture log;
    requester.doRemove(&clip);

    EXPECT_EQ(journal,
        (Journal{
            "Media::Controller removeRequested 1/3",
            "StoryBoardScene changed 1/3 from 1/3 to 0/0",
            "StoryBoardScene removed 1/3",
            "Media::Controller changed 1/3 from 1/3 to 0/0",
            "Media::Controller removed 1/3",
        }));
    EXPECT_EQ(log.heads(), (Journal{"StoryBoardScene: remove", "Media::Controller: removed"}));
    EXPECT_FALSE(owner.knows(&clip));
    EXPECT_FALSE(requester.knows(&clip));
    EXPECT_EQ(registryEntries(&clip), 0u);
    EXPECT_EQ(clip, (Clip{1, 3, 0}));
}

// The owner's onRemoved hook records what it can see. A removal the owner starts drops its
// owner-side subscription before the hooks. A removal it answers for a requester still has it. In
// both cases the record is still known inside the hook.
TEST_F(OwnerAndRequester, OwnedRemovalUnsubscribesBeforeItsHooksAnsweredRemovalAfter)
{
    struct Case
    {
        bool direct;
        const char* seen;
    };
    for (const Case& c : {Case{true, "owner side gone"}, Case{false, "owner side there"}}) {
        SCOPED_TRACE(c.seen);
        Journal seen;
        Clip record{2, 1, 0};
        requester.doAdd(&record, false);
        ClipAgent& remover = c.direct ? owner : requester;
        // The hook captures `record` and `seen` by reference, so it is cleared right after the
        // removal, before both leave scope.
        owner.onRemoved = [&] {
            seen.push_back(owner.ownerSide().follows(&record) ? "owner side there" : "owner side gone");
            seen.push_back(owner.knows(&record) ? "known" : "unknown");
        };
        remover.doRemove(&record);
        owner.onRemoved = nullptr;
        EXPECT_EQ(seen, (Journal{c.seen, "known"}));
        EXPECT_FALSE(owner.knows(&record));
        EXPECT_FALSE(requester.knows(&record));
        EXPECT_EQ(registryEntries(&record), 0u);
    }
}

// Observing twice runs the added and changed hooks twice but keeps one known record. Forget runs
// changed-to-default and removed, even for a record the view never knew. Nothing is logged, even
// at verbosity 3.
TEST(View, ObserveAndForgetRunTheHooksWithoutMessages)
{
    Journal journal;
    ClipAgent panel("EditPanel", journal);
    Clip clip{5, 2, 0};
    LogCapture log;
    log.verbosity(3);

    panel.observe(&clip);
    panel.observe(&clip);
    EXPECT_EQ(panel.knownRecords().size(), 1u);
    EXPECT_TRUE(panel.observes(&clip));
    EXPECT_TRUE(panel.observerSide().follows(&clip));

    panel.forget(&clip);
    EXPECT_FALSE(panel.knows(&clip));
    EXPECT_FALSE(panel.observerSide().follows(&clip));
    EXPECT_EQ(registryEntries(&clip), 0u);

    // A record never known: the hooks still run.
    Clip stranger{6, 1, 0};
    panel.forget(&stranger);

    EXPECT_EQ(journal,
        (Journal{
            "EditPanel added 5/2",
            "EditPanel changed 5/2 from 0/0 to 5/2",
            "EditPanel added 5/2",
            "EditPanel changed 5/2 from 0/0 to 5/2",
            "EditPanel changed 5/2 from 5/2 to 0/0",
            "EditPanel removed 5/2",
            "EditPanel changed 6/1 from 6/1 to 0/0",
            "EditPanel removed 6/1",
        }));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(clip, (Clip{5, 2, 0}));
}

// A child record whose messages also reach the subscribers of its parent.
struct Sheet
{
    int id = 0;
};

// Forwarder sends this record's messages on to the subscribers of the Sheet that `parent` points
// to when the message goes out.
struct Piece : Message::Forwarder<Piece, Sheet>
{
    const Sheet* parent = nullptr;
    int id = 0;
};

// Agent is initialized here, which the language allows only for a direct or virtual base, so every
// class in this view's hierarchy shares one Agent.
class PieceAgent : public Message::View<Piece>
{
public:
    explicit PieceAgent(const std::string& name)
        : Message::Details::Agent(name)
    {
    }
};

// Hears the pieces of one sheet.
class SheetListener : public Message::Subscriber<Added<Piece>, Changed<Piece>, Change<Piece>, Added<Sheet>>
{
public:
    // Subscribes to one sheet, so only Piece messages forwarded to that sheet reach this listener.
    // The Added<Sheet> handler is there because the base class needs it, and it records nothing.
    SheetListener(const std::string& name, const Sheet* sheet, Journal& journal)
        : Message::Details::Agent(name)
        , journal(journal)
    {
        Message::Details::Subscriber<Sheet>::subscribe(sheet);
    }

    void notify(const Added<Piece>&) override { journal.push_back(name + " added"); }
    void notify(const Changed<Piece>&) override { journal.push_back(name + " changed"); }
    void notify(const Change<Piece>&) override { journal.push_back(name + " change"); }
    void notify(const Added<Sheet>&) override {}

private:
    Journal& journal;
};

// first and second listen to different sheets, so the journal shows which parent each message was
// forwarded to.
TEST(View, MessagesAboutAChildReachItsParentsSubscribers)
{
    Journal journal;
    Sheet first;
    Sheet second;
    SheetListener one("first", &first, journal);
    SheetListener two("second", &second, journal);
    PieceAgent owner("Composition::Controller");
    PieceAgent panel("EditPanel");
    Piece piece;
    piece.parent = &first;

    owner.doAdd(&piece, true);
    EXPECT_EQ(journal, (Journal{"first added"}));

    // The notice goes to the parent the record has after the change.
    journal.clear();
    Piece moved = piece;
    moved.parent = &second;
    owner.doChange(&piece, &moved);
    EXPECT_EQ(piece.parent, &second);
    EXPECT_EQ(journal, (Journal{"second changed"}));

    // A request goes to the parent the record has when it is forwarded:
    // after its owner, who hears it first, has answered.
    journal.clear();
    Piece back = piece;
    back.parent = &first;
    // The panel requests a move back to first. The owner applies it while handling the request, so
    // its Changed ("first changed") comes before the forwarded request ("first change").
    panel.doChange(&piece, &back);
    EXPECT_EQ(journal, (Journal{"first changed", "first change"}));

    journal.clear();
    Piece loose;
    loose.parent = &second;
    Piece wanted = loose;
    // No view owns `loose`, so its request reaches only its parent's listener, and no Changed
    // follows.
    panel.doChange(&loose, &wanted);
    EXPECT_EQ(journal, (Journal{"second change"}));
}

// Forgetting, or merely observing, a record the view owned ends its owner
// side's subscription: later requests about it reach nobody instead of a
// handler without a record.
TEST_F(OwnerAndRequester, RequestsAfterTheOwnerLetGoReachNobody)
{
    struct Case
    {
        const char* name;
        std::function<void(ClipAgent&, const Clip*)> letGo;
        bool stillKnown;
    };
    const std::vector<Case> cases{
        {"forget", [](ClipAgent& a, const Clip* c) { a.forget(c); }, false},
        {"observe", [](ClipAgent& a, const Clip* c) { a.observe(c); }, true},
    };
    // forget leaves the owner not knowing the record, while observe keeps it known as observed. In
    // both cases the owner no longer owns or follows it on its owner side.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clip record{3, 1, 0};
        requester.doAdd(&record, false);
        c.letGo(owner, &record);
        EXPECT_EQ(owner.knows(&record), c.stillKnown);
        EXPECT_FALSE(owner.owns(&record));
        EXPECT_FALSE(owner.ownerSide().follows(&record));

        journal.clear();
        Clip wanted{3, 8, 0};
        requester.doChange(&record, &wanted);
        requester.doRemove(&record);
        EXPECT_TRUE(journal.empty()) << journal.front();
        EXPECT_EQ(record, (Clip{3, 1, 0}));
        EXPECT_TRUE(requester.observes(&record));
        // Both views forget the record so that the next case, and the registry count, start from
        // nothing.
        requester.forget(&record);
        owner.forget(&record);
        EXPECT_EQ(registryEntries(&record), 0u);
    }
}

TEST_F(OwnerAndRequester, OwnerSideSkipsRequestsAboutARecordItNoLongerOwns)
{
    // The owner's own Added reaches its observer side, which turns the
    // record into an observed one while the owner side still follows it.
    owner.observe(&clip);
    // The owner observes the record before adding it as owned, so its own Added turns the record
    // into an observed one.
    owner.doAdd(&clip, true);
    ASSERT_TRUE(owner.observes(&clip));
    ASSERT_TRUE(owner.ownerSide().follows(&clip));

    journal.clear();
    Clip wanted{1, 8, 0};
    requester.doChange(&clip, &wanted);
    requester.doRemove(&clip);
    EXPECT_EQ(journal, Journal());
    EXPECT_EQ(clip, (Clip{1, 3, 0}));
    EXPECT_TRUE(owner.observes(&clip));
}

// A record type whose default construction shows how far a teardown got.
struct Probe
{
    // Calls the shared onDefault hook, if one is set, each time a Probe is default-built, so a
    // test can see when a view makes a default record.
    Probe()
    {
        if (onDefault())
            onDefault()();
    }
    Probe(const Probe&) = default;
    Probe& operator=(const Probe&) = default;

    static std::function<void()>& onDefault()
    {
        static std::function<void()> f;
        return f;
    }

    int id = 0;
};

// Every hook writes to the journal, so an empty journal after destruction shows that destroying
// the view calls none of them.
class ProbeAgent : public Message::View<Probe>
{
public:
    ProbeAgent(Journal& journal)
        : Message::Details::Agent("Panel")
        , journal(journal)
    {
    }

protected:
    void added(const Probe*) override { journal.push_back("added"); }
    void removed(const Probe*) override { journal.push_back("removed"); }
    void changed(const Probe*, const Probe*) override { journal.push_back("changed"); }
    void changed(const Probe*, const Probe*, const Probe*) override { journal.push_back("changed3"); }
    void removed() override { journal.push_back("removed()"); }
    void changed() override { journal.push_back("changed()"); }

private:
    Journal& journal;
};

// One record is observed and one is owned. At each default construction the hook writes "a"/"b"
// when that probe's address is still in the registry. "-b" then "--" shows probes[0], the lower
// address, was let go first, with one default record built after each release.
TEST(View, DestroyingAViewForgetsItsRecordsLowestAddressFirstWithoutOverrides)
{
    typedef Message::Details::Subscriber<Probe> Subscriptions;
    Probe probes[2]; // ascending addresses
    probes[0].id = 1;
    probes[1].id = 2;
    Journal journal;
    Journal progress;
    auto view = std::make_unique<ProbeAgent>(journal);
    view->observe(&probes[1]);
    view->doAdd(&probes[0], true);
    ASSERT_EQ(Subscriptions::registry().count(&probes[0]), 1u);
    journal.clear();

    // The default record is built once per record, after it was let go.
    Probe::onDefault() = [&] {
        progress.push_back(std::string(Subscriptions::registry().count(&probes[0]) ? "a" : "-") +
            (Subscriptions::registry().count(&probes[1]) ? "b" : "-"));
    };
    LogCapture log;
    view.reset();
    Probe::onDefault() = nullptr;

    EXPECT_EQ(progress, (Journal{"-b", "--"}));
    EXPECT_EQ(journal, Journal());
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(Subscriptions::registry().count(&probes[0]), 0u);
    EXPECT_EQ(Subscriptions::registry().count(&probes[1]), 0u);
    EXPECT_EQ(Subscriptions::registry().count(nullptr), 0u);
    EXPECT_EQ(probes[0].id, 1);
    EXPECT_EQ(probes[1].id, 2);
}

// Once the requester is destroyed, only the owner's hooks answer the owner's change.
TEST_F(OwnerAndRequester, DestroyedRequesterHearsNothingMore)
{
    Clip wanted{1, 6, 0};
    {
        ClipAgent panel("EditPanel", journal);
        panel.doAdd(&clip, false);
    }
    journal.clear();
    owner.doChange(&clip, &wanted);
    EXPECT_EQ(journal, (Journal{"Media::Controller changed 1/6 from 1/3", "Media::Controller changed 1/6 from 1/3 to 1/6"}));
}

} // namespace
} // namespace Test
