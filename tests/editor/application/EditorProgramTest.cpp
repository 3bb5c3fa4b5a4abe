// The real editor program, started from the build tree under the test run's
// X server and driven through X input only.
#include "EditorProcess.h"

#include <App/EditorProcesses.h>
#include <App/Oromel/Linux/DorunCommunication.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <functional>

namespace {

const QString editorBinary = QStringLiteral(DORUN_BINARY);

class EditorProgramTest : public ::testing::Test
{
protected:
    EditorProgramTest()
        : home(editorBinary)
    {
    }

    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs the X server of the test run";
        ASSERT_TRUE(home.ok());
        ASSERT_TRUE(screen.ok());
    }
    void TearDown() override
    {
        for (auto& p : processes)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        home.restore();
    }

    QProcess* startEditor(const QString& logDir, const QStringList& arguments = QStringList())
    {
        QDir().mkpath(logDir);
        processes.emplace_back(new QProcess);
        QProcess* p = processes.back().get();
        p->setProcessEnvironment(home.environment(logDir));
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(home.editor(), arguments);
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }

    // Focuses the process's window titled `title` and presses `keysyms` in
    // it, again until `done` holds: a window of another test that opens
    // meanwhile takes the focus, and the keys with it.
    void pressInWindow(qint64 pid, const QString& title, const QList<uint32_t>& keysyms,
                       const std::function<bool()>& done)
    {
        const bool effect = WaitUntil(
            [&]() {
                const xcb_window_t window = screen.findWindow(pid, title, 2000);
                if (window != XCB_WINDOW_NONE) {
                    XInputLock lock;
                    if (screen.focus(window, 2000))
                        screen.keys(keysyms);
                }
                return WaitUntil(done, 3000);
            },
            60000);
        ASSERT_TRUE(effect) << "no effect of the keys in \"" << title.toStdString() << "\"";
    }

    // Ctrl+Q in the editor's window, the way a user quits; done once the
    // window has gone.
    void quitThroughTheKeyboard(qint64 pid)
    {
        ASSERT_NE(XCB_WINDOW_NONE, screen.findWindow(pid, "Zolvex Dorun"));
        pressInWindow(pid, "Zolvex Dorun", {XK_Control_L, XK_q},
                      [&]() { return screen.findWindow(pid, "Zolvex Dorun", 0) == XCB_WINDOW_NONE; });
    }

