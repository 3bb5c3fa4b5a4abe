/*
 * Tests the order and robustness of message delivery. The log line is written first. Then come the
 * record's own subscribers in ascending agent-address order, then those following every record of
 * the type, then the parent's subscribers. Crowd builds its listeners side by side so that the
 * journal's letter order is the address order. Further tests change subscriptions or destroy
 * listeners during the walk, throw from a receiver, nest a publication, move a child to a new
 * parent and route commands through a story.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace Test {
namespace {

typedef std::vector<std::string> Journal;

// Listeners named A, B, C, ... built side by side in one array, so that
// their agent addresses ascend with their letters.
class Crowd
{
public:
    // Placement new into consecutive slots of one array gives the listeners ascending addresses by
    // index. The second loop checks that their agents follow the same order, which every expected
    // journal here relies on.
    explicit Crowd(int count)
        : count(count)
    {
        for (int i = 0; i < count; ++i) {
            new (slot(i)) Listener(std::string(1, char('A' + i)), journal);
            // alive records which slots hold a live listener. destroy and the destructor check it,
            // so each listener is ended once.
            alive[i] = true;
        }
        for (int i = 1; i < count; ++i)
            EXPECT_TRUE(std::less<Message::Details::Agent*>()((*this)[i - 1].agent(), (*this)[i].agent()));
    }
    ~Crowd()
    {
        for (int i = 0; i < count; ++i)
            destroy(i);
    }

    // std::launder is used because the listener was created by placement new inside raw byte
    // storage.
    Listener& operator[](int i) { return *std::launder(reinterpret_cast<Listener*>(slot(i))); }

    // Some tests end a listener early, during a delivery. A later call for the same slot,
    // including the one from the destructor, then does nothing.
    void destroy(int i)
    {
        if (alive[i]) {
            alive[i] = false;
            (*this)[i].~Listener();
        }
    }

    Journal journal;

private:
    unsigned char* slot(int i) { return storage + i * sizeof(Listener); }

    // count must stay at or below maxCount, 5. The constructor does not check it, and tests use at
    // most 4.
    static const int maxCount = 5;
    int count;
    bool alive[maxCount] = {};
    alignas(Listener) unsigned char storage[maxCount * sizeof(Listener)];
};

TEST(Delivery, AscendingAddressOrderWhateverTheSubscriptionOrder)
{
    Crowd crowd(4);
    Part part;
    // The listeners subscribe in reverse order, D down to A, yet they are called A to D.
    for (int i = 3; i >= 0; --i)
        crowd[i].follow(&part);
    Sender("S").send(Added<Part>(&part));
    EXPECT_EQ(crowd.journal, (Journal{"A:added", "B:added", "C:added", "D:added"}));
}

TEST(Delivery, LogLineThenRecordThenEveryRecordThenParent)
{
    Crowd crowd(3);
    Composition composition;
    Range range;
    range.parent = &composition;
    // A hears about the parent, B about every range and the range itself,
    // C about the range.
    crowd[0].follow(&composition);
    crowd[1].follow<Range>(nullptr);
    crowd[1].follow(&range);
    crowd[2].follow(&range);

    Sender sender("Composition::Controller");
    LogCapture log;
    log.verbosity(2);
    // B's hook notes how many log lines exist when it runs. Both notes read "1", so the line was
    // written before any listener was called.
    crowd[1].hook = [&](const std::string&) { crowd.journal.push_back(std::to_string(log.lines.size())); };
    sender.send(Added<Range>(&range), 25);

    // The expected order is the range's own subscribers B and C, then B again as an every-range
    // subscriber, then A as the parent's subscriber.
    EXPECT_EQ(crowd.journal,
        (Journal{"B:added range", "1", "C:added range", "B:added range", "1", "A:added range"}));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].text.rfind("Composition::Controller: added { #", 0), 0u);
}

TEST(Delivery, LogLineIsWrittenWithNobodySubscribed)
{
    Part part;
    part.id = 3;
    LogCapture log;
    Sender("Story::Controller").send(Added<Part>(&part), 10);
    EXPECT_EQ(log.texts(), (Journal{"Story::Controller: added {part 3}"}));
    // A send to a record that nobody follows still logs, and it leaves no registry entry for that
    // record.
    EXPECT_EQ(Message::Details::Subscriber<Part>::registry().count(&part), 0u);
}

TEST(Delivery, NullRecordReachesTheEveryRecordSetTwice)
{
    Crowd crowd(2);
    Part part;
    crowd[0].follow<Part>(nullptr);
    crowd[1].follow(&part);
    Sender("S").send(Added<Part>(nullptr));
    // For a null record, the expected journal shows the every-part subscriber A reached twice. B,
    // which follows a real part, is not called.
    EXPECT_EQ(crowd.journal, (Journal{"A:added", "A:added"}));
}

TEST(Delivery, PublisherReceivesItsOwnMessage)
{
    // The class both publishes and subscribes. Publishing about a record it follows calls its own
    // notify exactly once.
    struct Both : Message::Publisher<Added<Part>>, Message::Subscriber<Added<Part>>
    {
        Both()
            : Message::Details::Agent("Both")
        {
        }
        void notify(const Added<Part>&) override { ++heard; }
        void go(const Part* part)
        {
            Message::Details::Subscriber<Part>::subscribe(part);
            publish(Added<Part>(part), 25);
        }
        int heard = 0;
    };
    Part part;
    Both both;
    both.go(&part);
    EXPECT_EQ(both.heard, 1);
}

TEST(Delivery, UnsubscribedBeforeItsTurnIsSkipped)
{
    Crowd crowd(3);
    Part part;
    for (int i = 0; i < 3; ++i)
        crowd[i].follow(&part);
    // A's hook unsubscribes B before B's turn, so the walk skips B and goes on to C.
    crowd[0].hook = [&](const std::string&) { crowd[1].leave(&part); };
    Sender("S").send(Added<Part>(&part));
    EXPECT_EQ(crowd.journal, (Journal{"A:added", "C:added"}));
}

TEST(Delivery, UnsubscribedAndSubscribedAgainBeforeItsTurnIsCalled)
{
    Crowd crowd(2);
    Part part;
    crowd[0].follow(&part);
    crowd[1].follow(&part);
    // B leaves and rejoins during A's call. It is still called for this delivery, and only once.
    crowd[0].hook = [&](const std::string&) {
        crowd[1].leave(&part);
        crowd[1].follow(&part);
    };
    Sender("S").send(Added<Part>(&part));
    EXPECT_EQ(crowd.journal, (Journal{"A:added", "B:added"}));
}

TEST(Delivery, EmptiedSetMidWalkStillServesWhoJoinsAgain)
{
    // All leave, which drops the record's entry; C joins again before its turn.
    Crowd crowd(3);
    Part part;
    for (int i = 0; i < 3; ++i)
        crowd[i].follow(&part);
    crowd[0].hook = [&](const std::string&) {
        for (int i = 0; i < 3; ++i)
            crowd[i].leave(&part);
        // C rejoins after the record's entry was dropped. It is still served in this walk, while
        // B, which did not rejoin, is skipped.
        crowd[2].follow(&part);
    };
    Sender("S").send(Added<Part>(&part));
    EXPECT_EQ(crowd.journal, (Journal{"A:added", "C:added"}));
}

TEST(Delivery, OwnUnsubscriptionDoesNotDisturbTheOthers)
{
    Crowd crowd(3);
    Part part;
    for (int i = 0; i < 3; ++i)
        crowd[i].follow(&part);
    // B leaving during its own call does not stop the walk, and C is still called.
    crowd[1].hook = [&](const std::string&) { crowd[1].leave(&part); };
    Sender("S").send(Added<Part>(&part));
    EXPECT_EQ(crowd.journal, (Journal{"A:added", "B:added", "C:added"}));
}

TEST(Delivery, SubscribedDuringDeliveryIsNotCalledForThatRecord)
{
    Crowd crowd(3);
    Part part;
    crowd[0].follow(&part);
    crowd[1].follow(&part);
    crowd[1].hook = [&](const std::string&) {
        crowd[2].follow(&part); // too late for this delivery
        crowd[0].follow<Part>(nullptr); // in time for the every-part one
    };
    Sender("S").send(Added<Part>(&part));
    // The trailing "A:added" comes from A's every-part subscription, made during B's call. C's
    // subscription to the part came too late.
    EXPECT_EQ(crowd.journal, (Journal{"A:added", "B:added", "A:added"}));
}

TEST(Delivery, DestroyedBeforeItsTurnIsSkipped)
{
    Crowd crowd(3);
    Part part;
    for (int i = 0; i < 3; ++i)
        crowd[i].follow(&part);
    // Destroying B inside A's call removes B before its turn, so only A and C are called.
    crowd[0].hook = [&](const std::string&) { crowd.destroy(1); };
    Sender("S").send(Added<Part>(&part));
    EXPECT_EQ(crowd.journal, (Journal{"A:added", "C:added"}));
}

TEST(Delivery, ReceiverThatDestroysItsOwnAgentLetsTheWalkGoOn)
{
    Crowd crowd(3);
    Part part;
    for (int i = 0; i < 3; ++i)
        crowd[i].follow(&part);
    // B destroys itself inside its own call, and the walk still goes on to C.
    crowd[1].hook = [&](const std::string&) { crowd.destroy(1); };
    Sender("S").send(Added<Part>(&part));
    EXPECT_EQ(crowd.journal, (Journal{"A:added", "B:added", "C:added"}));
}

TEST(Delivery, ThrowingReceiverEndsThePublication)
{
    Crowd crowd(4);
    Composition composition;
    Range range;
    range.parent = &composition;
    crowd[0].follow(&range);
    crowd[1].follow(&range);
    crowd[2].follow(&range);
    crowd[3].follow<Range>(nullptr);
    crowd[3].follow(&composition);
    // The exception propagates out of send and ends the publication at B.
    crowd[1].hook = [&](const std::string&) { throw std::runtime_error("handler failed"); };

    Sender sender("S");
    LogCapture log;
    log.verbosity(2);
    EXPECT_THROW(sender.send(Added<Range>(&range), 25), std::runtime_error);
    // C, the every-range delivery and the parent's are not reached.
    EXPECT_EQ(crowd.journal, (Journal{"A:added range", "B:added range"}));
    // The log line had already been written before the throw.
    EXPECT_EQ(log.lines.size(), 1u);

    // The next publication is delivered in full.
    crowd[1].hook = nullptr;
    crowd.journal.clear();
    sender.send(Added<Range>(&range), 25);
    // D appears twice, once as an every-range subscriber and once as a subscriber of the parent
    // composition.
    EXPECT_EQ(crowd.journal,
        (Journal{"A:added range", "B:added range", "C:added range", "D:added range", "D:added range"}));
}

TEST(Delivery, NestedPublicationRunsInsideTheReceiver)
{
    Crowd crowd(2);
    Part part;
    crowd[0].follow(&part);
    crowd[1].follow(&part);
    Sender sender("S");
    bool nested = false;
    // The flag makes A publish only once, so the nested Changed does not recurse. The nested
    // delivery reaches A and B before the outer Added gets to B.
    crowd[0].hook = [&](const std::string&) {
        if (!nested) {
            nested = true;
            sender.send(Changed<Part>(&part, &part));
        }
    };
    sender.send(Added<Part>(&part));
    EXPECT_EQ(crowd.journal, (Journal{"A:added", "A:changed", "B:changed", "B:added"}));
}

TEST(Delivery, ChildReachesItsParentsSubscribersAndFollowsANewParent)
{
    Journal journal;
    Composition first;
    Composition second;
    Range range;
    range.parent = &first;
    Listener ofFirst("first", journal);
    Listener ofSecond("second", journal);
    Listener ofEvery("every", journal);
    ofFirst.follow(&first);
    ofSecond.follow(&second);
    ofEvery.follow<Composition>(nullptr);
    Sender sender("S");

    // The parent step reaches only first's subscribers. ofEvery follows every composition but is
    // not called while the range has a parent.
    sender.send(Add<Range>(&range));
    EXPECT_EQ(journal, (Journal{"first:add range"}));

    journal.clear();
    Range moved = range;
    moved.parent = &second;
    range = moved; // the owner swaps the new state in, then tells
    sender.send(Changed<Range>(&range, &moved));
    // After the swap, the change reaches only the new parent's subscribers.
    EXPECT_EQ(journal, (Journal{"second:changed range"}));

    journal.clear();
    range.parent = nullptr;
    sender.send(Added<Range>(&range));
    // With no parent, the expected journal shows the parent step reaching the every-composition
    // subscriber instead.
    EXPECT_EQ(journal, (Journal{"every:added range"}));
}

TEST(Delivery, CommandsTravelThroughTheStorysSubscriptions)
{
    Journal journal;
    Story story;
    Story other;
    Listener controller("controller", journal);
    Listener helper("helper", journal);
    controller.follow(&story);
    helper.follow<Story>(nullptr);
    LogCapture log;
    Sender sender("StoryBoardScene");
    // Undo on the followed story reaches its controller and the every-story helper, while Undo on
    // the other story reaches only the helper. Both send at level 10, so there are two info lines
    // with the "message" head.
    sender.send(Undo(&story, 1), 10);
    sender.send(Undo(&other, 0), 10);
    EXPECT_EQ(journal, (Journal{"controller:undo", "helper:undo", "helper:undo"}));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].severity, google::GLOG_INFO);
    EXPECT_EQ(log.lines[0].text.rfind("StoryBoardScene: message { #", 0), 0u);
}

} // namespace
} // namespace Test
