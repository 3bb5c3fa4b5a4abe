// The recorder's start-up run in this process, with a controller of the
// test's own: what main does when the controller cannot be built; and the
// application object, which no closing window ends.
#include "Application/Application.h"
#include "Application/RecorderMain.h"
#include "ApplicationController/AppMutexLocker.h"

#include <Zolvex/App/AlertBox.h>
#include <Zolvex/Tracking/ApplicationTracker.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <glog/logging.h>
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Zolvex::Pindrel;

namespace {

// Collects every glog message sent while the fixture lives, so a test can check which start-up
// lines the recorder logged and in what order.
class LogLines : public google::LogSink
{
public:
    LogLines() { google::AddLogSink(this); }
    ~LogLines() override { google::RemoveLogSink(this); }
    // glog calls a sink on whichever thread logs, so the lock keeps m_lines whole while Find reads
    // it from the test's thread.
    void send(google::LogSeverity, const char*, const char*, int, const struct ::tm*, const char* message,
              size_t length) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only the message text is kept, without severity, file or time, so Find matches against
        // the message's own start.
        m_lines.emplace_back(message, length);
    }
    // Index of the first line starting with `text` at or after `from`; -1 when none.
    int Find(const std::string& text, int from = 0)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // rfind(text, 0) == 0 is a prefix test: it looks for `text` only at position 0, so "Core
        // initialized" matches "Core initialized in 3 ms" but not a line that merely contains it.
        for (int i = from; i < int(m_lines.size()); ++i)
            if (m_lines[i].rfind(text, 0) == 0)
                return i;
        return -1;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

class RecorderStartup : public ::testing::Test
{
protected:
    // Everything the recorder writes is pointed into the temporary folder before RunRecorder runs;
    // the runtime folder gets owner-only permissions, and the offscreen platform lets Qt run
    // without a display.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Settings, locks and usage records go to this test's folder.
        qputenv("HOME", dir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
        QDir().mkpath(dir.filePath("run"));
        QFile::setPermissions(dir.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir.filePath("run").toUtf8());
        qputenv("QT_QPA_PLATFORM", "offscreen");
        Zolvex::Tracking::ApplicationTrackerFactory::SetEventLogPath(dir.filePath("usage.jsonl"));
        // Consent is always given, so a missing usage.jsonl in the first test can only come from
        // the failed controller, not from a refusal.
        Zolvex::Tracking::ApplicationTrackerFactory::SetConsentProvider([] { return true; });
    }
    // Cleared so that no later test in the binary inherits this fixture's consent.
    void TearDown() override { Zolvex::Tracking::ApplicationTrackerFactory::SetConsentProvider(nullptr); }

    // Builds argv as main receives it, with the program name and a terminating null, and hands
    // over the test's controller factory.
    int Run(const MainControllerFactory& factory)
    {
        char arg0[] = "Pindrel";
        char* argv[] = {arg0, nullptr};
        return RunRecorder(1, argv, factory);
    }

    QTemporaryDir dir;
    LogLines log;
    QString alertText;
};

} // namespace

TEST_F(RecorderStartup, ControllerThatThrowsEndsWithOneAndNoStatistics)
{
    int built = 0;
    const int code = Run([&]() -> boost::shared_ptr<IMainController> {
        ++built;
        throw std::runtime_error("no capture panel today");
    });
    EXPECT_EQ(1, code);
    EXPECT_EQ(1, built);

    // Each Find starts at the previous hit, so each later index being greater shows that the four
    // lines came in this order.
    const int started = log.Find("Application started: module=");
    const int core = log.Find("Core initialized", started);
    const int theme = log.Find("Current theme=", core);
    const int failed = log.Find("Pindrel error: uncaught exception, reason - ", theme);
    EXPECT_GE(started, 0);
    EXPECT_GT(core, started);
    EXPECT_GT(theme, core);
    EXPECT_GT(failed, theme);
    EXPECT_EQ(-1, log.Find("Application controoler created"));
    EXPECT_EQ(-1, log.Find("Enter to main application loop"));
    EXPECT_FALSE(QFile::exists(dir.filePath("usage.jsonl"))) << "no usage record without a controller";

    // The lock went with the failed start: the next recorder gets in.
    Zolvex::Util::AppMutexLocker next({OLD_PN_MUTEX_NAME, NEW_PN_MUTEX_NAME});
    // Succeeds only if the failed start gave both names back.
    EXPECT_TRUE(next.TryLockAppMutex());
}

