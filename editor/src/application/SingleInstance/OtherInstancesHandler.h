#pragma once

// Runs while another editor holds the single-instance id at start-up. One
// starting copy (the one that makes the shared-memory marker) asks the user
// whether to interrupt the running editors or to switch to them; any other
// starting copy asks nothing and just waits. "Interrupt" and the alert's
// automatic close count only processes of the editor's own program, never
// the recorder or any other program.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSharedMemory>
#include <QString>

#include <sys/types.h>

class OtherInstancesHandler : public QObject
{
    Q_OBJECT
public:
    OtherInstancesHandler(const QString& id, QObject* parent = nullptr);
    // `executable`: the editor program whose processes count as copies
    // (tests); by default this process's own program.
    OtherInstancesHandler(const QString& id, const QByteArray& executable, QObject* parent = nullptr);
    ~OtherInstancesHandler() override;

    // Asks the user when this copy owns the marker and other copies run.
    void processInstances();

    bool markerTaken() const { return taken; }
    bool switchChosen() const { return chosenSwitch; }

    // Processes of the editor's program, this one included.
    QList<pid_t> copies() const;

private slots:
    void interruptInstances() const;

private:
    QSharedMemory messageMemory;
    const QByteArray executable;
    bool taken = false;
    bool chosenSwitch = false;
};
