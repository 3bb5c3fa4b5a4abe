/*
 * Checks the subscription registry that Message::Details::Subscriber<T> keeps for each record
 * type. Subscribing twice to one key leaves one entry. A null key (every record of the type) and a
 * record's address are separate keys. Keys of different record types never mix, and unsubscribing
 * leaves no empty entry behind. Listener appends to a journal on each notify, so after Sender
 * publishes, the journal shows which deliveries happened.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <new>

namespace Test {
namespace {

// Shorthand for the Part side of the registry; its static byObject and registry lookups let the
// tests inspect registry state directly.
typedef Message::Details::Subscriber<Part> PartSubscriptions;

TEST(Subscription, TwiceThenOnceLeavesNone)
{
    std::vector<std::string> journal;
    Part part;
    Listener listener("L", journal);
    listener.follow(&part);
    // The second follow of the same record must not add a second entry, so byObject stays at size
    // 1.
    listener.follow(&part);
    EXPECT_EQ(PartSubscriptions::byObject(&part).size(), 1u);

    // One leave undoes both follows, and the registry must drop the key itself rather than keep an
    // empty set, which count(&part) checks.
    listener.leave(&part);
    EXPECT_FALSE(listener.follows(&part));
    EXPECT_TRUE(PartSubscriptions::byObject(&part).empty());
    EXPECT_EQ(PartSubscriptions::registry().count(&part), 0u);

    // With no subscription left, publishing about the part reaches nobody.
    Sender("S").send(Added<Part>(&part));
    EXPECT_TRUE(journal.empty());
}

TEST(Subscription, EveryRecordAndOneRecordAreIndependentKeys)
{
    std::vector<std::string> journal;
    Part part;
    Listener listener("L", journal);
    // A null record subscribes to every Part.
    listener.follow<Part>(nullptr);
    listener.follow(&part);
    Sender sender("S");

    // The listener matches on both keys and is notified once per key, hence two journal lines for
    // one message.
    sender.send(Added<Part>(&part));
    EXPECT_EQ(journal.size(), 2u);

    // Leaving the every-Part key keeps the subscription on the record itself, so the next message
    // arrives once.
    listener.leave<Part>(nullptr);
    EXPECT_TRUE(listener.follows(&part));
    journal.clear();
    sender.send(Added<Part>(&part));
    EXPECT_EQ(journal, (std::vector<std::string>{"L:added"}));
}

TEST(Subscription, SameAddressInTwoRecordTypesIsTwoKeys)
{
    std::vector<std::string> journal;
    Listener listener("L", journal);
    Part part;
    // A Story pointer carrying the part's address, used here only as a registry key.
    const Story* story = reinterpret_cast<const Story*>(&part);
    listener.follow(story);
    EXPECT_FALSE(listener.follows(&part));
    EXPECT_TRUE(PartSubscriptions::byObject(&part).empty());
    EXPECT_EQ(Message::Details::Subscriber<Story>::byObject(story).size(), 1u);
    // Leave so that the static Story registry does not keep this stack address for later tests.
    listener.leave(story);
}

TEST(Subscription, UnsubscribingAnUnknownKeyLeavesNoEntry)
{
    std::vector<std::string> journal;
    Listener listener("L", journal);
    Part part;
    // Leaving a key that was never followed must not create an empty entry as a side effect of the
    // lookup.
    listener.leave(&part);
    EXPECT_EQ(PartSubscriptions::registry().count(&part), 0u);
}

TEST(Subscription, OneSubscriptionServesEveryMessageKindAboutTheRecord)
{
    std::vector<std::string> journal;
    Part part;
    Listener listener("L", journal);
    listener.follow(&part);
    Sender sender("S");
    // One subscription on the record covers added, changed and removed; the journal keeps the send
    // order.
    sender.send(Added<Part>(&part));
    sender.send(Changed<Part>(&part, &part));
    sender.send(Removed<Part>(&part));
    EXPECT_EQ(journal, (std::vector<std::string>{"L:added", "L:changed", "L:removed"}));
}

// The agent that forgets to unsubscribe: its destructor still ends every
// subscription, so an agent built later at the same address starts clean.
TEST(Subscription, DestroyedAgentLeavesNothingForTheNextAgentAtItsAddress)
{
    std::vector<std::string> journal;
    Part part;
    Story story;
    // Aligned raw storage lets the second listener be built at exactly the address the first one
    // used.
    alignas(Listener) unsigned char storage[sizeof(Listener)];

    Listener* first = new (storage) Listener("first", journal);
    Message::Details::Agent* address = first->agent();
    first->follow(&part);
    first->follow<Part>(nullptr);
    first->follow(&story);
    // The destructor runs without any leave, so the agent's own teardown has to clear the part,
    // every-part and story subscriptions.
    first->~Listener();

    EXPECT_EQ(PartSubscriptions::registry().count(&part), 0u);
    EXPECT_EQ(PartSubscriptions::registry().count(nullptr), 0u);
    EXPECT_EQ(Message::Details::Subscriber<Story>::registry().count(&story), 0u);

    Listener* second = new (storage) Listener("second", journal);
    // Guards that the address really is reused; otherwise the rest of the test proves nothing.
    ASSERT_EQ(second->agent(), address);
    Sender sender("S");
    sender.send(Added<Part>(&part));
    // A command about the story, which the first listener followed; with that subscription gone,
    // no undo line may appear.
    sender.send(Undo(&story, 0));
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(second->subscriptions<Part>().empty());
    // An object built with placement new has to be destroyed explicitly.
    second->~Listener();
}

} // namespace
} // namespace Test