TEST_F(RecorderStartup, AnotherRecorderOfThisUserIsRefusedBeforeAnyController)
{
    // Holding both names first plays the part of a recorder that is already running.
    Zolvex::Util::AppMutexLocker running({OLD_PN_MUTEX_NAME, NEW_PN_MUTEX_NAME});
    ASSERT_TRUE(running.TryLockAppMutex());
    // The answerer keeps the box's text and presses Ok, so the run never waits on a dialog.
    Zolvex::App::AlertBox::SetTestAnswerer([&](QMessageBox& box) {
        alertText = box.text();
        return box.button(QMessageBox::Ok);
    });
    int built = 0;
    const int code = Run([&]() -> boost::shared_ptr<IMainController> {
        ++built;
        return boost::shared_ptr<IMainController>();
    });
    // Reset before the checks, so a failed expectation cannot leave later boxes answered
    // automatically.
    Zolvex::App::AlertBox::SetTestAnswerer(nullptr);
    EXPECT_EQ(1, code);
    EXPECT_EQ(0, built);
    EXPECT_GE(log.Find("Pindrel is being executed already. Quit from application."), 0);
    EXPECT_TRUE(alertText.endsWith(" is being executed already")) << alertText.toStdString();
    // The refused start must leave alone the lock that `running` holds.
    EXPECT_TRUE(running.IsLocked(NEW_PN_MUTEX_NAME));
}

TEST_F(RecorderStartup, ClosingTheLastWindowOrABoxLeavesTheRecorderRunning)
{
    struct Case
    {
        const char* name;
        std::function<void(QWidget&)> close;
    } const cases[] = {
        {"the last window closed",
         [](QWidget& window) {
             window.show();
             window.close();
         }},
        {"a box answered",
         [](QWidget&) {
             QMessageBox box(QMessageBox::Information, "Save", "Can't show the file");
             QTimer::singleShot(0, &box, &QMessageBox::accept);
             box.exec();
         }},
    };
    // Each case builds and destroys its own Application, so only one exists at a time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char arg0[] = "Pindrel";
        char* argv[] = {arg0, nullptr};
        int argc = 1;
        Application application(argc, argv);
        QWidget window;
        bool closedLast = false;
        // The application quitting by itself would make exec return before the 500 ms exit(3);
        // getting 3 proves the loop kept running after the close.
        QObject::connect(&application, &QGuiApplication::lastWindowClosed, &window, [&] {
            closedLast = true;
            // Time for a quit that the close asked for to end the loop.
            QTimer::singleShot(500, &window, [] { QCoreApplication::exit(3); });
        });
        // Ends the loop with 4 if lastWindowClosed never comes, so the test cannot hang.
        QTimer::singleShot(60000, &window, [] { QCoreApplication::exit(4); });
        // Runs the close from inside the loop, once exec has started.
        QTimer::singleShot(0, &window, [&] { c.close(window); });
        EXPECT_EQ(3, QApplication::exec()) << "the loop ended by itself";
        EXPECT_TRUE(closedLast);
    }
}

TEST(AppMutexLocker, KeepsASecondHolderOutAllOrNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // "b" is listed twice; the file count below shows the duplicate shares a single lock.
    Zolvex::Util::AppMutexLocker first({"b", "a", "b"}, dir.path());
    ASSERT_TRUE(first.TryLockAppMutex());
    EXPECT_TRUE(first.IsLocked("a"));
    EXPECT_TRUE(first.IsLocked("b"));
    EXPECT_EQ(2, int(QDir(dir.path()).entryList(QDir::Files).size())) << "equal names share one lock";

    // Another holder of a name keeps the whole list out; nothing is kept half-taken.
    Zolvex::Util::AppMutexLocker second({"a", "c"}, dir.path());
    EXPECT_FALSE(second.TryLockAppMutex());
    EXPECT_FALSE(second.IsLocked("c"));
    Zolvex::Util::AppMutexLocker third({"c"}, dir.path());
    EXPECT_TRUE(third.TryLockAppMutex());
    third.UnlockAppMutex();

    // Unlocking a name never given, or "a" a second time, must do no harm.
    first.Unlock("never given");
    first.Unlock("a");
    first.Unlock("a");
    EXPECT_FALSE(first.IsLocked("a"));
    // Once "a" is free, the earlier refusal has left nothing behind, and second takes both names.
    EXPECT_TRUE(second.TryLockAppMutex());
    EXPECT_TRUE(second.IsLocked("a") && second.IsLocked("c"));
}

TEST(AppMutexLocker, LockOfAProcessThatDiedDoesNotBlock)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Takes the names and dies without giving them back.
        auto* locker = new Zolvex::Util::AppMutexLocker({OLD_PN_MUTEX_NAME, NEW_PN_MUTEX_NAME}, dir.path());
        ::_exit(locker->TryLockAppMutex() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The lock files outlast the child, so the next lock succeeding shows that an existing file
    // alone does not keep a new holder out.
    ASSERT_EQ(2, int(QDir(dir.path()).entryList(QDir::Files).size())) << "the dead holder's lock files stay";

    Zolvex::Util::AppMutexLocker next({OLD_PN_MUTEX_NAME, NEW_PN_MUTEX_NAME}, dir.path());
    EXPECT_TRUE(next.TryLockAppMutex());
}
