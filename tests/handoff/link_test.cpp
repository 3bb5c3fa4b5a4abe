#include "App/HandoffIdentity.h"
#include "App/HandoffServer.h"
#include "App/Oromel/Linux/DorunCommunication.h"

#include "scoped_env.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <glog/logging.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <sys/stat.h>

using Zolvex::App::DorunCommunication;
namespace Handoff = Zolvex::App::Handoff;

namespace {

typedef std::chrono::steady_clock Clock;

// Counts notifications; lets the test wait for one without sleeping blind.
class CountingHandler : public Zolvex::App::IDorunCommunicationNotificationHandler
{
public:
    void OnCloseAllDorunApp() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_count;
        m_changed.notify_all();
    }
    bool WaitFor(int count, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_count >= count; });
    }
    int Count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
};

// Collects the library's log lines while it exists.
class LogCapture : public google::LogSink
{
public:
    LogCapture() { google::AddLogSink(this); }
    ~LogCapture() override { google::RemoveLogSink(this); }

    void send(google::LogSeverity severity, const char*, const char*, int, const struct ::tm*,
              const char* message, size_t length) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(std::to_string(severity) + " " + std::string(message, length));
    }
    bool Has(google::LogSeverity severity, const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::string line = std::to_string(severity) + " " + text;
        return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end();
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

template <class Predicate>
bool Eventually(Predicate ready, int timeoutMs = 5000)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!ready())
    {
        if (Clock::now() > end)
            return false;
        QThread::msleep(10);
    }
    return true;
}

// The wire form of one hand-off, spelt out by hand: a big-endian byte count,
// then the UTF-16 code units, big-endian.
QByteArray ExpectedMessage(const QString& path)
{
    QByteArray bytes;
    const quint32 size = static_cast<quint32>(path.size() * 2);
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(static_cast<char>((size >> shift) & 0xff));
    for (const QChar c : path)
    {
        bytes.append(static_cast<char>(c.unicode() >> 8));
        bytes.append(static_cast<char>(c.unicode() & 0xff));
    }
    return bytes;
}

// Everything one accepted connection carries, up to the sender's close.
QByteArray ReadConnection(QLocalServer& server)
{
    if (!server.hasPendingConnections() && !server.waitForNewConnection(5000))
        return "no connection";
    std::unique_ptr<QLocalSocket> socket(server.nextPendingConnection());
    QByteArray bytes;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < end)
    {
        bytes += socket->readAll();
        if (socket->state() == QLocalSocket::UnconnectedState)
            break;
        socket->waitForReadyRead(100);
    }
    return bytes + socket->readAll();
}

class HandoffLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Each test has its own copy of the editor, so that tests running side
        // by side never see each other's editors.
        m_editor = m_dir.path() + "/" + QString::fromUtf8(Handoff::EditorExecutableName);
        ASSERT_TRUE(QFile::copy(FAKE_EDITOR_BINARY, m_editor));
        ASSERT_TRUE(QFile::setPermissions(m_editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString runtime = m_dir.path() + "/run";
        ASSERT_TRUE(QDir().mkdir(runtime));
        ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        m_runtimeEnv.reset(new ScopedEnv("XDG_RUNTIME_DIR", QFile::encodeName(runtime)));
    }

    void TearDown() override
    {
        for (auto& editor : m_running)
            StopEditor(*editor);
        m_runtimeEnv.reset();
    }

    std::unique_ptr<DorunCommunication> Link()
    {
        std::unique_ptr<DorunCommunication> link(new DorunCommunication(m_editor.toStdString()));
        DorunCommunication::Timing timing;
        timing.connectBudget = std::chrono::milliseconds(3000);
        timing.waitForEditorPoll = std::chrono::milliseconds(20);
        timing.editorRunningPoll = std::chrono::milliseconds(20);
        timing.notifyDelay = std::chrono::milliseconds(10);
        link->SetTiming(timing);
        return link;
    }

    // An editor that runs until its standard input closes.
    QProcess& StartEditor(const DorunCommunication& link)
    {
        m_running.emplace_back(new QProcess);
        QProcess& editor = *m_running.back();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FAKE_DORUN_STAY", "1");
        editor.setProcessEnvironment(env);
        editor.start(m_editor, QStringList());
        EXPECT_TRUE(editor.waitForStarted(5000));
        EXPECT_TRUE(Eventually([&] { return link.IsDorunExist(); }));
        return editor;
    }

    static void StopEditor(QProcess& editor)
    {
        if (editor.state() == QProcess::NotRunning)
            return;
        editor.closeWriteChannel();
        if (!editor.waitForFinished(5000))
        {
            editor.kill();
            editor.waitForFinished(5000);
        }
    }

    QTemporaryDir m_dir;
    QString m_editor;
    std::unique_ptr<ScopedEnv> m_runtimeEnv;
    std::vector<std::unique_ptr<QProcess>> m_running;
};

} // namespace

TEST_F(HandoffLinkTest, NoEditorRunningStartsItWithTheFileAsItsArguments)
{
    const QString argvFile = m_dir.path() + "/argv.txt";
    ScopedEnv record("FAKE_DORUN_ARGV", QFile::encodeName(argvFile));
    // Blanks, quotes and a non-ASCII letter must reach the editor untouched.
    const std::string file = m_dir.path().toStdString() + "/My \"first\" Aufnahme \xC3\xBC.zrec";

    auto link = Link();
    ASSERT_FALSE(link->IsDorunExist());
    std::string error;
    EXPECT_TRUE(link->AddFile(file, &error));
    EXPECT_TRUE(error.empty());

    ASSERT_TRUE(Eventually([&] { return QFile::exists(argvFile); }));
    QFile f(argvFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), "input_file\n" + file + "\n");
}

