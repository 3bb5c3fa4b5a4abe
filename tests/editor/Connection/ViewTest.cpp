// A connection view's own requests and what its callbacks report of them,
// over the real synchronizer.

#include "ConnectionSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using ::Test::Clip;
using ::Test::Frame;
using ::Test::FrameProbe;
using Test::Journal;

// Members are built in declaration order, so the journal exists before the view that writes to it
// and the synchronizer before both. Destruction runs the other way, so the view goes first while
// the synchronizer is still there.
class ConnectionView : public ::testing::Test
{
protected:
    ConnectionView()
        : clips{{"c0"}, {"c1"}, {"c2"}}
        , frames{{"f0"}, {"f1"}, {"f2"}}
        , view("Player", journal)
    {
    }

    Connection::Synchronizer synchronizer;
    Journal journal;
    Clip clips[3];
    Frame frames[3];
    FrameProbe view;
};

TEST_F(ConnectionView, FirstSourceAnnouncesTheRecord)
{
    view.addSource(&clips[0]);
    // A lone first source gives sourceAdded followed by a single closing changed, and the raw
    // record keeps the type ids of Clip and Frame.
    EXPECT_EQ(journal, (Journal{"Player sourceAdded c0", "Player changed"}));
    EXPECT_EQ(view.raw().sourceType, &typeid(Clip));
    EXPECT_EQ(view.raw().targetType, &typeid(Frame));
    EXPECT_TRUE(view.mirrorsRecord());
}

TEST_F(ConnectionView, EmptyChainStillSendsItsRequest)
{
    // A request with no edits still ends in changed, and does so again the second time, so
    // repeated empty requests are not collapsed.
    view.change();
    EXPECT_EQ(journal, (Journal{"Player changed"}));
    journal.clear();
    view.change();
    EXPECT_EQ(journal, (Journal{"Player changed"}));
}

TEST_F(ConnectionView, ConnectingRegistersTheSource)
{
    // The new source and the new target are each reported before the connection that joins them,
    // and one changed closes the request.
    view.addConnection(&clips[1], &frames[0]);
    EXPECT_EQ(journal, (Journal{"Player sourceAdded c1", "Player targetAdded f0", "Player connectionAdded c1 f0",
                           "Player changed"}));
    journal.clear();

    // The target is there already.
    view.addConnection(&clips[0], &frames[0]);
    EXPECT_EQ(journal, (Journal{"Player sourceAdded c0", "Player connectionAdded c0 f0", "Player changed"}));
    EXPECT_TRUE(view.mirrorsRecord());
    // Both clips, c0 and c1, now sit under f0 in the reverse index.
    EXPECT_EQ(view.mirror().sourcesByTarget.at(&frames[0]), (std::set<const Clip*>{&clips[0], &clips[1]}));
}

TEST_F(ConnectionView, RemovingASourceTakesItsConnections)
{
    {
        // The chain's edits in this scope go out as one request when the chain is destroyed at the
        // closing brace.
        FrameProbe::Chain chain = view.change();
        chain->connections[&clips[0]] = {&frames[0], &frames[1]};
        chain->connections[&clips[1]] = {&frames[1]};
    }
    journal.clear();

    // c0's two connections go first, then c0 itself. Only f0 is removed as a target, because c1
    // still connects to f1.
    view.removeSource(&clips[0]);
    EXPECT_EQ(journal, (Journal{"Player connectionRemoved c0 f0", "Player connectionRemoved c0 f1",
                           "Player sourceRemoved c0", "Player targetRemoved f0", "Player changed"}));
    EXPECT_TRUE(view.mirrorsRecord());
    EXPECT_EQ(view.mirror().targetsBySource.count(&clips[0]), 0u);
}

