#include "application/SingleInstance/OtherInstancesHandler.h"

#include <App/EditorProcesses.h>
#include <Zolvex/App/AlertBox.h>

#include <QPushButton>
#include <QTimer>

#include <glog/logging.h>

#include <csignal>
#include <unistd.h>

OtherInstancesHandler::OtherInstancesHandler(const QString& id, QObject* parent)
    : OtherInstancesHandler(id, Zolvex::App::Handoff::OwnExecutable(), parent)
{
}

OtherInstancesHandler::OtherInstancesHandler(const QString& id, const QByteArray& executable, QObject* parent)
    : QObject(parent)
    , messageMemory(nullptr)
    , executable(executable)
{
    messageMemory.setKey(id + QStringLiteral("_message"));
    if (messageMemory.attach(QSharedMemory::ReadWrite)) {
        // Another starting copy asks; this one only waits.
        taken = true;
        messageMemory.detach();
        return;
    }
    if (!messageMemory.create(1, QSharedMemory::ReadWrite))
        qWarning("Unable to create shared memory segment");
}

OtherInstancesHandler::~OtherInstancesHandler() = default;

QList<pid_t> OtherInstancesHandler::copies() const
{
    return Zolvex::App::Handoff::ProcessesRunning(executable);
}

void OtherInstancesHandler::processInstances()
{
    if (taken)
        return;
    if (copies().size() < 2)
        return;

    Zolvex::App::AlertBox alert(0, tr("Attention"), tr("Running another copy. Interrupt it or switch to it"),
                                QMessageBox::NoButton, nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    QTimer timer;
    // The other copies may end while the user reads the question.
    connect(&timer, &QTimer::timeout, &alert, [this, &alert]() {
        if (copies().size() <= 1)
            alert.accept();
    });
    timer.start(200);
    QPushButton* interrupt = alert.addButton(tr("Interrupt"), QMessageBox::AcceptRole);
    QPushButton* switchTo = alert.addButton(tr("Switch"), QMessageBox::RejectRole);
    alert.Exec();
    timer.stop();

    if (alert.clickedButton() == interrupt)
        interruptInstances();
    else if (alert.clickedButton() == switchTo)
        chosenSwitch = true;
}

void OtherInstancesHandler::interruptInstances() const
{
    const pid_t self = ::getpid();
    for (pid_t pid : copies()) {
        if (pid == self)
            continue;
        LOG(INFO) << "Interrupting the editor process " << pid;
        ::kill(pid, SIGKILL);
    }
}
