/*
 * Tests the per-message-type receiver registries. Each type listed in Subscriber gets an entry
 * under the agent's address, and the entry disappears when the agent is destroyed or its
 * construction fails. Delivery calls only agents that both follow the record and have a receiver
 * for that message type. MiniView shows member companions that register under their own addresses
 * while sharing the view's name.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Test {
namespace {

using Message::Details::Agent;
using Message::Details::Receiver;

// An owner side: takes the three requests about a part.
class Owner : public Message::Subscriber<Add<Part>, Change<Part>, Remove<Part>>
{
public:
    explicit Owner(bool failInBody = false)
        : Agent("Owner")
    {
        // The throw happens in the body after all bases are built. The test checks that unwinding
        // leaves no registry entry behind.
        if (failInBody)
            throw std::runtime_error("construction failed");
    }
    Agent* agent() { return this; }
    void follow(const Part* part) { Message::Details::Subscriber<Part>::subscribe(part); }
    Receiver<Add<Part>>* addReceiver() { return this; }
    Receiver<Change<Part>>* changeReceiver() { return this; }
    Receiver<Remove<Part>>* removeReceiver() { return this; }

    void notify(const Add<Part>&) override { ++adds; }
    void notify(const Change<Part>&) override {}
    void notify(const Remove<Part>&) override {}

    int adds = 0;
};

// byBase maps an agent address to that agent's receiver subobject for one message type.
TEST(Receiver, OneEntryPerListedTypeUnderTheAgentsAddress)
{
    Owner owner;
    EXPECT_EQ(Receiver<Add<Part>>::byBase(owner.agent()), owner.addReceiver());
    EXPECT_EQ(Receiver<Change<Part>>::byBase(owner.agent()), owner.changeReceiver());
    EXPECT_EQ(Receiver<Remove<Part>>::byBase(owner.agent()), owner.removeReceiver());
    // Not listed: no receiver, so a notice about its records passes it by.
    EXPECT_EQ(Receiver<Added<Part>>::byBase(owner.agent()), nullptr);
}

TEST(Receiver, LookupBeforeAnyReceiverExistsIsNull)
{
    struct Unused
    {
    };
    Owner owner;
    EXPECT_EQ(Receiver<Removed<Unused>>::byBase(owner.agent()), nullptr);
    // A message type that no class ever listed has an empty map, so looking it up gives null.
    EXPECT_TRUE(Receiver<Removed<Unused>>::map().empty());
}

TEST(Receiver, DestroyedAgentIsGoneFromEveryRegistry)
{
    Agent* address = nullptr;
    {
        Owner owner;
        address = owner.agent();
    }
    EXPECT_EQ(Receiver<Add<Part>>::byBase(address), nullptr);
    EXPECT_EQ(Receiver<Change<Part>>::byBase(address), nullptr);
    EXPECT_EQ(Receiver<Remove<Part>>::byBase(address), nullptr);
}

TEST(Receiver, FailedConstructionLeavesNoEntry)
{
    const size_t adds = Receiver<Add<Part>>::map().size();
    const size_t removes = Receiver<Remove<Part>>::map().size();
    // The sizes are compared before and after a failed construction, so entries held by other live
    // agents do not matter.
    EXPECT_THROW(Owner(true), std::runtime_error);
    EXPECT_EQ(Receiver<Add<Part>>::map().size(), adds);
    EXPECT_EQ(Receiver<Remove<Part>>::map().size(), removes);
}

TEST(Receiver, TwoAgentsOfOneClassEachGetTheirOwnCall)
{
    Part part;
    Owner a;
    Owner b;
    // bystander has an Add receiver but does not follow the part, so it is not called.
    Owner bystander;
    a.follow(&part);
    b.follow(&part);
    Sender("S").send(Add<Part>(&part));
    EXPECT_EQ(a.adds, 1);
    EXPECT_EQ(b.adds, 1);
    EXPECT_EQ(bystander.adds, 0);
}

TEST(Receiver, SubscriberWithoutAReceiverForTheTypeIsPassedBy)
{
    Part part;
    std::vector<std::string> journal;
    // The listener has an Add receiver but no Remove receiver, so the Remove reaches no one even
    // though it follows the part.
    Listener observer("Observer", journal); // takes Add but not Remove
    observer.follow(&part);
    Sender sender("S");
    sender.send(Remove<Part>(&part));
    EXPECT_TRUE(journal.empty());
    sender.send(Add<Part>(&part));
    EXPECT_EQ(journal, (std::vector<std::string>{"Observer:add"}));
}

// The shape of a view: a named participant whose member agents are
// companions that borrow its name.
class MiniView : protected virtual Agent
{
public:
    // MiniView names the virtual Agent base itself. owner and adder copy that agent, so they
    // become companions carrying the same name.
    explicit MiniView(const std::string& name)
        : Agent(name)
        , owner(*this)
        , adder(*this)
    {
    }

    struct Owner : Message::Subscriber<Add<Part>, Change<Part>, Remove<Part>>
    {
        explicit Owner(const Agent& view)
            : Agent(view)
        {
        }
        Agent* agent() { return this; }
        const std::string& agentName() const { return name; }
        void notify(const Add<Part>&) override {}
        void notify(const Change<Part>&) override {}
        void notify(const Remove<Part>&) override {}
    };

    struct Adder : Message::Subscriber<Add<Part>>
    {
        explicit Adder(const Agent& view)
            : Agent(view)
        {
        }
        Agent* agent() { return this; }
        void notify(const Add<Part>&) override {}
    };

    Owner owner;
    Adder adder;
};

TEST(Receiver, CompanionAgentsRegisterApartAndLogNoLifecycle)
{
    LogCapture log;
    log.verbosity(2);
    {
        MiniView view("StoryBoardScene");
        EXPECT_EQ(view.owner.agentName(), "StoryBoardScene");
        // Each companion is a separate agent object with its own address, so each gets its own
        // registry entries. The adder has no Change receiver at all.
        EXPECT_NE(view.owner.agent(), view.adder.agent());
        EXPECT_EQ(Receiver<Add<Part>>::byBase(view.owner.agent()), static_cast<Receiver<Add<Part>>*>(&view.owner));
        EXPECT_EQ(Receiver<Add<Part>>::byBase(view.adder.agent()), static_cast<Receiver<Add<Part>>*>(&view.adder));
        EXPECT_EQ(Receiver<Change<Part>>::byBase(view.adder.agent()), nullptr);
    }
    // Only the view logs lifecycle lines. The two companions add none.
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"StoryBoardScene: created", "StoryBoardScene: destroyed"}));
}

} // namespace
} // namespace Test
