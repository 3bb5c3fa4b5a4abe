// Editors started while another start asks whether to interrupt the running
// editor or to switch to it: the real program, driven through X input.
#include "EditorProgramFixture.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <csignal>

// Named, so that a unity build keeps these apart from the other program tests'.
namespace StartQuestionProgram {
namespace {

class StartQuestionProgramTest : public EditorProgramTest
{
protected:
    // A running editor without a file.
    QProcess* startFirst()
    {
        QProcess* first = startEditor(firstLogs);
        closeNewProjectDialog(first->processId());
        EXPECT_TRUE(shows(first->processId(), "Zolvex Dorun"));
        return first;
    }

    // A start with a file on its command line, once it shows its question
    // (or its note).
    QProcess* startAsking(const QString& logs, const QString& file)
    {
        QProcess* p = startEditor(logs, {"input_file", file});
        EXPECT_TRUE(shows(p->processId(), "Attention"));
        return p;
    }

    bool handedTo(const QString& logs, const QString& file)
    {
        return CountLines(ReadEditorLog(logs), "File handed over: " + file) == 1;
    }

    // Escape in the start's question is Switch: it ends, giving way.
    void switchIn(QProcess* start)
    {
        pressInWindow(start->processId(), "Attention", {XK_Escape},
                      [&]() { return start->state() == QProcess::NotRunning || start->waitForFinished(0); });
        EXPECT_EQ(QProcess::NormalExit, start->exitStatus());
        EXPECT_EQ(1, start->exitCode());
    }

    const QString firstLogs = home.path("logs-first");
};

TEST_F(StartQuestionProgramTest, AThirdStartSaysItWaitsAndFollowsTheSwitch)
{
    QProcess* first = startFirst();
    const QString second = makeClip("second.mp4");
    const QString third = makeClip("third.mp4");
    QProcess* asking = startAsking(home.path("logs-second"), second);
    // The third start shows its note while the second's question is open.
    QProcess* waiting = startAsking(home.path("logs-third"), third);
    ASSERT_EQ(QProcess::Running, waiting->state());

    ASSERT_NO_FATAL_FAILURE(switchIn(asking));
    // Within seconds, not after a wait of its own.
    EXPECT_TRUE(WaitUntil([&]() { return handedTo(firstLogs, third); }, 20000));
    EXPECT_TRUE(exits(waiting));
    EXPECT_EQ(QProcess::NormalExit, waiting->exitStatus());
    EXPECT_EQ(1, waiting->exitCode());
    EXPECT_TRUE(handedTo(firstLogs, second));
    EXPECT_EQ(QProcess::Running, first->state());
}

TEST_F(StartQuestionProgramTest, AnInterruptSparesTheWaitingStartWhichThenAsksItself)
{
    QProcess* first = startFirst();
    const QString second = makeClip("second.mp4");
    const QString third = makeClip("third.mp4");
    const QString secondLogs = home.path("logs-second");
    QProcess* asking = startAsking(secondLogs, second);
    QProcess* waiting = startAsking(home.path("logs-third"), third);

    // Return is Interrupt: the first editor is stopped, the second starts.
    ASSERT_NO_FATAL_FAILURE(pressInWindow(asking->processId(), "Attention", {XK_Return},
                                          [&]() { return first->waitForFinished(0) || first->state() == QProcess::NotRunning; }));
    EXPECT_EQ(QProcess::CrashExit, first->exitStatus());
    ASSERT_NO_FATAL_FAILURE(closeNewProjectDialog(asking->processId()));

    // The third start asks about the second, which gets its file on Switch.
    ASSERT_NO_FATAL_FAILURE(switchIn(waiting));
    EXPECT_TRUE(WaitUntil([&]() { return handedTo(secondLogs, third); }, 20000));
    EXPECT_TRUE(whileWorking(asking->processId(),
                             [&]() { return clipLines(ReadEditorLog(secondLogs), "second.mp4") > 0; },
                             "clip second.mp4"));
    EXPECT_EQ(QProcess::Running, asking->state());
}

TEST_F(StartQuestionProgramTest, AStartKilledAtItsQuestionHoldsNoLaterStart)
{
    startFirst();
    QProcess* killed = startAsking(home.path("logs-second"), makeClip("second.mp4"));
    ::kill(pid_t(killed->processId()), SIGKILL);
    ASSERT_TRUE(exits(killed));

    const QString third = makeClip("third.mp4");
    QProcess* later = startAsking(home.path("logs-third"), third);
    ASSERT_NO_FATAL_FAILURE(switchIn(later));
    EXPECT_TRUE(WaitUntil([&]() { return handedTo(firstLogs, third); }, 20000));
}

} // namespace
} // namespace StartQuestionProgram
