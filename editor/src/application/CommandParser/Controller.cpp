#include "application/CommandParser/Controller.h"

#include <App/HandoffReceipt.h>
#include <App/HandoffServer.h>

#include <QByteArray>
#include <QLocalSocket>
#include <QPointer>
#include <QStringList>
#include <glog/logging.h>

namespace CommandParser {

namespace {

const QString INPUT_FILE = QString::fromLatin1(Zolvex::App::Handoff::InputFileOption);

// What a connection has delivered and not yet made into hand-offs.
const char bufferProperty[] = "handoffBuffer";

} // namespace

Controller::Controller(QObject* parent)
    : Message::Details::Agent("CommandParser::Controller")
    , QObject(parent)
    , server(nullptr)
{
    Message::Details::Subscriber<Story::Object>::subscribe(nullptr);
    // Clears a socket left by an editor that did not end cleanly, and opens
    // the new one to this user only.
    if (!Zolvex::App::Handoff::Listen(server))
        LOG(WARNING) << "Hand-off socket not available: " << server.errorString().toStdString();
    connect(&server, &QLocalServer::newConnection, this, &Controller::onNewConnection);
}

Controller::~Controller()
{
    // Sockets still open die with the server; none may call back into a
    // controller that is going away.
    for (QLocalSocket* socket : server.findChildren<QLocalSocket*>())
        socket->disconnect(this);
    server.close();
}

QString Controller::serverName() const
{
    return server.isListening() ? server.fullServerName() : QString();
}

QStringList Controller::arguments(int argc, char** argv)
{
    QStringList arguments;
    // Paths are in the locale's encoding, not necessarily ASCII.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

QString Controller::inputFile(const QStringList& arguments)
{
    const int at = arguments.indexOf(INPUT_FILE);
    if (at < 0 || at + 1 >= arguments.size())
        return QString();
    return arguments.at(at + 1);
}

void Controller::parse(int argc, char** argv)
{
    parse(arguments(argc, argv));
}

void Controller::parse(const QStringList& arguments)
{
    const QString path = inputFile(arguments);
    if (path.isEmpty())
        return;
    // The receiver holds the file until a project is open, whichever that
    // turns out to be: a new one, a recent one, or a recovered session.
    emit fileAddRequested(path);
}

void Controller::confirmTaken(QString path)
{
    if (!Zolvex::App::Handoff::WriteReceipt(path))
        LOG(WARNING) << "Cannot confirm the hand-off of " << path.toStdString();
}

void Controller::notify(const State::SaveLoad<Story::Object>& message)
{
    if (message.kind == State::SaveLoad<Story::Object>::ready)
        emit projectCreated();
}

void Controller::onNewConnection()
{
    while (QLocalSocket* socket = server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Hand-offs are read as their bytes arrive, never waited for: the
        // recorder may keep the connection and send later paths on it.
        connect(socket, &QLocalSocket::readyRead, this, [this, socket]() { readFrom(socket); });
        readFrom(socket);
    }
}

void Controller::readFrom(QLocalSocket* socket)
{
    using namespace Zolvex::App::Handoff;
    QByteArray buffer = socket->property(bufferProperty).toByteArray();
    buffer += socket->readAll();
    for (;;) {
        QString path;
        const Take taken = TakeMessage(buffer, &path);
        if (taken == Take::Incomplete)
            break;
        if (taken == Take::Invalid) {
            LOG(WARNING) << "Dropping a hand-off connection that sent no valid path";
            socket->setProperty(bufferProperty, QByteArray());
            socket->abort();
            return;
        }
        if (IsAcceptableFile(path)) {
            // A receiver may run an event loop in which the peer goes away.
            const QPointer<QLocalSocket> alive(socket);
            emit fileAddRequested(path);
            if (!alive)
                return;
        } else {
            LOG(WARNING) << "Ignoring a handed-over path that is no existing file: " << path.toStdString();
        }
    }
    socket->setProperty(bufferProperty, buffer);
}

} // namespace CommandParser
