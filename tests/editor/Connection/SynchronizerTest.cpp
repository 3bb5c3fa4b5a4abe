// How the synchronizer carries connections between views that registered
// the same sources.

#include "ConnectionSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using ::Test::Clip;
using ::Test::Frame;
using ::Test::FrameProbe;
using Test::Journal;
using Test::Tag;
using Test::TagProbe;

// Probes made in the tests are locals, so they are destroyed before this fixture's synchronizer.
class Synchronizer : public ::testing::Test
{
protected:
    Synchronizer()
        : s{"s"}
        , s2{"s2"}
        , t{"t"}
        , t2{"t2"}
        , u{"u"}
        , tag{"tag"}
    {
    }

    // Made on the heap so a test can destroy a view part-way through with reset.
    std::unique_ptr<FrameProbe> probe(const std::string& name)
    {
        return std::unique_ptr<FrameProbe>(new FrameProbe(name, journal));
    }

    // Three views of one target type, lowest record address first.
    std::vector<std::unique_ptr<FrameProbe>> ordered()
    {
        std::vector<std::unique_ptr<FrameProbe>> views;
        for (const char* name : {"P", "Q", "R"})
            views.push_back(probe(name));
        std::sort(views.begin(), views.end(),
            [](const std::unique_ptr<FrameProbe>& a, const std::unique_ptr<FrameProbe>& b) {
                // std::less gives a total order for pointers to unrelated objects, which the
                // built-in < does not promise.
                return std::less<const void*>()(&a->raw(), &b->raw());
            });
        return views;
    }

    Connection::Synchronizer synchronizer;
    Journal journal;
    Clip s, s2;
    Frame t, t2, u;
    Tag tag;
};

TEST_F(Synchronizer, ConnectionReachesEveryViewOfTheSource)
{
    auto a = probe("A");
    auto b = probe("B");
    a->addSource(&s);
    b->addSource(&s);
    journal.clear();

    // B asks for the connection but registered s in the same way as A; only the order of who hears
    // first differs.
    b->addConnection(&s, &t);
    // The requester first, once; then the other view.
    EXPECT_EQ(journal, (Journal{"B targetAdded t", "B connectionAdded s t", "B changed", "A targetAdded t",
                           "A connectionAdded s t", "A changed"}));
    EXPECT_TRUE(a->mirrorsRecord());
    EXPECT_TRUE(b->mirrorsRecord());
}

TEST_F(Synchronizer, LateRegistrationBringsKnownConnections)
{
    auto a = probe("A");
    auto b = probe("B");
    // B never called addSource, yet the connection is registered, and A, registering s afterwards,
    // receives it.
    b->addConnection(&s, &t);
    journal.clear();

    a->addSource(&s);
    EXPECT_EQ(journal, (Journal{"A sourceAdded s", "A targetAdded t", "A connectionAdded s t", "A changed"}));

    // Also when the view announced its record before.
    auto c = probe("C");
    c->addSource(&s2);
    journal.clear();
    // C already had a record for s2; registering s still pulls in the known connection.
    c->addSource(&s);
    EXPECT_EQ(journal, (Journal{"C sourceAdded s", "C targetAdded t", "C connectionAdded s t", "C changed"}));
}

TEST_F(Synchronizer, ConnectionsOutliveTheViewThatMadeThem)
{
    auto a = probe("A");
    auto b = probe("B");
    a->addSource(&s);
    b->addConnection(&s, &t);
    journal.clear();

    // Destroying the view that made a connection sends no callbacks, and the connection stays
    // known to the synchronizer for as long as some view still registers s.
    b.reset();
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(a->mirror().targetsBySource.at(&s).count(&t), 1u);

    auto c = probe("C");
    c->addSource(&s);
    EXPECT_EQ(c->mirror().targets, (std::set<const Frame*>{&t}));
}

TEST_F(Synchronizer, ConnectionsOfASourceNobodyRegistersAreForgotten)
{
    // Once every view of the source is gone, a view registering the same
    // address (a new object there) starts with no connections; so does one
    // after every view withdrew the source.
    for (bool destroy : {true, false}) {
        auto a = probe("A");
        auto b = probe("B");
        a->addSource(&s);
        b->addConnection(&s, &t);
        // Both paths leave no view registering s: either by destroying the views or by withdrawing
        // the source from both.
        if (destroy) {
            a.reset();
            b.reset();
        } else {
            a->removeSource(&s);
            b->removeSource(&s);
        }
        journal.clear();
        auto c = probe("C");
        c->addSource(&s);
        EXPECT_EQ(journal, (Journal{"C sourceAdded s", "C changed"})) << destroy;
        EXPECT_TRUE(c->mirror().targets.empty()) << destroy;
    }
}

