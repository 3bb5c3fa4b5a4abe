#pragma once

// Runs while another editor holds the single-instance id at start-up. One
// starting copy (the holder of the question lock) asks the user whether to
// interrupt the running editors or to switch to them; any other starting
// copy says that it waits for that answer and, once the question is over,
// follows it: it gives way when the asker did, else it asks in turn.
// "Interrupt" and the alert's automatic close count only running processes
// of the editor's own program, never a starting copy, the recorder or any
// other program. The asker holds the question until it holds the id or
// gives way: a copy that started meanwhile may take the place of the
// interrupted one, and is then asked about in turn.

#include <QByteArray>
#include <QList>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <sys/types.h>

class OtherInstancesHandler : public QObject
{
    Q_OBJECT
public:
    // `lockFile`: the single-instance lock; the question's lock and the
    // marks of starting copies lie next to it.
    OtherInstancesHandler(const QString& lockFile, QObject* parent = nullptr);
    // `executable`: the editor program whose processes count as copies
    // (tests); by default this process's own program.
    OtherInstancesHandler(const QString& lockFile, const QByteArray& executable, QObject* parent = nullptr);
    ~OtherInstancesHandler() override;

    // Asks the user when this copy holds the question and other copies run.
    void processInstances();
    // Whether the last processInstances() asked: answered, or closed by
    // itself as the other copies went.
    bool asked() const { return wasAsked; }
    // Waits up to `ms` for the copies "Interrupt" stopped to be gone; false
    // when one is still there.
    bool waitForInterrupted(int ms) const;
    // Waits up to `ms` while the holder of the id is a starting copy: one
    // that took the id a moment ago is asked about once it runs.
    void waitWhileHolderStarts(int ms) const;
    // Lets the starts that wait for the question go on.
    void releaseQuestion();

    // Shows a note while another starting copy asks, until its question is
    // over and this copy holds the question; then switchChosen() tells
    // whether the asker gave way to the running editor (or died before it
    // took the id), which this copy then does as well.
    void waitForQuestion();

    bool markerTaken() const { return taken; }
    bool switchChosen() const { return chosenSwitch; }

    // Processes of the editor's program, this one included.
    QList<pid_t> copies() const;
    // The copies a question is about: this one and those that are not starting.
    QList<pid_t> runningCopies() const;

private slots:
    void interruptInstances();

private:
    bool claimQuestion();
    QString startMark(pid_t pid) const;
    bool starting(pid_t pid) const;
    pid_t idHolder() const;

    const QString lockFile;
    QLockFile question;
    const QByteArray executable;
    bool taken = false;
    bool chosenSwitch = false;
    bool wasAsked = false;
    // The copies the last "Interrupt" stopped.
    QList<pid_t> interrupted;
    // The copy that held the question when this one last looked.
    qint64 asker = 0;
};
