/*
 * Coordinates starting copies of the editor through files beside the single-instance lock. Each
 * copy writes an empty start mark named after its pid, and a QLockFile named after the lock plus
 * ".question" decides which copy asks the user. Every other copy polls every 200 ms until it can
 * take the question itself. It then compares the pid in the id lock with the asker's pid to follow
 * the asker's choice. Interrupted copies are killed with SIGKILL and then polled every 20 ms until
 * they are gone.
 */
#include "application/SingleInstance/OtherInstancesHandler.h"

#include <App/EditorProcesses.h>
#include <Zolvex/App/AlertBox.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <glog/logging.h>

#include <algorithm>
#include <csignal>
#include <unistd.h>

OtherInstancesHandler::OtherInstancesHandler(const QString& lockFile, QObject* parent)
    : OtherInstancesHandler(lockFile, Zolvex::App::Handoff::OwnExecutable(), parent)
{
}

OtherInstancesHandler::OtherInstancesHandler(const QString& lockFile, const QByteArray& executable, QObject* parent)
    : QObject(parent)
    , lockFile(lockFile)
    , question(lockFile + QStringLiteral(".question"))
    , executable(executable)
{
    // A starting copy is no running editor: an asker neither stops it nor
    // waits for it to go.
    QFile mark(startMark(::getpid()));
    // When writing fails no mark exists, so other copies count this one as running from the start.
    if (!mark.open(QIODevice::WriteOnly | QIODevice::Truncate))
        LOG(WARNING) << "Cannot mark this editor as starting: " << mark.errorString().toStdString();

    // Only a dead asker makes the question's lock stale.
    question.setStaleLockTime(0);
    if (claimQuestion())
        return;
    // Any failure other than another holder, such as an unwritable folder, clears taken so that
    // this copy asks instead of waiting for a question nobody holds.
    if (question.error() != QLockFile::LockFailedError) {
        qWarning("Unable to create the lock of the start-up question");
        taken = false;
    }
}

OtherInstancesHandler::~OtherInstancesHandler()
{
    // Gone from the starting copies before the question is free again.
    QFile::remove(startMark(::getpid()));
    releaseQuestion();
}

void OtherInstancesHandler::releaseQuestion()
{
    if (question.isLocked())
        question.unlock();
}

bool OtherInstancesHandler::claimQuestion()
{
    // tryLock(0) does not wait. When taken is set, another process holds the question; its pid
    // becomes asker when the lock file gives it, else asker keeps its last value.
    taken = !question.tryLock(0);
    if (!taken)
        return true;
    qint64 pid = 0;
    QString host, application;
    if (question.getLockInfo(&pid, &host, &application))
        asker = pid;
    return false;
}

QString OtherInstancesHandler::startMark(pid_t pid) const
{
    // Example: lockFile /tmp/ed.lock and pid 4321 give /tmp/ed.lock.start-4321.
    return lockFile + QStringLiteral(".start-%1").arg(pid);
}

