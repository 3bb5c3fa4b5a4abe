/*
 * Checks how messages print and what fields they carry. Each message streams its word, then its
 * record's dump. The dump comes from a Message::Logger::Dump specialisation when there is one (the
 * part's from TestSupport.h, or the family one for Logged below). Otherwise it is the plain "{
 * #address ... }" form, which uses the record's operator<< where it exists. Change shows its
 * target by reference and its wanted state in full, while Changed shows only the record it names.
 * The file also checks which message types are polymorphic and how the significance test picks a
 * record's own isSignificantChange.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace Test {
namespace {

// Renders a message through its operator<< into a string.
template <class M>
std::string text(const M& message)
{
    std::ostringstream stream;
    stream << message;
    return stream.str();
}

TEST(MessageText, WordThenDump)
{
    Part a;
    a.id = 1;
    Part b;
    b.id = 2;
    EXPECT_EQ(text(Add<Part>(&a)), "add {part 1}");
    EXPECT_EQ(text(Remove<Part>(&a)), "remove {part 1}");
    EXPECT_EQ(text(Added<Part>(&a)), "added {part 1}");
    EXPECT_EQ(text(Removed<Part>(&a)), "removed {part 1}");
    // The record by reference, then the wanted state in full.
    EXPECT_EQ(text(Change<Part>(&a, &b)), "change {#part 1} {part 2}");
    // The same record as both target and wanted state still yields both dumps.
    EXPECT_EQ(text(Change<Part>(&a, &a)), "change {#part 1} {part 1}");
    // The old state is never written.
    EXPECT_EQ(text(Changed<Part>(&b, &a)), "changed {part 2}");
}

TEST(MessageText, CommandsPrintTheWordAndTheirStoryOnly)
{
    Story story;
    const std::string undo = text(Undo(&story, 0));
    // The kind is not printed: two undos that differ only in kind give the same text.
    EXPECT_EQ(undo, text(Undo(&story, 1)));
    std::ostringstream address;
    address << static_cast<const void*>(&story);
    // With no Dump specialisation for Story, a command prints the generic word "message" and only
    // the story's address.
    EXPECT_EQ(undo, "message { #" + address.str() + " }");
}

struct Plain
{
    int value = 42;
};

std::ostream& operator<<(std::ostream& stream, const Plain& plain)
{
    return stream << "value=" << plain.value;
}

struct Bare
{
};

TEST(MessageText, PlainDumpWithoutALogger)
{
    Plain plain;
    Bare bare;
    std::ostringstream plainAddress;
    plainAddress << static_cast<const void*>(&plain);
    std::ostringstream bareAddress;
    bareAddress << static_cast<const void*>(&bare);

    EXPECT_EQ(text(Added<Plain>(&plain)), "added { #" + plainAddress.str() + " value=42 }");
    // The plain form keeps the reference-then-full shape: the first braces hold only the address.
    EXPECT_EQ(text(Change<Plain>(&plain, &plain)),
        "change { #" + plainAddress.str() + " } { #" + plainAddress.str() + " value=42 }");
    // Bare has no operator<<, so its dump holds just the address.
    EXPECT_EQ(text(Removed<Bare>(&bare)), "removed { #" + bareAddress.str() + " }");
    // A null record prints NULL where the address would be.
    EXPECT_EQ(text(Added<Plain>(nullptr)), "added { #NULL }");
}

// A logger that dumps a whole family of records plugs in once, through a
// partial specialisation of the hook.
struct Logged
{
    int serial = 0;
};

struct Clip : Logged
{
};

} // namespace
} // namespace Test

namespace Message {
namespace Logger {
// Enabled for every type derived from Logged, so Clip gets this dump without a specialisation of
// its own.
template <class T>
struct Dump<T, std::enable_if_t<std::is_base_of<Test::Logged, T>::value>>
{
    static void full(std::ostream& stream, const T* object) { stream << " {logged " << object->serial << "}"; }
    static void reference(std::ostream& stream, const T* object) { stream << " {#" << object->serial << "}"; }
};
} // namespace Logger
} // namespace Message

namespace Test {
namespace {

TEST(MessageText, LoggerPlugsInForAFamilyOfRecords)
{
    Clip a;
    a.serial = 4;
    Clip b;
    b.serial = 5;
    // The target shows as a serial reference, and the wanted state in full.
    EXPECT_EQ(text(Change<Clip>(&a, &b)), "change {#4} {logged 5}");
    EXPECT_EQ(text(Removed<Clip>(&b)), "removed {logged 5}");
}

TEST(MessageTypes, FieldsAsTheSendersFillThem)
{
    Part part;
    Part wanted;
    const Add<Part> add(&part);
    EXPECT_EQ(add.object, &part);
    // Add and Remove fill value with the same pointer as object.
    EXPECT_EQ(add.value, &part);
    const Change<Part> change(&part, &wanted);
    EXPECT_EQ(change.object, &part);
    EXPECT_EQ(change.value, &wanted);
    const Remove<Part> remove(&part);
    EXPECT_EQ(remove.object, &part);
    EXPECT_EQ(remove.value, &part);
    const Changed<Part> changed(&part, &wanted);
    EXPECT_EQ(changed.object, &part);
    // Changed keeps its second pointer as old, not as value.
    EXPECT_EQ(changed.old, &wanted);

    // Only an add request has an identity of its own for the serializer.
    static_assert(std::is_base_of<Message::Serializable<Add<Part>>, Add<Part>>::value, "");
    static_assert(std::is_polymorphic<Add<Part>>::value, "");
    static_assert(!std::is_polymorphic<Change<Part>>::value, "");
    static_assert(!std::is_polymorphic<Changed<Part>>::value, "");
    // A command names its record type through RecordType, taken from its Message base.
    static_assert(std::is_same<Undo::RecordType, Story>::value, "");
}

// A record with a significance test of its own: only the volume counts.
struct Tested
{
    int volume = 0;
    bool selected = false;
    static bool isSignificantChange(const Tested* a, const Tested* b) { return a->volume != b->volume; }
};

TEST(MessageTypes, SignificanceUsesTheRecordsOwnTestElseEveryChangeCounts)
{
    Tested a;
    Tested b = a;
    b.selected = true;
    // Only selected differs, which Tested's own test ignores.
    EXPECT_FALSE(Message::Types::Details::isSignificantChange(&a, &b));
    b.volume = 5;
    EXPECT_TRUE(Message::Types::Details::isSignificantChange(&a, &b));
    // A volume difference counts in either argument order.
    EXPECT_TRUE(Message::Types::Details::isSignificantChange(&b, &a));

    typedef Message::Types::Details::IsSignificantChangeHelper<Tested> Helper;
    // Asked through its Base branch with the same record twice, the helper reports no significant
    // change.
    EXPECT_FALSE(Helper::helper<Helper::Base>(&a, &a, 0));

    Part p;
    Part q = p;
    // Part has no test of its own, so any change counts, even between equal copies.
    EXPECT_TRUE(Message::Types::Details::isSignificantChange(&p, &q));
}

} // namespace
} // namespace Test
