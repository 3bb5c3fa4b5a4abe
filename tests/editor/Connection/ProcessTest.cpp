// The connection record, its log form and the difference that process
// reports between two states.

#include "ConnectionSupport.h"

#include "Connection/RawView.h"
#include "Message/Logger.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace {

using Connection::RawObject;
using Test::Journal;

// Objects a..z at ascending addresses.
char pool[26];

// Only 'a' through 'z' map into the pool. Because the pool is one array, alphabetical order is
// also address order, which lets the expected orders below be written in letters.
const void* at(char letter)
{
    return &pool[letter - 'a'];
}

// The inverse of at: turns a pool address back into its letter.
std::string letterOf(const void* p)
{
    return std::string(1, static_cast<char>('a' + (static_cast<const char*>(p) - pool)));
}

// "a:xy b:" is source a connected to x and y, and source b without targets.
RawObject parse(const std::string& text)
{
    RawObject record;
    std::istringstream words(text);
    std::string word;
    // Each word's first character is the source, and the characters from index 2 on are its
    // targets; the character at index 1 is not checked. operator[] creates the entry, so "b:"
    // registers b with no targets, and a repeated source word merges into the same entry.
    while (words >> word) {
        RawObject::Targets& targets = record.connections[at(word[0])];
        for (std::size_t i = 2; i < word.size(); ++i)
            targets.insert(at(word[i]));
    }
    return record;
}

// A raw view that logs each untyped callback as its name followed by the letters involved, for
// example "connectionAdded bx".
class Recorder : public Connection::RawView
{
public:
    Recorder()
        : Message::Details::Agent("Recorder")
    {
    }

    // Calls the protected process directly with two records, either of which may be null.
    void run(const RawObject* now, const RawObject* before) { process(now, before); }

    Journal journal;

protected:
    void sourceAdded(const void* s) override { journal.push_back("sourceAdded " + letterOf(s)); }
    void sourceRemoved(const void* s) override { journal.push_back("sourceRemoved " + letterOf(s)); }
    void targetAdded(const void* t) override { journal.push_back("targetAdded " + letterOf(t)); }
    void targetRemoved(const void* t) override { journal.push_back("targetRemoved " + letterOf(t)); }
    void connectionAdded(const void* s, const void* t) override
    {
        journal.push_back("connectionAdded " + letterOf(s) + letterOf(t));
    }
    void connectionRemoved(const void* s, const void* t) override
    {
        journal.push_back("connectionRemoved " + letterOf(s) + letterOf(t));
    }
};

struct Case
{
    const char* title;
    // These fields are parsed with parse; expected is the exact callback sequence.
    const char* now;    // null: no state
    const char* before; // null: no state
    Journal expected;
};

// The expected lists show additions reported before removals. Additions go sources, then targets,
// then connections; removals go connections, then sources, then targets; each pass runs in
// ascending address order. For example, "a:x" against "b:y" adds a, x and ax, then removes by, b
// and y.
TEST(ConnectionProcess, ReportsTheDifferenceInItsOrder)
{
    const Case cases[] = {
        {"a new source without targets", "a:", nullptr, {"sourceAdded a"}},
        {"equal states", "a:xy b:y", "a:xy b:y", {}},
        {"no states", nullptr, nullptr, {}},
        {"a target moves between sources", "a: b:x", "a:x b:",
            {"connectionAdded bx", "connectionRemoved ax"}},
        {"one source comes, another goes", "a:x", "b:y",
            {"sourceAdded a", "targetAdded x", "connectionAdded ax", "connectionRemoved by", "sourceRemoved b",
                "targetRemoved y"}},
        {"addresses ascend within each pass", "b:zx a:y", nullptr,
            {"sourceAdded a", "sourceAdded b", "targetAdded x", "targetAdded y", "targetAdded z",
                "connectionAdded ay", "connectionAdded bx", "connectionAdded bz"}},
        {"a removed source takes its connections, a shared target stays", "b:y", "a:xy b:y",
            {"connectionRemoved ax", "connectionRemoved ay", "sourceRemoved a", "targetRemoved x"}},
        {"a record going away", nullptr, "a:x b:",
            {"connectionRemoved ax", "sourceRemoved a", "sourceRemoved b", "targetRemoved x"}},
        {"a second source for a present target", "a:x b:x", "a:x b:", {"connectionAdded bx"}},
        {"one address as source and as target", "a:a", nullptr,
            {"sourceAdded a", "targetAdded a", "connectionAdded aa"}},
    };
    for (const Case& c : cases) {
        // A null text gives an empty record here and a null pointer for run below. Each case gets
        // a fresh Recorder, so journals never mix.
        const RawObject now = c.now ? parse(c.now) : RawObject();
        const RawObject before = c.before ? parse(c.before) : RawObject();
        Recorder recorder;
        recorder.run(c.now ? &now : nullptr, c.before ? &before : nullptr);
        EXPECT_EQ(recorder.journal, c.expected) << c.title;
    }
}