TEST_F(ConnectionView, RemovingTheLastConnectionKeepsTheSource)
{
    view.addConnection(&clips[0], &frames[0]);
    journal.clear();

    view.removeConnection(&clips[0], &frames[0]);
    EXPECT_EQ(journal, (Journal{"Player connectionRemoved c0 f0", "Player targetRemoved f0", "Player changed"}));
    // c0 stays a source even with no connections left.
    EXPECT_EQ(view.mirror().sources, (std::set<const Clip*>{&clips[0]}));
    // No empty set is kept.
    EXPECT_TRUE(view.mirror().targetsBySource.empty());
    EXPECT_TRUE(view.mirror().sourcesByTarget.empty());
}

TEST_F(ConnectionView, ChangesGoThroughTheOwner)
{
    view.addSource(&clips[0]);
    // A later chain edits a copy: the record changes only when the owner
    // applies the request, which has happened when the chain is gone.
    {
        FrameProbe::Chain chain = view.addConnection(&clips[0], &frames[0]);
        EXPECT_NE(chain.record(), &view.raw());
        EXPECT_TRUE(view.raw().connections.at(&clips[0]).empty());
    }
    EXPECT_EQ(view.raw().connections.at(&clips[0]).count(&frames[0]), 1u);
}

TEST_F(ConnectionView, CallbackMayChangeItsOwnView)
{
    view.addSource(&clips[0]);
    journal.clear();
    // The callback sends a second request from inside the first notification, and only for the
    // first of the two new connections.
    view.onConnectionAdded = [this](const Clip* s, const Frame* t) {
        if (s == &clips[0] && t == &frames[0])
            view.addSource(&clips[2]);
    };

    {
        FrameProbe::Chain chain = view.change();
        chain->connections[&clips[0]] = {&frames[0], &frames[1]};
    }
    // The nested request is reported inside the callback; the callbacks the
    // outer notification decided follow it.
    EXPECT_EQ(journal, (Journal{"Player targetAdded f0", "Player targetAdded f1", "Player connectionAdded c0 f0",
                           "Player sourceAdded c2", "Player changed", "Player connectionAdded c0 f1",
                           "Player changed"}));
    // Both sources end in the record: c0, and the c2 added from the callback.
    EXPECT_TRUE(view.mirrorsRecord());
    EXPECT_EQ(view.mirror().sources.size(), 2u);
}

TEST(ConnectionViewAlone, WithoutAnOwnerNothingComesBack)
{
    Journal journal;
    Clip clip{"c0"};
    {
        // No synchronizer exists in this test, so the view's requests reach no owner and no
        // callback runs, even for a null target.
        FrameProbe lonely("Lonely", journal);
        lonely.addConnection(&clip, nullptr);
        lonely.removeSource(&clip);
    }
    EXPECT_TRUE(journal.empty());
}

TEST_F(ConnectionView, RequestsAreLoggedUnderTheViewsName)
{
    // The view is made before the capture starts, so its created line is not among the heads. Each
    // request line is followed by the synchronizer's answer, and reset destroys the view inside
    // the capture, which logs a remove before destroyed.
    std::unique_ptr<FrameProbe> other(new FrameProbe("Renderer", journal));
    ::Test::LogCapture log(2);
    other->addSource(&clips[0]);
    // Adding a connection is logged as a change request, not as an add.
    other->addConnection(&clips[0], &frames[0]);
    other.reset();
    EXPECT_EQ(log.heads(), (Journal{"Renderer: add", "Connection::Synchronizer: added", "Renderer: change",
                               "Connection::Synchronizer: changed", "Renderer: remove",
                               "Connection::Synchronizer: removed", "Renderer: destroyed"}));
}

TEST_F(ConnectionView, DestroyingAViewThatNeverChangedSendsNothing)
{
    ::Test::LogCapture log(2);
    {
        // Built and destroyed inside the capture with no request sent, it logs only created and
        // destroyed, with no remove.
        FrameProbe quiet("Quiet", journal);
    }
    EXPECT_EQ(log.heads(), (Journal{"Quiet: created", "Quiet: destroyed"}));
}

} // namespace
