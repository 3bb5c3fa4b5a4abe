// Showing a file in the desktop's file browser: through the file manager's
// common session-bus interface when one answers, else by opening the folder.
// Runs its own session bus.

#include <Zolvex/App/AlertBox.h>
#include <Zolvex/Util/Utils.h>

#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <csignal>
#include <QUrl>
#include <gtest/gtest.h>

#include "../../support/stand_in_opener.h"

namespace {

class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public slots:
    void ShowItems(const QStringList& uris, const QString& startup)
    {
        shown << uris;
        Q_UNUSED(startup);
    }
};

// A file manager that is there but too busy to answer for a while.
class BusyFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    std::atomic<int> calls{0};
public slots:
    void ShowItems(const QStringList&, const QString&) { ++calls; }
};

// Polls the event loop until `done` holds or `ms` pass.
template <class F>
bool Eventually(F done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// The session bus stops answering while it lives (its daemon is stopped,
// its connections stay), and goes on again however the test ends.
class SlowBus
{
public:
    explicit SlowBus(qint64 daemon) : m_daemon(pid_t(daemon)) { ::kill(m_daemon, SIGSTOP); }
    ~SlowBus() { ::kill(m_daemon, SIGCONT); }
    SlowBus(const SlowBus&) = delete;
    SlowBus& operator=(const SlowBus&) = delete;

private:
    pid_t m_daemon;
};

class RevealTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        daemon = new QProcess;
        daemon->start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(daemon->waitForStarted(5000));
        QElapsedTimer timer;
        timer.start();
        while (!daemon->canReadLine() && timer.elapsed() < 5000)
            daemon->waitForReadyRead(100);
        const QByteArray address = daemon->readLine().trimmed();
        ASSERT_FALSE(address.isEmpty());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    }
    static void TearDownTestSuite()
    {
        QDBusConnection::disconnectFromBus(QDBusConnection::sessionBus().name());
        daemon->terminate();
        daemon->waitForFinished(5000);
        delete daemon;
        daemon = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
        QFile file(dir.filePath("clip one.mp4"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        path = file.fileName();
    }
    void TearDown() override { Zolvex::App::AlertBox::SetTestAnswerer(nullptr); }

    // The boxes shown meanwhile, answered.
    QStringList& Boxes()
    {
        Zolvex::App::AlertBox::SetTestAnswerer([this](QMessageBox& box) -> QAbstractButton* {
            boxes << box.windowTitle() + ": " + box.text();
            return box.button(QMessageBox::Ok);
        });
        return boxes;
    }

    static QProcess* daemon;
    // Opens what it is given.
    StandInOpener opener{0};
    QTemporaryDir dir;
    QString path;
    QStringList boxes;
};

QProcess* RevealTest::daemon = nullptr;

TEST_F(RevealTest, TheFileManagerSelectsTheFile)
{
    FakeFileManager manager;
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.registerObject("/org/freedesktop/FileManager1", &manager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService("org.freedesktop.FileManager1"));
    EXPECT_TRUE(Zolvex::Util::CanExploreFiles());
    EXPECT_TRUE(Zolvex::Util::ExploreSingleFile(path));
    EXPECT_TRUE(Eventually([&] { return !manager.shown.isEmpty(); }, 5000));
    QCoreApplication::processEvents();
    bus.unregisterService("org.freedesktop.FileManager1");
    bus.unregisterObject("/org/freedesktop/FileManager1");
    EXPECT_EQ(manager.shown, QStringList(QUrl::fromLocalFile(path).toString()));
    EXPECT_TRUE(opener.Opened().isEmpty());
}

// The file manager's answer is not waited for: a busy or hung one does not
// hold the window that asked.
TEST_F(RevealTest, ABusyFileManagerDoesNotHoldTheCaller)
{
    QThread thread;
    auto* manager = new BusyFileManager;
    manager->moveToThread(&thread);
    thread.start();
    QDBusConnection other = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), "busy");
    ASSERT_TRUE(other.isConnected());
    ASSERT_TRUE(other.registerObject("/org/freedesktop/FileManager1", manager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(other.registerService("org.freedesktop.FileManager1"));
    // Busy for the next three seconds.
    QMetaObject::invokeMethod(manager, []() { QThread::msleep(3000); }, Qt::QueuedConnection);

    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(Zolvex::Util::CanExploreFiles());
    EXPECT_TRUE(Zolvex::Util::ExploreSingleFile(path));
    EXPECT_LT(timer.elapsed(), 1000);

    // It answers in the end, and the file is shown: no folder opens besides.
    EXPECT_TRUE(Eventually([&] { return manager->calls > 0; }, 10000));

    // A bus that is slow to answer holds the caller half a second at most,
    // for the one question whether a file browser is there.
    {
        StandInOpener onlyTheBus(StandInOpener::kMissing);
        SlowBus slow(daemon->processId());
        timer.restart();
        EXPECT_FALSE(Zolvex::Util::CanExploreFiles());
        EXPECT_TRUE(Zolvex::Util::ExploreSingleFile(path));
        EXPECT_LT(timer.elapsed(), 800);
    }
    EXPECT_TRUE(Eventually([&] { return manager->calls > 1; }, 10000));
    Eventually([] { return false; }, 300);
    EXPECT_TRUE(opener.Opened().isEmpty());
    other.unregisterService("org.freedesktop.FileManager1");
    other.unregisterObject("/org/freedesktop/FileManager1");
    QObject::connect(&thread, &QThread::finished, manager, &QObject::deleteLater);
    thread.quit();
    thread.wait();
    QDBusConnection::disconnectFromBus("busy");
}

TEST_F(RevealTest, WithoutAFileManagerTheFolderOpens)
{
    Zolvex::Util::ExploreSingleFile(path);
    EXPECT_TRUE(Eventually([&] { return opener.Opened().size() == 1; }, 10000));
    EXPECT_EQ(opener.Opened(), QStringList(dir.path()));

    // A folder opens as itself.
    Zolvex::Util::ExploreSingleFile(dir.path());
    EXPECT_TRUE(Eventually([&] { return opener.Opened().size() == 2; }, 10000));
    EXPECT_EQ(opener.Opened(), QStringList({dir.path(), dir.path()}));
}

// No file manager on the bus, and no xdg-open to start or one that finds
// nothing to open the folder with: a box says where the file is.
TEST_F(RevealTest, WithNothingToShowTheFileItSaysWhereItIs)
{
    QStringList& told = Boxes();
    for (const int status : {StandInOpener::kMissing, 3}) {
        SCOPED_TRACE(status);
        told.clear();
        StandInOpener failing(status);
        const bool can = Zolvex::Util::CanExploreFiles();
        Zolvex::Util::ExploreSingleFile(path);
        EXPECT_TRUE(Eventually([&] { return !told.isEmpty(); }, 10000));
        if (status == StandInOpener::kMissing)
            EXPECT_FALSE(can);
        ASSERT_EQ(told.size(), 1) << told.join("\n").toStdString();
        EXPECT_TRUE(told[0].startsWith("Can't show the file: ")) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains('"' + path + '"')) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains('"' + dir.path() + '"')) << told[0].toStdString();
        EXPECT_EQ(failing.Opened(), status == StandInOpener::kMissing ? QStringList() : QStringList(dir.path()));

        // A folder that can't be shown is named as well.
        told.clear();
        Zolvex::Util::ExploreSingleFile(dir.path());
        EXPECT_TRUE(Eventually([&] { return !told.isEmpty(); }, 10000));
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].startsWith("Can't show the folder: ")) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains('"' + dir.path() + '"')) << told[0].toStdString();
    }
}

} // namespace

#include "reveal_test.moc"
