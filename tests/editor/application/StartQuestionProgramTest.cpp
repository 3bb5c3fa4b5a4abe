// Editors started while another start asks whether to interrupt the running
// editor or to switch to it: the real program, driven through X input.
#include "EditorProgramFixture.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <csignal>

// Named, so that a unity build keeps these apart from the other program tests'.
namespace StartQuestionProgram {
namespace {

// Holds a process at the return of its next kill(2), as a loaded machine may
// hold a start between stopping the running editor and taking its place:
// strace keeps it there until released.
class HeldAtItsKill
{
public:
    explicit HeldAtItsKill(qint64 pid)
        : pid(pid)
    {
        strace.setProcessChannelMode(QProcess::ForwardedChannels);
        strace.start("strace", {"-qq", "-o", "/dev/null", "-e", "trace=kill", "-e", "inject=kill:delay_exit=600s",
                                "-p", QString::number(pid)});
    }
    ~HeldAtItsKill() { release(); }

    // Once strace traces the process.
    bool attached()
    {
        return strace.waitForStarted(10000) && WaitUntil([&]() { return tracer() == strace.processId(); }, 30000);
    }
    void release()
    {
        if (strace.state() == QProcess::NotRunning)
            return;
        strace.terminate();
        strace.waitForFinished(30000);
    }

private:
    qint64 tracer() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("TracerPid:"))
                return line.mid(10).trimmed().toLongLong();
        return 0;
    }

    const qint64 pid;
    QProcess strace;
};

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

    // The same with a new clip "<name>.mp4", logging into "logs-<name>".
    QProcess* startAsking(const QString& name)
    {
        return startAsking(home.path("logs-" + name), makeClip(name + ".mp4"));
    }

    // Return in the start's question is Interrupt: done once the running
    // editor has been stopped.
    void interruptIn(QProcess* start, QProcess* running)
    {
        pressInWindow(start->processId(), "Attention", {XK_Return},
                      [&]() { return running->state() == QProcess::NotRunning || running->waitForFinished(0); });
        EXPECT_EQ(QProcess::CrashExit, running->exitStatus());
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
    QProcess* asking = startAsking("second");
    QProcess* waiting = startAsking("third");

    // The first editor is stopped, the second starts.
    ASSERT_NO_FATAL_FAILURE(interruptIn(asking, first));
    ASSERT_NO_FATAL_FAILURE(closeNewProjectDialog(asking->processId()));

    // The third start asks about the second, which gets its file on Switch.
    const QString secondLogs = home.path("logs-second");
    ASSERT_NO_FATAL_FAILURE(switchIn(waiting));
    EXPECT_TRUE(WaitUntil([&]() { return handedTo(secondLogs, home.path("third.mp4")); }, 20000));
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

// The second start answers Interrupt and is held (as a loaded machine may
// hold it) until an editor started meanwhile has taken the stopped editor's
// place. It asks about that editor within seconds, not after a long wait
// without a window; the start waiting behind its question follows its next
// answer at once.
TEST_F(StartQuestionProgramTest, AnEditorThatTookThePlaceMeanwhileIsAskedAboutAndTheWaitingStartFollows)
{
    QProcess* first = startFirst();
    QProcess* asking = startAsking("second");
    QProcess* waiting = startAsking("fourth");
    const qint64 pid = asking->processId();
    const QList<xcb_window_t> answered = screen.windows(pid, "Attention");
    ASSERT_EQ(1, answered.size());

    HeldAtItsKill hold(pid);
    ASSERT_TRUE(hold.attached());
    ASSERT_NO_FATAL_FAILURE(interruptIn(asking, first));
    const QString thirdLogs = home.path("logs-third");
    QProcess* third = startEditor(thirdLogs);
    ASSERT_NO_FATAL_FAILURE(closeNewProjectDialog(third->processId()));
    hold.release();

    // Asked while the start is at work, or within 20 s of standing still.
    const auto asks = [&]() {
        const QList<xcb_window_t> shown = screen.windows(pid, "Attention");
        return std::any_of(shown.begin(), shown.end(), [&](xcb_window_t w) { return !answered.contains(w); });
    };
    ASSERT_TRUE(
        WaitWhileWorking(screen, pid, home.path("logs-second"), asks, "question about the editor in the place", 20000));
    EXPECT_EQ(QProcess::Running, waiting->state());

    ASSERT_NO_FATAL_FAILURE(switchIn(asking));
    EXPECT_TRUE(WaitUntil([&]() { return handedTo(thirdLogs, home.path("second.mp4")); }, 20000));
    EXPECT_TRUE(WaitUntil([&]() { return handedTo(thirdLogs, home.path("fourth.mp4")); }, 20000));
    EXPECT_TRUE(exits(waiting));
    EXPECT_EQ(1, waiting->exitCode());
    EXPECT_EQ(QProcess::Running, third->state());
}

} // namespace
} // namespace StartQuestionProgram