pid_t OtherInstancesHandler::idHolder() const
{
    qint64 pid = 0;
    QString host, application;
    QLockFile id(lockFile);
    // The pid is read from the id lock without taking the lock. Signal 0 only tests that the
    // process exists and may be signalled, so a dead holder, or one this process may not signal,
    // gives 0.
    if (!id.getLockInfo(&pid, &host, &application) || pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return 0;
    return pid_t(pid);
}

QList<pid_t> OtherInstancesHandler::copies() const
{
    return Zolvex::App::Handoff::ProcessesRunning(executable);
}

QList<pid_t> OtherInstancesHandler::runningCopies() const
{
    const pid_t self = ::getpid();
    QList<pid_t> running;
    for (pid_t pid : copies())
        if (pid == self || !starting(pid))
            running.append(pid);
    return running;
}

bool OtherInstancesHandler::starting(pid_t pid) const
{
    // A mark older than the process was left by a dead start whose id the
    // process has been given again.
    const QFileInfo mark(startMark(pid));
    const std::chrono::milliseconds age = Zolvex::App::Handoff::ProcessAge(pid);
    // Example: a process 5000 ms old at time T counts as starting only if its mark was written at
    // T minus 6000 ms or later. A negative age counts as not starting.
    return mark.exists() && age.count() >= 0
           && mark.lastModified() >= QDateTime::currentDateTime().addMSecs(-age.count() - 1000);
}

void OtherInstancesHandler::processInstances()
{
    wasAsked = false;
    interrupted.clear();
    // When taken is set another copy asks; with fewer than two running copies only this one runs,
    // so there is nothing to ask.
    if (taken)
        return;
    if (runningCopies().size() < 2)
        return;
    wasAsked = true;

    Zolvex::App::AlertBox alert(0, tr("Attention"), tr("Running another copy. Interrupt it or switch to it"),
                                QMessageBox::NoButton, nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    QTimer timer;
    // The other copies may end while the user reads the question.
    connect(&timer, &QTimer::timeout, &alert, [this, &alert]() {
        if (runningCopies().size() <= 1)
            alert.accept();
    });
    timer.start(200);
    QPushButton* interrupt = alert.addButton(tr("Interrupt"), QMessageBox::AcceptRole);
    QPushButton* switchTo = alert.addButton(tr("Switch"), QMessageBox::RejectRole);
    // Exec runs its own event loop, so the timer keeps firing while the box shows. When the timer
    // closed the box, neither button was clicked and no flag is set.
    alert.Exec();
    timer.stop();

    if (alert.clickedButton() == interrupt)
        interruptInstances();
    else if (alert.clickedButton() == switchTo)
        chosenSwitch = true;
}

void OtherInstancesHandler::waitForQuestion()
{
    if (!taken || claimQuestion())
        return;
    // No buttons: the note goes when the question does.
    Zolvex::App::AlertBox note(0, tr("Attention"),
                               tr("Another copy is starting. Waiting for your answer to its question"),
                               QMessageBox::NoButton, nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    // Else the box would add an OK, which could only close it for a moment.
    note.setStandardButtons(QMessageBox::NoButton);
    // Clear of the question it waits for, which keeps the keyboard.
    note.setAttribute(Qt::WA_ShowWithoutActivating);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        const QSize size = note.sizeHint();
        // Example: for an area at top 0, 1920 wide and 800 high, a note 300 wide goes to x 810, y
        // 100.
        note.move(area.center().x() - size.width() / 2, area.top() + area.height() / 8);
    }
    QTimer timer;
    connect(&timer, &QTimer::timeout, &note, [this, &note]() {
        if (claimQuestion())
            note.accept();
    });
    timer.start(200);
    LOG(INFO) << "Waiting for the question of the starting editor " << asker;
    // Exec is repeated because the box can close while the question is still held; only the
    // timer's successful claimQuestion, which clears taken, ends the loop.
    while (taken)
        note.Exec();
    timer.stop();

    // The asker either holds the id by now, or left it to the running editor.
    const pid_t holder = idHolder();
    // If the asker now holds the id, this copy asks in turn (false). Another live holder means the
    // running editor kept the id, so this copy switches. No live holder gives false.
    chosenSwitch = holder != 0 && holder != asker;
    LOG(INFO) << "The question of the starting editor " << asker << " is over; "
              << (chosenSwitch ? "giving way to the running editor " : "the id is held by ") << holder;
}

void OtherInstancesHandler::interruptInstances()
{
    const pid_t self = ::getpid();
    for (pid_t pid : runningCopies()) {
        if (pid == self)
            continue;
        LOG(INFO) << "Interrupting the editor process " << pid;
        // SIGKILL cannot be caught or ignored; only pids the signal reached are remembered for
        // waitForInterrupted.
        if (::kill(pid, SIGKILL) == 0)
            interrupted.append(pid);
    }
}

bool OtherInstancesHandler::waitForInterrupted(int ms) const
{
    // A negative ms gives a deadline that never expires; with an empty interrupted list the first
    // pass returns true.
    QDeadlineTimer deadline(ms);
    for (;;) {
        const QList<pid_t> running = copies();
        const bool gone = std::none_of(interrupted.begin(), interrupted.end(),
                                       [&running](pid_t pid) { return running.contains(pid); });
        if (gone)
            return true;
        if (deadline.hasExpired()) {
            LOG(WARNING) << "An interrupted editor is still running";
            return false;
        }
        QThread::msleep(20);
    }
}

void OtherInstancesHandler::waitWhileHolderStarts(int ms) const
{
    QDeadlineTimer deadline(ms);
    // The holder is read again every 20 ms. The loop ends when nobody holds the id, this process
    // holds it, the holder no longer counts as starting, or time runs out.
    for (pid_t holder = idHolder(); holder != 0 && holder != ::getpid() && starting(holder) && !deadline.hasExpired();
         holder = idHolder())
        QThread::msleep(20);
}