TEST_F(HandoffLinkTest, EditorThatCannotStartIsReportedAsFailure)
{
    QFile notExecutable(m_dir.path() + "/plain file");
    ASSERT_TRUE(notExecutable.open(QIODevice::WriteOnly));
    notExecutable.close();

    for (const QString& path : {m_dir.path() + "/missing/Zolvex Dorun", notExecutable.fileName()})
    {
        DorunCommunication link(path.toStdString());
        std::string error;
        EXPECT_FALSE(link.AddFile("/tmp/a.zrec", &error)) << path.toStdString();
        EXPECT_EQ(error, "Cannot start dorun");
    }
}

TEST_F(HandoffLinkTest, RunningEditorReceivesExactlyOneStringPerHandoff)
{
    auto link = Link();
    QLocalServer server;
    ASSERT_TRUE(Handoff::Listen(server));
    StartEditor(*link);

    const QString first = QString::fromUtf8("/home/u/Pindrel/PindrelProject1.zpnproj/video_1.zrec");
    const QString second = QString::fromUtf8("/home/u/Aufnahmen \xC3\xBC \xE2\x82\xAC/video_2.zrec");
    std::string error;
    ASSERT_TRUE(link->AddFile(first.toStdString(), &error));
    ASSERT_TRUE(link->AddFile(second.toStdString(), &error));

    // Each hand-off arrives on a connection of its own, closed by the sender.
    EXPECT_EQ(ReadConnection(server).toHex().toStdString(), ExpectedMessage(first).toHex().toStdString());
    EXPECT_EQ(ReadConnection(server).toHex().toStdString(), ExpectedMessage(second).toHex().toStdString());
    EXPECT_FALSE(server.waitForNewConnection(50));
}

TEST_F(HandoffLinkTest, RunningEditorWithoutServerFailsWithinTheBudget)
{
    LogCapture log;
    auto link = Link();
    DorunCommunication::Timing timing;
    timing.connectBudget = std::chrono::milliseconds(300);
    link->SetTiming(timing);
    StartEditor(*link);

    std::string error;
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(link->AddFile("/tmp/a.zrec", &error));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(error, "Cannot connect to dorun");
    EXPECT_TRUE(log.Has(google::GLOG_WARNING, "Cannot connect to dorun"));
}

TEST_F(HandoffLinkTest, WatcherTellsEveryHandlerOnceWhenTheEditorHasEnded)
{
    auto link = Link();
    QLocalServer server;
    ASSERT_TRUE(Handoff::Listen(server));
    CountingHandler a, b;
    link->RegisterSubscribers(&a);
    link->RegisterSubscribers(&b);
    link->RegisterSubscribers(&a);
    QProcess& first = StartEditor(*link);
    QProcess& second = StartEditor(*link);

    std::string error;
    ASSERT_TRUE(link->AddFile("/tmp/a.zrec", &error));

    // One editor of two ending is not the end: over several of the watcher's
    // rounds (20 ms each here) nobody is told.
    StopEditor(first);
    EXPECT_FALSE(a.WaitFor(1, std::chrono::milliseconds(150)));

    StopEditor(second);
    EXPECT_TRUE(a.WaitFor(1, std::chrono::seconds(5)));
    EXPECT_TRUE(b.WaitFor(1, std::chrono::seconds(5)));
    link.reset();
    EXPECT_EQ(a.Count(), 1);
    EXPECT_EQ(b.Count(), 1);
}

TEST_F(HandoffLinkTest, EditorWhoseFileWasReplacedStillCounts)
{
    auto link = Link();
    StartEditor(*link);
    // An update replaces the file under a running editor.
    ASSERT_TRUE(QFile::remove(m_editor));
    ASSERT_TRUE(QFile::copy(FAKE_EDITOR_BINARY, m_editor));
    EXPECT_TRUE(link->IsDorunExist());
}

TEST_F(HandoffLinkTest, StoppedWatcherTellsNobody)
{
    LogCapture log;
    auto link = Link();
    QLocalServer server;
    ASSERT_TRUE(Handoff::Listen(server));
    CountingHandler handler;
    link->RegisterSubscribers(&handler);
    QProcess& editor = StartEditor(*link);
    std::string error;
    ASSERT_TRUE(link->AddFile("/tmp/a.zrec", &error));

    // Registering again stops the watcher; so does destruction.
    link->RegisterSubscribers(&handler);
    StopEditor(editor);
    link.reset();
    EXPECT_EQ(handler.Count(), 0);
    EXPECT_TRUE(log.Has(google::GLOG_INFO, "Stop watcher Dorun processes"));
}

TEST_F(HandoffLinkTest, WatcherDoesNotSpinWhileTheEditorRuns)
{
    // Default timing: the watcher looks at the process list a few times a
    // second, not continuously.
    DorunCommunication link(m_editor.toStdString());
    QLocalServer server;
    ASSERT_TRUE(Handoff::Listen(server));
    CountingHandler handler;
    link.RegisterSubscribers(&handler);
    StartEditor(link);
    std::string error;
    ASSERT_TRUE(link.AddFile("/tmp/a.zrec", &error));

    // The CPU time over 0.8 s of watching a running editor, which must tell
    // nobody meanwhile.
    timespec before, after;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
    EXPECT_FALSE(handler.WaitFor(1, std::chrono::milliseconds(800)));
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
    const double used = (after.tv_sec - before.tv_sec) + (after.tv_nsec - before.tv_nsec) / 1e9;
    EXPECT_LT(used, 0.4) << "CPU seconds used by the watcher in 0.8 s";
    link.UnregisterSubscribers(&handler);
}