TEST_F(Synchronizer, WithdrawnSourceLeavesTheOthersConnected)
{
    auto a = probe("A");
    auto b = probe("B");
    a->addSource(&s);
    b->addConnection(&s, &t);
    journal.clear();

    // Only B hears of the withdrawal; A keeps the connection, and a new view C still finds it.
    b->removeSource(&s);
    EXPECT_EQ(journal,
        (Journal{"B connectionRemoved s t", "B sourceRemoved s", "B targetRemoved t", "B changed"}));
    EXPECT_EQ(a->mirror().targets, (std::set<const Frame*>{&t}));

    auto c = probe("C");
    c->addSource(&s);
    EXPECT_EQ(c->mirror().targets, (std::set<const Frame*>{&t}));
}

TEST_F(Synchronizer, RemovedConnectionGoesEverywhere)
{
    auto a = probe("A");
    auto b = probe("B");
    a->addSource(&s);
    b->addConnection(&s, &t);
    journal.clear();

    // A removal reaches every view registering s, and afterwards a new view starts with no
    // targets.
    b->removeConnection(&s, &t);
    EXPECT_EQ(journal, (Journal{"B connectionRemoved s t", "B targetRemoved t", "B changed",
                           "A connectionRemoved s t", "A targetRemoved t", "A changed"}));

    journal.clear();
    auto c = probe("C");
    c->addSource(&s);
    EXPECT_EQ(journal, (Journal{"C sourceAdded s", "C changed"}));
}

TEST_F(Synchronizer, TargetTypesAreKeptApart)
{
    auto a = probe("A");
    TagProbe x("X", journal);
    a->addSource(&s);
    // X registers the same address for Tag targets, so it hears nothing of a Frame connection.
    x.addSource(&s);
    journal.clear();

    a->addConnection(&s, &t);
    EXPECT_EQ(journal, (Journal{"A targetAdded t", "A connectionAdded s t", "A changed"}));

    // A later registration of the same address under the other type.
    TagProbe y("Y", journal);
    journal.clear();
    // Y gets no sourceAdded-with-targets either: connections are kept apart by target type as well
    // as by source.
    y.addSource(&s);
    EXPECT_EQ(journal, (Journal{"Y sourceAdded s", "Y changed"}));
}

TEST_F(Synchronizer, OneChangeWithTwoTargetsArrivesInOneNotification)
{
    auto a = probe("A");
    auto b = probe("B");
    a->addSource(&s);
    b->addSource(&s);
    journal.clear();

    {
        // Both inserts go through one chain, so each view hears a single publication with one
        // changed. Targets are ordered by address, which is why the expected lines are chosen at
        // run time.
        FrameProbe::Chain chain = b->change();
        chain->connections[&s].insert(&t);
        chain->connections[&s].insert(&t2);
    }
    const bool tFirst = std::less<const void*>()(&t, &t2);
    const std::string first = tFirst ? "t" : "t2";
    const std::string second = tFirst ? "t2" : "t";
    EXPECT_EQ(journal,
        (Journal{"B targetAdded " + first, "B targetAdded " + second, "B connectionAdded s " + first,
            "B connectionAdded s " + second, "B changed", "A targetAdded " + first, "A targetAdded " + second,
            "A connectionAdded s " + first, "A connectionAdded s " + second, "A changed"}));
}

TEST_F(Synchronizer, OtherViewsHearInRecordAddressOrder)
{
    std::vector<std::unique_ptr<FrameProbe>> views = ordered();
    auto requester = probe("B");
    for (auto& v : views)
        v->addSource(&s);
    requester->addSource(&s);
    journal.clear();

    requester->addConnection(&s, &t);
    // The requester hears first; then each other view hears in its sorted order.
    Journal expected{"B targetAdded t", "B connectionAdded s t", "B changed"};
    for (auto& v : views) {
        for (const char* line : {" targetAdded t", " connectionAdded s t", " changed"})
            expected.push_back(v->agentName() + line);
    }
    EXPECT_EQ(journal, expected);
}

