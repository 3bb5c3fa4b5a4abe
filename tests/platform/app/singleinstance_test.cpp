/*
 * Checks SingleInstance: a second copy with the same id sees the first running, and can wait for
 * it to end. Ids carry a fresh UUID so that runs do not collide.
 */
#include <Zolvex/App/SingleInstance.h>

#include <QFile>
#include <QSysInfo>
#include <QUuid>
#include <gtest/gtest.h>

using Zolvex::App::SingleInstance;

TEST(SingleInstance, SecondCopyWaitsForTheFirst)
{
    const QString id = "Zolvex Dorun 1.0 " + QUuid::createUuid().toString();
    // Held in a unique_ptr so that reset can end the first copy partway through the test.
    auto first = std::make_unique<SingleInstance>(id);
    EXPECT_FALSE(first->isRunning());

    SingleInstance second(id);
    EXPECT_TRUE(second.isRunning());
    // A wait of 0 ms returns false at once while the first copy lives.
    EXPECT_FALSE(second.waitForOtherInstance(0));

    first.reset(); // the first copy ends
    EXPECT_TRUE(second.waitForOtherInstance(2000));
    EXPECT_FALSE(second.isRunning());

    SingleInstance other("another id " + QUuid::createUuid().toString());
    EXPECT_FALSE(other.isRunning());
}

TEST(SingleInstance, LockOfADeadOwnerIsStale)
{
    const QString id = "stale " + QUuid::createUuid().toString();
    QString path;
    {
        SingleInstance probe(id);
        path = probe.lockFilePath();
    }
    // A lock file left by a process that no longer exists.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Writes a lock file with the lines pid, a name and this host's name; the pid is meant to
    // belong to no live process.
    f.write("999999999\nghost\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    f.close();
    SingleInstance copy(id);
    EXPECT_FALSE(copy.isRunning());
}
