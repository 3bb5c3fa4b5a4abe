// The delivery log of messages about serializable records: their lines
// carry the object-graph dump; other records keep the plain one.

#include "TestSupport.h"

#include "../Serialization/Records.h"
#include "Message/Levels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>

namespace Test {
namespace {

using Message::Logger::Formatter;

// The display form of a record's id in the log.
template <class T>
std::string tag(const T* record)
{
    return Formatter::hash(static_cast<long long>(
        reinterpret_cast<std::intptr_t>(static_cast<const Message::Details::Serializer::Base*>(record))));
}

template <class T>
bool logKnows(const T* record)
{
    return Message::Logger::serializer().resolver->resolve<T>(record) != 0;
}

// The log serializer lives for the whole run, and a record at an address an
// earlier test used counts as printed: forget the test's records on the way
// in and on the way out.
class Fresh
{
public:
    template <class... T>
    explicit Fresh(const T*... records)
        : forget([=] { (Message::Logger::serializer().resolver->forget(records), ...); })
    {
        forget();
    }
    ~Fresh() { forget(); }

private:
    std::function<void()> forget;
};

struct Plain
{
    int value = 42;
};

std::ostream& operator<<(std::ostream& stream, const Plain& plain)
{
    return stream << "value=" << plain.value;
}

// A command about the whole story.
struct Rewind : Message::Types::Message<Demo::Story>
{
    explicit Rewind(const Demo::Story* story)
        : ::Message::Types::Message<Demo::Story>(story)
    {
    }
};

class Clerk : public Message::Publisher<Add<Demo::Area>, Change<Demo::Area>, Remove<Demo::Area>, Added<Demo::Area>,
                  Changed<Demo::Area>, Removed<Demo::Area>, Added<Plain>, Rewind>
{
public:
    Clerk()
        : Message::Details::Agent("Clerk")
    {
    }
};

std::string areaText(const Demo::Area& area)
{
    std::ostringstream text;
    text << " { #" << tag(&area) << " <Area> x: " << area.x << " y: " << area.y << " width: " << area.width
         << " height: " << area.height << " }";
    return text.str();
}

TEST(RecordLog, RequestsAndNoticesDumpTheRecordInFullEveryTime)
{
    Clerk clerk;
    Demo::Area area;
    area.width = 640;
    area.height = 480;
    Demo::Area old;
    Fresh fresh(&area, &old);
    LogCapture log;
    log.verbosity(2);

    struct Case
    {
        const char* word;
        int level;
        std::function<void()> publish;
    };
    const Case cases[] = {
        {"add", 10, [&] { clerk.publish(Add<Demo::Area>(&area), 10); }},
        {"added", 25, [&] { clerk.publish(Added<Demo::Area>(&area), 25); }},
        {"changed", 10, [&] { clerk.publish(Changed<Demo::Area>(&area, &old), 10); }},
        {"remove", 9, [&] { clerk.publish(Remove<Demo::Area>(&area), 9); }},
        {"removed", 25, [&] { clerk.publish(Removed<Demo::Area>(&area), 25); }},
    };
    for (const Case& c : cases) {
        log.lines.clear();
        c.publish();
        // Printed before, yet in full again; the old state never.
        EXPECT_EQ(log.texts(), std::vector<std::string>{std::string("Clerk: ") + c.word + areaText(area)})
            << c.word << " at " << c.level;
    }
    EXPECT_FALSE(logKnows(&old));
}

TEST(RecordLog, ChangeShowsItsTargetByReferenceAndTheWantedStateInFull)
{
    Clerk clerk;
    Demo::Area area;
    area.width = 640;
    Demo::Area wanted = area;
    wanted.width = 800;
    Fresh fresh(&area, &wanted);
    LogCapture log;

    // The log has not met the target yet: its fields are shown once.
    clerk.publish(Change<Demo::Area>(&area, &wanted), 10);
    clerk.publish(Change<Demo::Area>(&area, &wanted), 10);
    const std::string bare = " { #" + tag(&area) + " }";
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Clerk: change" + areaText(area) + areaText(wanted),
                               "Clerk: change" + bare + areaText(wanted)}));

    // A full dump leaves the target known too.
    Demo::Area other;
    Fresh alsoFresh(&other);
    log.lines.clear();
    clerk.publish(Added<Demo::Area>(&other), 10);
    clerk.publish(Change<Demo::Area>(&other, &wanted), 10);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1].text, "Clerk: change { #" + tag(&other) + " }" + areaText(wanted));
}

TEST(RecordLog, CommandShowsItsStoryByReference)
{
    Clerk clerk;
    Demo::Story story;
    story.title = "Holiday";
    Fresh fresh(&story, static_cast<const Demo::Video*>(&story), static_cast<const Demo::Audio*>(&story),
        &story.transitionsDescription);
    LogCapture log;

    clerk.publish(Rewind(&story), ::Message::commandLevel);
    clerk.publish(Rewind(&story), ::Message::commandLevel);
    ASSERT_EQ(log.lines.size(), 2u);
    const std::string head = "Clerk: message { #" + tag(&story);
    EXPECT_EQ(log.lines[0].text.rfind(head + " <Story> parts: [ ]", 0), 0u) << log.lines[0].text;
    EXPECT_NE(log.lines[0].text.find(" title: Holiday"), std::string::npos) << log.lines[0].text;
    EXPECT_EQ(log.lines[1].text, head + " }");
}

TEST(RecordLog, OtherRecordsKeepThePlainDump)
{
    Clerk clerk;
    Plain plain;
    LogCapture log;
    clerk.publish(Added<Plain>(&plain), 10);
    std::ostringstream address;
    address << static_cast<const void*>(&plain);
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Clerk: added { #" + address.str() + " value=42 }"});
}

TEST(RecordLog, ALineThatIsNotWrittenDumpsNothing)
{
    Clerk clerk;
    Demo::Area area;
    Demo::Area wanted;
    Demo::Story story;
    Fresh fresh(&area, &wanted, &story, static_cast<const Demo::Video*>(&story),
        static_cast<const Demo::Audio*>(&story), &story.transitionsDescription);
    LogCapture log;

    // Verbose lines without the verbosity.
    log.verbosity(1);
    clerk.publish(Added<Demo::Area>(&area), 25);
    clerk.publish(Change<Demo::Area>(&area, &wanted), 35);
    // Warning and info lines below glog's minimum severity.
    FLAGS_minloglevel = google::GLOG_ERROR;
    clerk.publish(Remove<Demo::Area>(&area), 9);
    clerk.publish(Rewind(&story), 10);
    FLAGS_minloglevel = google::GLOG_INFO;

    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(logKnows(&area));
    EXPECT_FALSE(logKnows(&wanted));
    EXPECT_FALSE(logKnows(&story));

    // So the first written line is the first to show the target's fields.
    clerk.publish(Change<Demo::Area>(&area, &wanted), 10);
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Clerk: change" + areaText(area) + areaText(wanted)});
}

} // namespace
} // namespace Test
