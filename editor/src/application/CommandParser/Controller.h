#pragma once

// The editor's receiving end of a hand-off from the recorder: the file named
// after "input_file" on the command line, and every path written to the
// editor's local socket. The receiver of fileAddRequested holds the files
// until a project is open and confirms each one it has put there.

#include "Message/Commands.h"
#include "Message/Message.h"

#include <QLocalServer>
#include <QObject>
#include <QString>

class QLocalSocket;

namespace CommandParser {

class Controller : public QObject, public Message::Subscriber<State::SaveLoad<Story::Object>>
{
    Q_OBJECT
public:
    explicit Controller(QObject* parent = nullptr);
    ~Controller() override;

    // Looks for the first "input_file" and the path after it.
    void parse(int argc, char** argv);
    void parse(const QStringList& arguments);

    // The arguments as text, and the path after the first "input_file"
    // (empty when there is none).
    static QStringList arguments(int argc, char** argv);
    static QString inputFile(const QStringList& arguments);

    void notify(const State::SaveLoad<Story::Object>& message) override;

    // The full name the hand-off socket listens on; empty when not listening.
    QString serverName() const;

public slots:
    // Tells the recorder that the handed-over file is in the open project.
    void confirmTaken(QString path);

signals:
    void fileAddRequested(QString path);
    void projectCreated();

private slots:
    void onNewConnection();

private:
    void readFrom(QLocalSocket* socket);

    QLocalServer server;
};

} // namespace CommandParser
