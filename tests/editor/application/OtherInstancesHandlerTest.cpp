/*
 * Tests how the single-instance handler finds the other running editor copies and what it does
 * about them. The fixture copies /bin/sleep under two names in a temporary folder and starts them
 * with the argument 600, so they outlive each test. It hands the handler a lock path in that
 * folder and the resolved editor executable. Alerts are answered through a test hook that picks a
 * button by its text and records the title, the text and the number of alerts. Marker files built
 * from the lock path and a process id stand for a copy that is still starting.
 */
#include "EditorAppFixture.h"

#include "application/SingleInstance/OtherInstancesHandler.h"

#include <App/EditorProcesses.h>
#include <Zolvex/App/AlertBox.h>

#include <QAbstractButton>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Zolvex::App::AlertBox;

// Copies of a harmless program under the editor's and the recorder's names:
// what runs under the editor's name counts as an editor, the rest never.
class InstancesTest : public EditorAppFixture
{
protected:
    void SetUp() override
    {
        EditorAppFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        editorPath = dir.filePath("Zolvex Dorun");
        recorderPath = dir.filePath("Zolvex Pindrel");
        // QFile::copy does not overwrite an existing file, so these copies only succeed because
        // each test gets a fresh temporary directory.
        ASSERT_TRUE(QFile::copy("/bin/sleep", editorPath));
        ASSERT_TRUE(QFile::copy("/bin/sleep", recorderPath));
        lock = dir.filePath("instance.lock");
    }
    void TearDown() override
    {
        // The answerer captures this, so it is cleared before the fixture goes away and no later
        // alert can reach it.
        AlertBox::SetTestAnswerer(nullptr);
        // Every started copy is killed and awaited, since each would otherwise sleep on for 600
        // seconds after the test.
        for (auto& p : processes) {
            p->kill();
            p->waitForFinished(5000);
        }
        EditorAppFixture::TearDown();
    }

    // The vector owns each process through a unique_ptr, and the process does not move when the
    // vector grows, so the returned pointer stays valid until TearDown.
    QProcess* run(const QString& program)
    {
        processes.emplace_back(new QProcess);
        processes.back()->start(program, {"600"});
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // that return void.
        EXPECT_TRUE(processes.back()->waitForStarted(5000));
        return processes.back().get();
    }

    // The handler recognises editor copies by the resolved executable of editorPath, which is why
    // processes started from recorderPath are never counted.
    QByteArray editor() const { return Zolvex::App::Handoff::ResolvedExecutable(editorPath); }

    // Answers the alert with the button of that text; counts the alerts.
    void answerWith(const QString& text)
    {
        // Asked, title and message are updated before the button search, so an alert that lacks
        // the wanted button is still counted.
        AlertBox::SetTestAnswerer([this, text](QMessageBox& box) -> QAbstractButton* {
            ++asked;
            title = box.windowTitle();
            message = box.text();
            for (QAbstractButton* b : box.buttons())
                if (b->text() == text)
                    return b;
            return nullptr;
        });
    }

    QTemporaryDir dir;
    QString editorPath, recorderPath, lock;
    std::vector<std::unique_ptr<QProcess>> processes;
    int asked = 0;
    QString title, message;
};

// Two editors and a recorder: copies() lists only the two editors. After Interrupt both are
// killed, the recorder keeps running and the list is empty.
TEST_F(InstancesTest, InterruptStopsEveryEditorAndNeverTheRecorder)
{
    QProcess* first = run(editorPath);
    QProcess* second = run(editorPath);
    QProcess* recorder = run(recorderPath);
    OtherInstancesHandler handler(lock, editor());
    EXPECT_EQ(2, handler.copies().size());

    answerWith("Interrupt");
    handler.processInstances();
    EXPECT_EQ(1, asked);
    EXPECT_EQ(QString("Attention"), title);
    EXPECT_EQ(QString("Running another copy. Interrupt it or switch to it"), message);
    EXPECT_TRUE(first->waitForFinished(5000));
    EXPECT_TRUE(second->waitForFinished(5000));
    // CrashExit shows the copy was ended by a signal and did not finish its sleep.
    EXPECT_EQ(QProcess::CrashExit, first->exitStatus());
    EXPECT_FALSE(handler.switchChosen());
    EXPECT_TRUE(handler.asked());
    EXPECT_TRUE(handler.waitForInterrupted(10000));
    EXPECT_EQ(QProcess::Running, recorder->state());
    EXPECT_TRUE(handler.copies().isEmpty());
}

