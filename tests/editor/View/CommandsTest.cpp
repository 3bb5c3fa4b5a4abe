/*
 * Checks how command messages are routed. Story requests (part add, split, part cut) reach only
 * the agent subscribed to that particular story. Document commands (save/load, undo/redo,
 * copy/paste, transaction) reach the agent subscribed with a null story, which hears about every
 * story. The test agents write what they hear into a shared Journal, and LogCapture confirms that
 * each publish logs exactly one info line. A second test shows that once the document helper is
 * destroyed, its null-story subscription is gone and a command is still logged but reaches nobody.
 */
#include "ViewSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace Test {
namespace {

struct Tale
{
    int id = 0;
};

struct Shot
{
    int id = 0;
};

typedef Story::Details::BasicPartAddRequest<Tale> PartAdd;
typedef Story::Details::BasicSplitRequest<Tale> Split;
typedef Story::Details::BasicPartCutRequest<Tale, Shot> PartCut;
typedef State::SaveLoad<Tale> SaveLoad;
typedef State::UndoRedo<Tale> UndoRedo;
typedef State::CopyPaste<Tale> CopyPaste;
typedef State::Transaction<Tale> Transaction;

// Appends the story's id, or "none" for a null story, so journal lines and traces name the story.
std::string of(const Tale* story)
{
    return " of " + (story ? std::to_string(story->id) : std::string("none"));
}

// Takes the story requests about the stories it was given.
class StoryController : public Message::Subscriber<PartAdd, Split, PartCut>
{
public:
    explicit StoryController(Journal& journal)
        : Message::Details::Agent("Story::Controller")
        , journal(journal)
    {
    }

    // Subscribes to this one story only; requests about any other story pass it by.
    void own(const Tale* story) { Message::Details::Subscriber<Tale>::subscribe(story); }

    void notify(const PartAdd& m) override
    {
        // The part type is printed as its number, and a missing path as "-".
        journal.push_back("add type " + std::to_string(m.type) + " at " + std::to_string(m.index) + " " +
            (m.path ? m.path->toStdString() : std::string("-")) + of(m.object));
    }
    void notify(const Split& m) override { journal.push_back("split at " + std::to_string(m.position) + of(m.object)); }
    void notify(const PartCut& m) override
    {
        journal.push_back("cut " + std::to_string(m.part->id) + " to " + std::to_string(m.from) + ".." +
            std::to_string(m.to) + of(m.object));
    }

private:
    Journal& journal;
};

// Takes the document commands about every story.
class DocumentHelper : public Message::Subscriber<SaveLoad, UndoRedo, CopyPaste, Transaction>
{
public:
    explicit DocumentHelper(Journal& journal)
        : Message::Details::Agent("State::Controller")
        , journal(journal)
    {
        // A null story key subscribes to every story. The destructor removes the same key, which
        // the second test checks through the registry count.
        Message::Details::Subscriber<Tale>::subscribe(nullptr);
    }
    ~DocumentHelper() { Message::Details::Subscriber<Tale>::unsubscribe(nullptr); }