    QString makeFile(const QString& name)
    {
        const QString path = home.path(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not really a movie");
        return path;
    }

    EditorHome home;
    Screen screen;
    std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(EditorProgramTest, StartsInOrderAndQuitsOnTheQuitCommand)
{
    const QString logs = home.path("logs");
    QProcess* editor = startEditor(logs);
    ASSERT_NO_FATAL_FAILURE(quitThroughTheKeyboard(editor->processId()));
    ASSERT_TRUE(editor->waitForFinished(30000));
    EXPECT_EQ(QProcess::NormalExit, editor->exitStatus());
    EXPECT_EQ(0, editor->exitCode());

    const QString log = ReadEditorLog(logs);
    EXPECT_TRUE(InOrder(log, {"Limits for open files per proc: ", "Setting limits to ", "] Success",
                              "Limits for open files per proc: ", "Connection::Synchronizer: created",
                              "Task::Controller: created", "Device::Controller: created", "Media::Controller: created",
                              "Playback::Controller: created", "Composition::Controller: created", "Story::Controller: created", "State::Controller: created",
                              "Statistics::Controller: created", "TransPreview::Controller: created", "MainWindow: created",
                              "CommandParser::Controller: created", "MainWindow: destroyed",
                              "CommandParser::Controller: destroyed", "Statistics::Controller: destroyed",
                              "Story::Controller: destroyed", "Playback::Controller: destroyed",
                              "Media::Controller: destroyed", "Device::Controller: destroyed",
                              "Task::Controller: destroyed",
                              "Connection::Synchronizer: destroyed"}));
    EXPECT_EQ(0, CountLines(log, "Quitting while still busy"));
}

TEST_F(EditorProgramTest, FilesFromTheRecordersLibraryArriveAfterTheFirstProject)
{
    const QString logs = home.path("logs");
    QDir().mkpath(logs);
    home.apply(logs);
    const QString first = makeFile("recording one.zrec");
    const QString second = makeFile("recording two.zrec");

    Zolvex::App::DorunCommunication link(home.editor().toStdString());
    std::string error;
    ASSERT_TRUE(link.AddFile(first.toStdString(), &error));
    qint64 pid = 0;
    ASSERT_TRUE(WaitUntil([&]() { return CountLines(ReadEditorLog(logs, &pid), "File handed over: ") == 1; },
                          30000))
        << ReadEditorLog(logs).toStdString();

    ASSERT_TRUE(link.AddFile(second.toStdString(), &error));
    ASSERT_TRUE(WaitUntil([&]() { return CountLines(ReadEditorLog(logs), "File handed over: ") == 2; }, 30000));

    ASSERT_NO_FATAL_FAILURE(quitThroughTheKeyboard(pid));
    ASSERT_TRUE(WaitUntil([&]() { return !link.IsDorunExist(); }, 30000));

    const QString log = ReadEditorLog(logs);
    // The command-line file waits for the first project: prepare, ready.
    EXPECT_TRUE(InOrder(log, {"CommandParser::Controller: created", "MainWindow: message", "MainWindow: message",
                              "File handed over: " + first, "File handed over: " + second,
                              "Connection::Synchronizer: destroyed"}));
    EXPECT_EQ(1, CountLines(log, "File handed over: " + first));
    EXPECT_EQ(1, CountLines(log, "File handed over: " + second));
}

TEST_F(EditorProgramTest, ASecondEditorHandsItsFileToTheFirstAndExitsWithOne)
{
    // A stand-in for the recorder, which must come to no harm.
    const QString recorderCopy = home.path("Zolvex Pindrel");
    ASSERT_TRUE(QFile::copy("/bin/sleep", recorderCopy));
    processes.emplace_back(new QProcess);
    QProcess* recorder = processes.back().get();
    recorder->start(recorderCopy, {"600"});
    ASSERT_TRUE(recorder->waitForStarted(5000));

    const QString firstLogs = home.path("logs-first");
    QProcess* first = startEditor(firstLogs);
    ASSERT_NE(XCB_WINDOW_NONE, screen.findWindow(first->processId(), "Zolvex Dorun"));

    const QString file = makeFile("handed.zrec");
    QProcess* second = startEditor(home.path("logs-second"), {"input_file", file});
    // After its wait the second editor asks; the user switches to the first.
    const xcb_window_t alert = screen.findWindow(second->processId(), "Attention", 30000);
    ASSERT_NE(XCB_WINDOW_NONE, alert);
    ASSERT_NO_FATAL_FAILURE(pressInWindow(second->processId(), "Attention", {XK_Escape}, [&]() {
        return second->state() == QProcess::NotRunning || second->waitForFinished(0);
    }));
    EXPECT_EQ(QProcess::NormalExit, second->exitStatus());
    EXPECT_EQ(1, second->exitCode());

    ASSERT_TRUE(WaitUntil([&]() { return CountLines(ReadEditorLog(firstLogs), "File handed over: " + file) == 1; },
                          30000));
    EXPECT_EQ(QProcess::Running, first->state());
    EXPECT_EQ(QProcess::Running, recorder->state());

    ASSERT_NO_FATAL_FAILURE(quitThroughTheKeyboard(first->processId()));
    ASSERT_TRUE(first->waitForFinished(30000));
    EXPECT_EQ(0, first->exitCode());
    EXPECT_EQ(QProcess::Running, recorder->state());
}

// The usage events one run records, read back from the local record.
QStringList RecordedEvents(const QString& root)
{
    QStringList names;
    QDirIterator it(root, {"usage-events.jsonl"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QJsonObject record = QJsonDocument::fromJson(line).object();
            if (record.isEmpty())
                continue;
            names << (record["type"].toString() == "event" ? record["name"].toString() : record["type"].toString());
        }
    }
    return names;
}

TEST_F(EditorProgramTest, UsageEventsOfEachRunAndNoneWithoutConsent)
{
    const QStringList expected{"start", "APP_FIRST_START", "APP_EVERY_START", "stop"};
    for (int run = 0; run < 3; ++run) {
        const QString logs = home.path(QString("logs-%1").arg(run));
        QProcess* editor = startEditor(logs);
        ASSERT_NO_FATAL_FAILURE(quitThroughTheKeyboard(editor->processId()));
        ASSERT_TRUE(editor->waitForFinished(30000));
        EXPECT_EQ(0, editor->exitCode());
        const QStringList events = RecordedEvents(home.path("data"));
        if (run == 0)
            EXPECT_EQ(expected, events);
        else if (run == 1)
            EXPECT_EQ(expected + QStringList({"start", "APP_EVERY_START", "stop"}), events);
        else
            EXPECT_EQ(7, events.size()) << events.join(", ").toStdString();

        if (run == 1) {
            // The user withdraws consent; the next run records nothing.
            const QStringList stores = QDir(home.path("config/Zolvex")).entryList({"*.conf"}, QDir::Files);
            ASSERT_FALSE(stores.isEmpty());
            for (const QString& name : stores) {
                QSettings store(home.path("config/Zolvex/") + name, QSettings::IniFormat);
                if (store.contains("DateOfFirstStart"))
                    store.setValue("sendStatistics", false);
            }
        }
    }
}

} // namespace