TEST(ConnectionProcess, SameRecordTwiceReportsNothing)
{
    const RawObject record = parse("a:xy b:");
    Recorder recorder;
    // The very same record as both the old and the new state.
    recorder.run(&record, &record);
    EXPECT_TRUE(recorder.journal.empty());
}

TEST(ConnectionRecord, RemoveSourceAndRemoveConnection)
{
    RawObject record = parse("a:xy");

    // An unknown source: nothing happens.
    record.removeSource(at('b'));
    EXPECT_EQ(record.connections, parse("a:xy").connections);

    // Removing a connection of an unregistered source registers it.
    EXPECT_EQ(&record.removeConnection(at('c'), at('x')), &record);
    // The source that was not registered before, c, now appears with an empty target set.
    EXPECT_EQ(record.connections, parse("a:xy c:").connections);

    // The last target goes, the source stays.
    record.removeConnection(at('a'), at('x')).removeConnection(at('a'), at('y'));
    EXPECT_EQ(record.connections, parse("a: c:").connections);

    // Both mutators return the record itself, so calls can be chained.
    EXPECT_EQ(&record.removeSource(at('a')), &record);
    EXPECT_EQ(record.connections, parse("c:").connections);
}

TEST(ConnectionRecord, CopyAndSwapCarryTypesAndMap)
{
    RawObject a = parse("a:x");
    a.sourceType = &typeid(::Test::Clip);
    a.targetType = &typeid(::Test::Frame);
    // The copy keeps both type pointers as well as the map.
    RawObject copy(a);
    EXPECT_EQ(copy.sourceType, a.sourceType);
    EXPECT_EQ(copy.targetType, a.targetType);
    EXPECT_EQ(copy.connections, a.connections);

    RawObject b;
    // Swaps the whole state: a takes b's empty map and null types, and b takes a's.
    Message::exchangeStates(a, b);
    EXPECT_EQ(a.sourceType, nullptr);
    EXPECT_TRUE(a.connections.empty());
    EXPECT_EQ(b.targetType, &typeid(::Test::Frame));
    EXPECT_EQ(b.connections, parse("a:x").connections);
}

std::string tagOf(const void* p)
{
    // Formats an address with the logger's own hash, the same form the dump prints after '#' and
    // '?'.
    return Message::Logger::Formatter::hash(static_cast<long long>(reinterpret_cast<std::intptr_t>(p)));
}

std::string dump(const RawObject& record)
{
    std::ostringstream os;
    Message::Logger::fullDump(os, &record);
    return os.str();
}

TEST(ConnectionRecord, LogDumpShowsTheMapOnly)
{
    RawObject record;
    // The head tag is taken from the Serializer::Base subobject's address, which can differ from
    // &record when there are several base classes.
    const Message::Details::Serializer::Base* identity = &record;
    const std::string head = " { #" + tagOf(identity) + " <Connection>";
    EXPECT_EQ(dump(record), head + " { } }");

    // Parsed out of order, but the dump lists a before b and x before z, in ascending address
    // order. The source and target types set below do not appear in it.
    record = parse("b:y a:zx");
    record.sourceType = &typeid(::Test::Clip);
    record.targetType = &typeid(::Test::Frame);
    const std::string a = " ?" + tagOf(at('a')) + " [ ?" + tagOf(at('x')) + " ?" + tagOf(at('z')) + " ]";
    const std::string b = " ?" + tagOf(at('b')) + " [ ?" + tagOf(at('y')) + " ]";
    EXPECT_EQ(dump(record), head + " {" + a + b + " } }");
}

} // namespace
