/*
 * Tests how a bare agent logs. Lifecycle lines appear at verbosity two under the agent's name,
 * while a copied companion keeps the owner's name and writes no lifecycle lines. A message level
 * maps to a glog severity and to the verbosity it needs. The text of a line that is not written is
 * never formatted, and neither is a published message's dump. Each test opens a LogCapture and
 * reads the lines that reached glog while the capture was alive.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace Test {
namespace {

// A bare agent, as the most derived class of a participant names it.
class Named : public Message::Details::Agent
{
public:
    explicit Named(const std::string& name)
        : Message::Details::Agent(name)
    {
    }
    // Copying an agent makes a companion. As the tests expect, it keeps the owner's name but does
    // not log its own creation or destruction.
    Named(const Named& owner) = default;
};

// Text whose formatting is counted.
struct Counted
{
    int* formatted;
};

std::ostream& operator<<(std::ostream& stream, const Counted& c)
{
    // Counts every time the text is streamed, so a test can tell whether a line was formatted, not
    // only whether it was written.
    ++*c.formatted;
    return stream << "counted";
}

TEST(AgentLog, NamedAgentWritesCreatedAndDestroyedAtVerbosityTwo)
{
    LogCapture log;
    log.verbosity(2);
    {
        Named agent("Story::Controller");
    }
    // At verbosity two both lifecycle lines arrive as info from Details.h. At verbosity one, the
    // second block shows neither line is written.
    ASSERT_EQ(log.texts(), (std::vector<std::string>{"Story::Controller: created", "Story::Controller: destroyed"}));
    for (const LogCapture::Line& line : log.lines) {
        EXPECT_EQ(line.severity, google::GLOG_INFO);
        EXPECT_EQ(line.file, "Details.h");
    }

    log.lines.clear();
    log.verbosity(1);
    {
        Named agent("Story::Controller");
    }
    EXPECT_TRUE(log.lines.empty());
}

TEST(AgentLog, CompanionBorrowsTheNameAndStaysSilent)
{
    Named owner("EditPanel");
    // The capture starts after the owner is built, so the owner's own "created" line is not among
    // the captured texts.
    LogCapture log;
    log.verbosity(9);
    {
        Named companion(owner);
        EXPECT_EQ(companion.name, "EditPanel");
        EXPECT_FALSE(companion.logsLifecycle);
        // Level 10 is info written at any verbosity, so a companion's own lines still appear,
        // prefixed with the borrowed name.
        companion.log("a line of its own", 10);
    }
    EXPECT_TRUE(owner.logsLifecycle);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"EditPanel: a line of its own"}));
}

struct LevelCase
{
    int level;
    google::LogSeverity severity;
    int verbosityNeeded; // 0: written at any verbosity
    int sourceLine; // of the statement in Details.h, shown in glog's prefix
};

TEST(AgentLog, LevelSelectsSeverityAndVerbosity)
{
    // The table expects these results. Levels below 10, negatives included, are warnings. Levels
    // 10 to 19 are info at any verbosity, 20 to 29 need verbosity 2, and 30 and above need 3. For
    // a level that needs some verbosity, the loop first checks that one step lower writes nothing.
    const LevelCase cases[] = {
        {-3, google::GLOG_WARNING, 0, 50},
        {9, google::GLOG_WARNING, 0, 50},
        {10, google::GLOG_INFO, 0, 52},
        {19, google::GLOG_INFO, 0, 52},
        {20, google::GLOG_INFO, 2, 54},
        {29, google::GLOG_INFO, 2, 54},
        {30, google::GLOG_INFO, 3, 54},
        {35, google::GLOG_INFO, 3, 54},
    };
    Named agent("Media::Controller");
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.level);
        LogCapture log;
        if (c.verbosityNeeded > 0) {
            log.verbosity(c.verbosityNeeded - 1);
            agent.log("text", c.level);
            EXPECT_TRUE(log.lines.empty());
        }
        log.verbosity(c.verbosityNeeded);
        agent.log("text", c.level);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].severity, c.severity);
        EXPECT_EQ(log.lines[0].text, "Media::Controller: text");
        EXPECT_EQ(log.lines[0].file, "Details.h");
        EXPECT_EQ(log.lines[0].line, c.sourceLine);
    }
}

TEST(AgentLog, LineThatIsNotWrittenIsNotFormatted)
{
    Named agent("Task::Controller");
    int formatted = 0;
    const Counted text{&formatted};

    LogCapture log;
    log.verbosity(2);
    // At verbosity 2, level 35 needs 3, so it is dropped before formatting. Level 25 is written
    // and formatted once.
    agent.log(text, 35);
    EXPECT_EQ(formatted, 0);
    agent.log(text, 25);
    EXPECT_EQ(formatted, 1);

    // With the minimum raised to warning, the info levels 25 and 10 are dropped unformatted, while
    // level 9, a warning, is formatted. At error even level 9 is dropped, so only two lines were
    // captured in all.
    FLAGS_minloglevel = google::GLOG_WARNING;
    agent.log(text, 25);
    agent.log(text, 10);
    EXPECT_EQ(formatted, 1);
    agent.log(text, 9);
    EXPECT_EQ(formatted, 2);

    FLAGS_minloglevel = google::GLOG_ERROR;
    agent.log(text, 9);
    EXPECT_EQ(formatted, 2);

    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1].severity, google::GLOG_WARNING);
}

TEST(AgentLog, PublishedMessageDumpIsSkippedWhenTheLevelIsOff)
{
    Part part;
    Sender sender("Sender");
    LogCapture log;
    // The dump counters are reset so the test sees only the dumps built by these sends.
    DumpCount::full() = 0;
    DumpCount::reference() = 0;

    // At the default verbosity both 25 and 35 are off, so no full or reference dump is built.
    // After verbosity 3, the change at 35 builds one of each and writes one line.
    sender.send(Added<Part>(&part), 25);
    sender.send(Change<Part>(&part, &part), 35);
    EXPECT_EQ(DumpCount::full(), 0);
    EXPECT_EQ(DumpCount::reference(), 0);
    EXPECT_TRUE(log.lines.empty());

    log.verbosity(3);
    sender.send(Change<Part>(&part, &part), 35);
    EXPECT_EQ(DumpCount::full(), 1);
    EXPECT_EQ(DumpCount::reference(), 1);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Sender: change {#part 0} {part 0}"}));
}

} // namespace
} // namespace Test
