// Showing a file in the desktop's file browser: through the file manager's
// common session-bus interface when one answers, else by opening the folder.
// Runs its own session bus.

#include <Zolvex/Util/Utils.h>

#include <QDBusConnection>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <QUrl>
#include <gtest/gtest.h>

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

class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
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
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        QFile file(dir.filePath("clip one.mp4"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        path = file.fileName();
    }
    void TearDown() override { QDesktopServices::unsetUrlHandler("file"); }

    static QProcess* daemon;
    QTemporaryDir dir;
    QString path;
    UrlCatcher catcher;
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
    EXPECT_TRUE(catcher.opened.isEmpty());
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
    Eventually([] { return false; }, 300);
    EXPECT_TRUE(catcher.opened.isEmpty());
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
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0], QUrl::fromLocalFile(dir.path()));

    // A folder opens as itself.
    Zolvex::Util::ExploreSingleFile(dir.path());
    ASSERT_EQ(catcher.opened.size(), 2);
    EXPECT_EQ(catcher.opened[1], QUrl::fromLocalFile(dir.path()));
}

TEST_F(RevealTest, WithNothingToShowTheFileItSaysSo)
{
    // No file manager on the bus, no handler and no xdg-open to start.
    QDesktopServices::unsetUrlHandler("file");
    QTemporaryDir emptyBin;
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(emptyBin.path()));
    const bool can = Zolvex::Util::CanExploreFiles();
    const bool shown = Zolvex::Util::ExploreSingleFile(path);
    qputenv("PATH", oldPath);
    EXPECT_FALSE(can);
    EXPECT_FALSE(shown);
}

} // namespace

#include "reveal_test.moc"