TEST_F(InstancesTest, AStartingCopyIsNeitherInterruptedNorAskedAbout)
{
    // A copy that waits at its own start, marked as the editor marks it.
    QProcess* starting = run(editorPath);
    // The mark is the lock path plus ".start-" and the process id, and its modification time is
    // now; the next test shows that its age matters.
    QFile mark(QString("%1.start-%2").arg(lock).arg(starting->processId()));
    ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    mark.close();
    QProcess* first = run(editorPath);
    QProcess* second = run(editorPath);
    OtherInstancesHandler handler(lock, editor());
    // runningCopies leaves out the copy with a fresh start mark, so only first and second are
    // listed.
    const QList<pid_t> running = handler.runningCopies();
    EXPECT_EQ(2, running.size());
    EXPECT_TRUE(running.contains(pid_t(first->processId())) && running.contains(pid_t(second->processId())));

    answerWith("Interrupt");
    handler.processInstances();
    EXPECT_EQ(1, asked);
    EXPECT_TRUE(first->waitForFinished(5000));
    EXPECT_TRUE(second->waitForFinished(5000));
    EXPECT_EQ(QProcess::Running, starting->state());

    // With only a starting copy left there is nothing to ask about.
    handler.processInstances();
    EXPECT_EQ(1, asked);
    // asked() follows the latest processInstances call, which here found nothing to ask about.
    EXPECT_FALSE(handler.asked());
}

// A mark whose time is an hour old counts as left by a start that died, so the editor now running
// under that process id is still listed.
TEST_F(InstancesTest, AMarkLeftByADeadStartHidesNoEditorOfTheSameId)
{
    QProcess* running = run(editorPath);
    QFile mark(QString("%1.start-%2").arg(lock).arg(running->processId()));
    ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    // The time is set while the file is still open, because setFileTime works only on an open
    // file.
    ASSERT_TRUE(mark.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    mark.close();
    OtherInstancesHandler handler(lock, editor());
    EXPECT_EQ(QList<pid_t>{pid_t(running->processId())}, handler.runningCopies());
}

// Switch stops no copy; the handler only records the choice, which switchChosen() then reports.
TEST_F(InstancesTest, SwitchIsRememberedAndStopsNobody)
{
    QProcess* first = run(editorPath);
    run(editorPath);
    OtherInstancesHandler handler(lock, editor());
    answerWith("Switch");
    handler.processInstances();
    EXPECT_EQ(1, asked);
    EXPECT_TRUE(handler.switchChosen());
    EXPECT_EQ(QProcess::Running, first->state());
}

TEST_F(InstancesTest, NoQuestionWithoutASecondEditorCopy)
{
    // One editor and a recorder: the recorder is not a copy.
    run(editorPath);
    run(recorderPath);
    OtherInstancesHandler handler(lock, editor());
    answerWith("Interrupt");
    handler.processInstances();
    // Only one editor runs, so no alert appears even though an answer is ready.
    EXPECT_EQ(0, asked);
    EXPECT_FALSE(handler.switchChosen());
}

// Two handlers share one lock. The first one built takes the marker, and markerTaken() is true
// only for the second, which finds it held. Only the owner shows the alert.
TEST_F(InstancesTest, OnlyTheMarkerOwnerAsks)
{
    run(editorPath);
    run(editorPath);
    OtherInstancesHandler owner(lock, editor());
    OtherInstancesHandler waiter(lock, editor());
    EXPECT_FALSE(owner.markerTaken());
    EXPECT_TRUE(waiter.markerTaken());
    answerWith("Switch");
    waiter.processInstances();
    EXPECT_EQ(0, asked);
    owner.processInstances();
    EXPECT_EQ(1, asked);

    // Once the owner lets the question go, a later start may ask.
    owner.releaseQuestion();
    // After releaseQuestion the marker is free again for a handler built later.
    OtherInstancesHandler later(lock, editor());
    EXPECT_FALSE(later.markerTaken());
}

} // namespace