// The first view to hear of t connects s to u from inside its callback: its
// request, and what it causes, is handled before the publication goes on.
TEST_F(Synchronizer, NestedRequestIsPublishedBeforeTheOuterOneContinues)
{
    std::vector<std::unique_ptr<FrameProbe>> views = ordered();
    FrameProbe& first = *views[0];
    FrameProbe& second = *views[1];
    FrameProbe& requester = *views[2];
    for (auto& v : views)
        v->addSource(&s);
    first.onConnectionAdded = [&](const Clip*, const Frame* target) {
        if (target == &t)
            first.addConnection(&s, &u);
    };
    journal.clear();

    requester.addConnection(&s, &t);
    const std::string f = first.agentName(), g = second.agentName(), r = requester.agentName();
    // r asks for t. f, the lowest address, hears t and from inside its callback asks for u. f's
    // request is published fully, to f, then g, then r, before f's outer "changed" and before g
    // hears of t.
    EXPECT_EQ(journal,
        (Journal{r + " targetAdded t", r + " connectionAdded s t", r + " changed",
            f + " targetAdded t", f + " connectionAdded s t",
            f + " targetAdded u", f + " connectionAdded s u", f + " changed",
            g + " targetAdded u", g + " connectionAdded s u", g + " changed",
            r + " targetAdded u", r + " connectionAdded s u", r + " changed",
            f + " changed",
            g + " targetAdded t", g + " connectionAdded s t", g + " changed"}));
    // Every view ends with both targets, and its typed mirror still matches its raw record.
    for (auto& v : views) {
        EXPECT_EQ(v->mirror().targets, (std::set<const Frame*>{&t, &u})) << v->agentName();
        EXPECT_TRUE(v->mirrorsRecord());
    }
}

// A nested request about another target type must not make the running
// publication take its records for that type.
TEST_F(Synchronizer, NestedRequestOfAnotherTargetTypeStaysApart)
{
    std::vector<std::unique_ptr<FrameProbe>> views = ordered();
    TagProbe x("X", journal);
    for (auto& v : views)
        v->addSource(&s);
    x.addSource(&s);
    // X's Tag request is made inside the Frame publication.
    views[0]->onConnectionAdded = [&](const Clip*, const Frame*) { x.addConnection(&s, &tag); };

    views[2]->addConnection(&s, &t);
    EXPECT_EQ(views[1]->mirror().targets, (std::set<const Frame*>{&t}));
    // Any other request triggers a publication, which shows whether X's Tag connection was held
    // back and then stored under the Tag records.
    views[1]->addSource(&s2); // publishes whatever is left pending
    EXPECT_EQ(x.mirror().targets, (std::set<const Tag*>{&tag}));

    TagProbe y("Y", journal);
    y.addSource(&s);
    // A fresh Tag view finds the tag connection, so it was not stored under the Frame records.
    EXPECT_EQ(y.mirror().targets, (std::set<const Tag*>{&tag}));
}

TEST_F(Synchronizer, ViewDestroyedDuringAPublicationIsPassedOver)
{
    std::vector<std::unique_ptr<FrameProbe>> views = ordered();
    for (auto& v : views)
        v->addSource(&s);
    // The name is captured before the view is destroyed inside the callback.
    const std::string g = views[1]->agentName();
    views[0]->onConnectionAdded = [&](const Clip*, const Frame*) { views[1].reset(); };
    journal.clear();

    views[2]->addConnection(&s, &t);
    // The destroyed view appears in no line at all, and the views left still get the connection.
    for (const std::string& line : journal)
        EXPECT_EQ(line.find(g + " "), std::string::npos) << line;
    EXPECT_EQ(views[0]->mirror().targets, (std::set<const Frame*>{&t}));
}

TEST_F(Synchronizer, SourceWithdrawnDuringAPublicationStaysWithdrawn)
{
    std::vector<std::unique_ptr<FrameProbe>> views = ordered();
    for (auto& v : views)
        v->addSource(&s);
    FrameProbe& second = *views[1];
    // second withdraws s while the publication for t is still running.
    views[0]->onConnectionAdded = [&](const Clip*, const Frame*) { second.removeSource(&s); };
    journal.clear();

    views[2]->addConnection(&s, &t);
    // The running publication does not give s back to second: no sourceAdded, and its record stays
    // empty.
    EXPECT_TRUE(second.mirror().sources.empty());
    EXPECT_TRUE(second.raw().connections.empty());
    EXPECT_EQ(std::count(journal.begin(), journal.end(), second.agentName() + " sourceAdded s"), 0);
}

TEST_F(Synchronizer, LogsItsLife)
{
    ::Test::LogCapture log(2);
    {
        // The fixture's own synchronizer was created before the capture started, so only this
        // one's lines appear.
        Connection::Synchronizer another;
    }
    EXPECT_EQ(log.heads(), (Journal{"Connection::Synchronizer: created", "Connection::Synchronizer: destroyed"}));
}

} // namespace