    void notify(const SaveLoad& m) override
    {
        journal.push_back("saveLoad " + std::to_string(m.kind) + " " +
            (m.path ? m.path->toStdString() : std::string("-")) + of(m.object));
    }
    void notify(const UndoRedo& m) override { journal.push_back("undoRedo " + std::to_string(m.kind) + of(m.object)); }
    void notify(const CopyPaste& m) override
    {
        journal.push_back("copyPaste " + std::to_string(m.kind) + of(m.object));
    }
    void notify(const Transaction& m) override
    {
        journal.push_back("transaction " + std::to_string(m.kind) + of(m.object));
    }

private:
    Journal& journal;
};

// Follows stories without taking any command.
class TaleView : public Message::View<Tale>
{
public:
    // Observes the owned story but takes no command, so it must never add to the journal.
    TaleView()
        : Message::Details::Agent("EditPanel")
    {
    }
};

class Sender : public Message::Publisher<PartAdd, Split, PartCut, SaveLoad, UndoRedo, CopyPaste, Transaction>
{
public:
    // The agent name is the head of each log line the sender writes.
    Sender()
        : Message::Details::Agent("MainWindow")
    {
    }
};

TEST(Commands, StoryRequestsReachTheStorysReceiverDocumentCommandsTheEveryStoryOne)
{
    Journal journal;
    Tale owned;
    owned.id = 1;
    Tale other;
    other.id = 2;
    Shot shot;
    shot.id = 7;
    const QString path("/clips/a.mov");

    StoryController stories(journal);
    stories.own(&owned);
    DocumentHelper document(journal);
    TaleView panel;
    panel.observe(&owned);
    Sender sender;

    struct Case
    {
        std::function<void(Sender&, const Tale*)> send;
        std::string heard;
        bool perStory;
    };
    // Every case is published at the command level.
    const int level = Message::commandLevel;
    const std::vector<Case> cases{
        {[&](Sender& s, const Tale* t) { s.publish(PartAdd(t, PartAdd::storyboardPart, 3, &path), level); },
            "add type 2 at 3 /clips/a.mov", true},
        {[&](Sender& s, const Tale* t) { s.publish(PartAdd(t, PartAdd::musicPart, 0, nullptr), level); },
            "add type 4 at 0 -", true},
        {[&](Sender& s, const Tale* t) { s.publish(Split(t, 1500), level); }, "split at 1500", true},
        {[&](Sender& s, const Tale* t) { s.publish(PartCut(t, &shot, 10, 90), level); }, "cut 7 to 10..90", true},
        {[&](Sender& s, const Tale* t) { s.publish(SaveLoad(t, &path, SaveLoad::save), level); },
            "saveLoad 0 /clips/a.mov", false},
        {[&](Sender& s, const Tale* t) { s.publish(UndoRedo(t, UndoRedo::redo), level); }, "undoRedo 1", false},
        {[&](Sender& s, const Tale* t) { s.publish(CopyPaste(t, CopyPaste::cut), level); }, "copyPaste 1", false},
        {[&](Sender& s, const Tale* t) { s.publish(Transaction(t, 3), level); }, "transaction 3", false},
    };

    for (const Case& c : cases) {
        // Covers an owned story, a story nobody subscribed to, and no story at all.
        for (const Tale* story : {static_cast<const Tale*>(&owned), static_cast<const Tale*>(&other),
                 static_cast<const Tale*>(nullptr)}) {
            SCOPED_TRACE(c.heard + of(story));
            journal.clear();
            LogCapture log;
            c.send(sender, story);
            // A command about no story is delivered twice to the agents
            // subscribed to every story: once for its story, once for all.
            const size_t times = c.perStory ? (story == &owned ? 1 : 0) : (story ? 1 : 2);
            // For example, a split about the unowned story gives no entry, while an undo about no
            // story gives two identical entries.
            EXPECT_EQ(journal, Journal(times, c.heard + of(story)));
            // Each publish logs one info line, however many agents hear it.
            EXPECT_EQ(log.heads(), (Journal{"MainWindow: message"}));
            EXPECT_EQ(log.severities, (std::vector<google::LogSeverity>{google::GLOG_INFO}));
        }
    }
}

TEST(Commands, DocumentCommandsReachNobodyOnceTheHelperIsGone)
{
    Journal journal;
    Tale story;
    {
        // The helper subscribes and unsubscribes within this scope.
        DocumentHelper document(journal);
    }
    EXPECT_EQ(Message::Details::Subscriber<Tale>::registry().count(nullptr), 0u);
    Sender sender;
    LogCapture log;
    sender.publish(UndoRedo(&story, UndoRedo::undo), Message::commandLevel);
    EXPECT_TRUE(journal.empty());
    // The command is still logged once, although nobody takes it.
    EXPECT_EQ(log.lines.size(), 1u);
}

} // namespace
} // namespace Test
