#include "App/EditorProcesses.h"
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
#include <thread>
#include <unistd.h>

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

    // A link that gives a starting editor `budget` to open its socket.
    std::unique_ptr<DorunCommunication> Link(std::chrono::milliseconds budget = std::chrono::milliseconds(3000))
    {
        std::unique_ptr<DorunCommunication> link(new DorunCommunication(m_editor.toStdString()));
        DorunCommunication::Timing timing;
        timing.connectBudget = budget;
        timing.waitForEditorPoll = std::chrono::milliseconds(20);
        timing.editorRunningPoll = std::chrono::milliseconds(20);
        timing.notifyDelay = std::chrono::milliseconds(10);
        link->SetTiming(timing);
        return link;
    }

    // An editor that runs until its standard input closes.
    QProcess& StartEditor(const DorunCommunication& link)
    {
        QProcess& editor = StartEditorIn(QProcessEnvironment::systemEnvironment());
        EXPECT_TRUE(Eventually([&] { return link.IsDorunExist(); }));
        return editor;
    }

    // An editor in the given environment, through `wrapper` (a program that
    // runs the editor) when one is given; returns once the editor runs.
    QProcess& StartEditorIn(QProcessEnvironment env, const QStringList& wrapper = QStringList())
    {
        m_running.emplace_back(new QProcess);
        QProcess& editor = *m_running.back();
        env.insert("FAKE_DORUN_STAY", "1");
        editor.setProcessEnvironment(env);
        if (wrapper.isEmpty())
            editor.start(m_editor, QStringList());
        else
            editor.start(wrapper.first(), wrapper.mid(1) + QStringList{m_editor});
        EXPECT_TRUE(editor.waitForStarted(5000));
        const QString exe = QString("/proc/%1/exe").arg(editor.processId());
        const QString program = QFile::decodeName(Handoff::ResolvedExecutable(m_editor));
        EXPECT_TRUE(Eventually([&] { return QFile::symLinkTarget(exe) == program; }));
        return editor;
    }

    // A private folder of the test's own.
    QString PrivateFolder(const QString& name)
    {
        const QString path = m_dir.path() + "/" + name;
        EXPECT_TRUE(QDir().mkpath(path));
        EXPECT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        return path;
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
    auto link = Link(std::chrono::milliseconds(300));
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

// Where an editor of the same program runs, seen from this process.
struct ElsewhereCase
{
    const char* name;
    // Neither side has XDG_RUNTIME_DIR: each falls back to a folder under its
    // temporary folder.
    bool noRuntimeFolder;
    // The other editor's own runtime folder (or, without one, temporary
    // folder); null: the same as this process's.
    const char* otherFolder;
    // The other editor runs as another user.
    bool otherUser;
    bool counts;
};

class HandoffElsewhereTest : public HandoffLinkTest, public ::testing::WithParamInterface<ElsewhereCase>
{
protected:
    // The same program, where another user may run it; the wrapper to run
    // it as that user.
    QStringList ProgramForAnotherUser()
    {
        m_editor = m_shared.path() + "/" + QString::fromUtf8(Handoff::EditorExecutableName);
        EXPECT_TRUE(QFile::copy(FAKE_EDITOR_BINARY, m_editor));
        const auto everybody =
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
        QFile::setPermissions(m_shared.path(), everybody);
        QFile::setPermissions(m_editor, everybody);
        return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    }

    QTemporaryDir m_shared{"/tmp/zv-handoff-XXXXXX"};
};

// Only an editor of this user with this process's runtime folder uses the
// socket this process hands files to; any other is not asked and not waited
// for: the file goes to an editor started for it.
TEST_P(HandoffElsewhereTest, OnlyAnEditorOfThisUserAndRuntimeFolderCounts)
{
    const ElsewhereCase& c = GetParam();
    std::vector<std::unique_ptr<ScopedEnv>> env;
    if (c.noRuntimeFolder)
    {
        env.emplace_back(new ScopedEnv("XDG_RUNTIME_DIR", QByteArray()));
        env.emplace_back(new ScopedEnv("TMPDIR", QFile::encodeName(PrivateFolder("tmp"))));
    }
    QProcessEnvironment other = QProcessEnvironment::systemEnvironment();
    if (c.otherFolder)
        other.insert(c.noRuntimeFolder ? "TMPDIR" : "XDG_RUNTIME_DIR", PrivateFolder(c.otherFolder));
    if (c.otherUser && ::getuid() != 0)
        GTEST_SKIP() << "needs root to start a process of another user";
    StartEditorIn(other, c.otherUser ? ProgramForAnotherUser() : QStringList());

    auto link = Link();
    EXPECT_EQ(link->IsDorunExist(), c.counts);
    if (c.counts)
        return;

    const QString argvFile = m_dir.path() + "/argv.txt";
    ScopedEnv record("FAKE_DORUN_ARGV", QFile::encodeName(argvFile));
    std::string error;
    EXPECT_TRUE(link->AddFile("/tmp/a.zrec", &error)) << error;
    EXPECT_TRUE(Eventually([&] { return QFile::exists(argvFile); })) << "no editor was started for the file";
}

INSTANTIATE_TEST_SUITE_P(
    Copies, HandoffElsewhereTest,
    ::testing::Values(ElsewhereCase{"AnotherRuntimeFolder", false, "other-run", false, false},
                      ElsewhereCase{"AnotherTemporaryFolderWithoutRuntimeFolder", true, "other-tmp", false, false},
                      ElsewhereCase{"SameTemporaryFolderWithoutRuntimeFolder", true, nullptr, false, true},
                      ElsewhereCase{"AnotherUserWithTheSameFolders", false, nullptr, true, false}),
    [](const ::testing::TestParamInfo<ElsewhereCase>& info) { return std::string(info.param.name); });

TEST_F(HandoffLinkTest, EditorThatRanThroughTheBudgetWithoutSocketFailsAtOnce)
{
    LogCapture log;
    const std::chrono::milliseconds budget(3000);
    auto link = Link(budget);
    QProcess& editor = StartEditor(*link);
    // An editor that has had the whole budget to open its socket will not.
    ASSERT_TRUE(Eventually([&] { return Handoff::ProcessAge(static_cast<pid_t>(editor.processId())) > budget; }));

    std::string error;
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(link->AddFile("/tmp/a.zrec", &error));
    EXPECT_LT(Clock::now() - start, budget / 2);
    EXPECT_EQ(error, "Cannot connect to dorun");
    EXPECT_TRUE(log.Has(google::GLOG_WARNING, "Cannot connect to dorun"));
}

TEST_F(HandoffLinkTest, EditorThatQuitsBeforeAnsweringIsReportedAsFailure)
{
    LogCapture log;
    auto link = Link(std::chrono::seconds(30));
    QProcess& editor = StartEditor(*link);
    const QString argvFile = m_dir.path() + "/argv.txt";
    ScopedEnv record("FAKE_DORUN_ARGV", QFile::encodeName(argvFile));

    bool handed = true;
    std::string error;
    const Clock::time_point start = Clock::now();
    std::thread handoff([&] { handed = link->AddFile("/tmp/a.zrec", &error); });
    // The hand-off found the starting editor and waits for its socket; the
    // editor quits instead.
    const bool waiting = Eventually([&] { return log.Has(google::GLOG_INFO, "Waiting for dorun to open its socket"); });
    StopEditor(editor);
    handoff.join();
    ASSERT_TRUE(waiting);
    EXPECT_FALSE(handed);
    EXPECT_EQ(error, "Cannot connect to dorun");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(QFile::exists(argvFile)) << "nothing is started in its place";
}

// An editor may take the file and quit before the watcher has its first look
// (a busy machine): its handlers are told all the same, at once. Reached
// through its socket, the editor here has no process at all by then, however
// the threads run; started for the file, it quits at once.
TEST_F(HandoffLinkTest, AnEditorGoneBeforeTheWatchBeginsIsNoticed)
{
    for (const bool throughSocket : {true, false})
    {
        SCOPED_TRACE(throughSocket ? "reached through its socket" : "started for the file");
        auto link = Link();
        std::unique_ptr<QLocalServer> server;
        if (throughSocket)
        {
            server.reset(new QLocalServer);
            ASSERT_TRUE(Handoff::Listen(*server));
        }
        CountingHandler handler;
        link->RegisterSubscribers(&handler);
        ASSERT_FALSE(link->IsDorunExist());

        std::string error;
        ASSERT_TRUE(link->AddFile("/tmp/a.zrec", &error)) << error;
        if (server)
            EXPECT_EQ(ReadConnection(*server).toHex().toStdString(),
                      ExpectedMessage("/tmp/a.zrec").toHex().toStdString());
        EXPECT_TRUE(handler.WaitFor(1, std::chrono::seconds(10)));
        link.reset();
        EXPECT_EQ(handler.Count(), 1);
    }
}
