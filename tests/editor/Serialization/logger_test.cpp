#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "Message/Logger.h"
#include "Records.h"
#include "Streams.h"

namespace {

using Message::Logger::Formatter;
typedef Message::Serializer<Formatter> LogWriter;

// Dumps through a serializer of the test's own, so no other test's dumps
// decide what is printed in full.
template<class T>
std::string dump(LogWriter& s, T const* p)
{
    std::ostringstream os;
    Formatter f(&os);
    // The serializer keeps its resolver across calls, so what one dump printed in full is a bare
    // reference in the next; the formatter is set for one save and cleared so the serializer keeps
    // no pointer to the local f.
    s.formatter = &f;
    s.save(p);
    s.formatter = nullptr;
    return os.str();
}

template<class T>
std::string tag(T const* p)
{
    return Formatter::hash(Demo::idOf(p));
}

TEST(LogDump, HashGivesFourLetters)
{
    struct Case { long long value; char const* letters; };
    for (Case c : {Case{1, "KCFN"}, Case{16, "EGBD"}, Case{255, "LJOM"}, Case{4096, "CHIA"}, Case{0, "NULL"}}) {
        EXPECT_EQ(Formatter::hash(c.value), c.letters) << c.value;
    }
    std::string negative = Formatter::hash(-1);
    ASSERT_EQ(negative.size(), 4u);
    for (char ch : negative)
        EXPECT_TRUE(ch >= 'A' && ch <= 'P');
}

TEST(LogDump, AreaDumpedInFullThenAsReference)
{
    Demo::Area area;
    area.width = 640;
    area.height = 480;
    LogWriter s;
    std::string text = dump(s, &area);
    // Normalise the address-based id to the one of the worked example.
    std::string expected = " { #" + tag(&area) + " <Area> x: 0 y: 0 width: 640 height: 480 }";
    EXPECT_EQ(text, expected);
    EXPECT_EQ(Formatter::hash(4096), "CHIA");

    Demo::Composition c;
    c.area = &area;
    // Same serializer, so the area already printed appears inside the composition only as its bare
    // id.
    std::string outer = dump(s, &c);
    EXPECT_NE(outer.find(" area: { #" + tag(&area) + " }"), std::string::npos) << outer;
}

TEST(LogDump, NullsEmptiesBooleansAndStrings)
{
    Demo::Part part;
    QString name(QStringLiteral("clip"));
    // The name has a NUL after clip; the expected text stops there, and the boolean prints as Y.
    name.append(QChar(0)).append(QStringLiteral("hidden"));
    part.name = &name;
    part.selected = true;
    LogWriter s;
    std::string text = dump(s, &part);
    EXPECT_EQ(text, " { #" + tag(&part) + " <StoryPart> story: { #NULL } fileRange: { #NULL } file: { #NULL }"
                    " name: :clip type: 1 selected:Y volume: 100 }");

    Demo::Part other;
    QString empty("");
    other.name = &empty;
    // An empty string prints as a bare colon, a null string pointer as :<NULL>, an empty set as [
    // ].
    EXPECT_NE(dump(s, &other).find(" name: : type:"), std::string::npos);
    Demo::Part absent;
    EXPECT_NE(dump(s, &absent).find(" name: :<NULL> type:"), std::string::npos);

    Demo::Composition c;
    EXPECT_NE(dump(s, &c).find(" markers: [ ] range:"), std::string::npos);
}

TEST(LogDump, CyclesEndAndSharedObjectsPrintOnce)
{
    Demo::Story story;
    Demo::Part a, b;
    a.story = &story;
    b.story = &story;
    story.parts = {&a, &b, &a};
    LogWriter s;
    std::string text = dump(s, &a);
    // a, then the story in full inside it, with a as a bare reference and b in full.
    std::string bare = " { #" + tag(&a) + " }";
    // " parts: [" is 9 characters, so a's bare reference must come straight after it: a was
    // already in progress when the story inside it listed its parts.
    size_t parts = text.find(" parts: [");
    ASSERT_NE(parts, std::string::npos) << text;
    EXPECT_EQ(text.find(bare, parts), parts + 9);
    size_t count = 0;
    for (size_t at = text.find("<StoryPart>"); at != std::string::npos; at = text.find("<StoryPart>", at + 1))
        ++count;
    EXPECT_EQ(count, 2u); // a and b, each once
    EXPECT_EQ(text.find("<Story>"), text.rfind("<Story>"));

    // Dumped again: the story is now a bare reference.
    std::string again = dump(s, &b);
    // b was printed in full inside the first dump, so the same serializer now gives only its id.
    EXPECT_EQ(again, " { #" + tag(&b) + " }");
}

TEST(LogDump, CompositeRecordSharesOneIdAcrossItsParts)
{
    Demo::AudioTrack track;
    LogWriter s;
    std::string id = tag(static_cast<Demo::AudioTrack const*>(&track));
    std::string text = dump(s, static_cast<Demo::AudioTrack const*>(&track));
    // Both base parts carry the composite's id, in the order serialize hands them over: Audio,
    // then Track.
    EXPECT_EQ(text, " { #" + id + " <AudioTrack> { #" + id + " <Audio> sampleRate: 44100 channels: 2 }"
                    " { #" + id + " <Track> file: { #NULL } } }");
    EXPECT_EQ(dump(s, static_cast<Demo::AudioTrack const*>(&track)), " { #" + id + " }");

    // The story's description is an object of its own.
    Demo::Story story;
    std::string storyText = dump(s, &story);
    // A value member has an address of its own, hence its own id and its own full entry.
    std::string descriptionId = tag(&story.transitionsDescription);
    EXPECT_NE(descriptionId, tag(&story));
    EXPECT_NE(storyText.find("transitionsDescription: { #" + descriptionId + " <TransitionsDescription>"),
              std::string::npos) << storyText;
}

TEST(LogDump, ForgetOneTypeKeepsTheOthers)
{
    Demo::AudioTrack track;
    Demo::AudioTrack const* p = &track;
    LogWriter s;
    dump(s, p);
    // forget drops only the Audio entry of p: resolve then answers 0 for Audio while AudioTrack
    // keeps its id, and p dumped as an Audio prints in full again.
    s.resolver->forget<Demo::Audio>(p);
    EXPECT_EQ(s.resolver->resolve<Demo::Audio>(p), 0);
    EXPECT_EQ(s.resolver->resolve<Demo::AudioTrack>(p), Demo::idOf(p));
    EXPECT_NE(dump(s, static_cast<Demo::Audio const*>(p)).find("<Audio>"), std::string::npos);
}

TEST(Resolver, ReplaceMovesOneTypeOfAnObject)
{
    Demo::AudioTrack track;
    Demo::Audio separate;
    Message::Details::Serializer::Resolver r;
    // remember takes the object, its stream id, a type and an address; the third call files a
    // Track address of 1234 under the same id 5.
    r.remember(&separate, 5, Message::Details::Serializer::typeOf<Demo::Audio>(),
               Message::Details::Serializer::addressOf<Demo::Audio>(&separate));
    r.remember(&track, 9, Message::Details::Serializer::typeOf<Demo::Track>(),
               Message::Details::Serializer::addressOf<Demo::Track>(&track));
    r.remember(&separate, 5, Message::Details::Serializer::typeOf<Demo::Track>(), 1234);
    Demo::Audio const* inside = &track;
    // replace moves the Audio entry of id 5 from the separate audio to the track's Audio part and
    // leaves the Track entry of id 5 alone.
    r.replace<Demo::Audio>(&separate, inside);
    EXPECT_EQ(r.resolve<Demo::Audio>(inside), 5);
    EXPECT_EQ(r.resolve<Demo::Audio>(&separate), 0);
    EXPECT_EQ(r.find<Demo::Audio>(5), inside);
    EXPECT_EQ(r.objects[5][Message::Details::Serializer::typeOf<Demo::Track>()], 1234);
}

TEST(LogDump, FullDumpReprintsTheRecordButNotWhatItReaches)
{
    auto area = std::make_unique<Demo::Area>();
    auto composition = std::make_unique<Demo::Composition>();
    composition->area = area.get();
    std::ostringstream first, second;
    // fullDump uses the serializer from Message::Logger::serializer(), shared across calls, so the
    // second dump reprints the composition but shows the area only as a reference.
    Message::Logger::fullDump(first, static_cast<Demo::Composition const*>(composition.get()));
    Message::Logger::fullDump(second, static_cast<Demo::Composition const*>(composition.get()));
    EXPECT_NE(first.str().find("<Area>"), std::string::npos);
    EXPECT_NE(second.str().find("<Object>"), std::string::npos);
    EXPECT_EQ(second.str().find("<Area>"), std::string::npos);
    // The shared serializer would otherwise keep these addresses after the unique_ptrs free them,
    // and a later object at a reused address would print as a bare reference.
    Message::Logger::serializer().resolver->forget<Demo::Area>(area.get());
    Message::Logger::serializer().resolver->forget<Demo::Composition>(composition.get());
}

// A record with the log-only kinds of values.
struct Connections : Message::Serializable<Connections>
{
    // Untyped addresses, as map keys or set elements, print as ? and the hash of the raw address,
    // not through baseOf; the enum below prints as its number and the unsigned count above the int
    // range in full.
    std::map<void const*, std::set<void const*>> links;
    std::map<::Types::String const*, ::Types::String const*> names;
    double ratio = 0.5;
    unsigned int count = 4000000000u;
    enum class State { Idle, Playing = 3 } state = State::Playing;
    ::Types::Image const* preview = nullptr;

    template<class A>
    void serialize(A& a)
    {
        a.type("Raw");
        a.field("links", links);
        a.field("names", names);
        a.field("ratio", ratio);
        a.field("count", count);
        a.field("state", state);
        a.field("preview", preview);
    }
};

TEST(LogDump, MapsOfAddressesAndStrings)
{
    Connections c;
    int x = 0, y = 0;
    c.links[&x] = {&y};
    QString k("key"), v("value");
    c.names[&k] = &v;
    LogWriter s;
    std::string text = dump(s, &c);
    std::string hx = Formatter::hash(reinterpret_cast<std::intptr_t>(&x));
    std::string hy = Formatter::hash(reinterpret_cast<std::intptr_t>(&y));
    EXPECT_NE(text.find(" links: { ?" + hx + " [ ?" + hy + " ] }"), std::string::npos) << text;
    EXPECT_NE(text.find(" names: { :key :value }"), std::string::npos) << text;
    EXPECT_NE(text.find(" ratio: 0.5 count: 4000000000 state: 3 preview: ?NULL }"), std::string::npos) << text;
}

} // namespace
