/*
 * Sends one file path to a running editor over its hand-off socket. The path is made absolute and
 * serialized with QDataStream at the hand-off stream version, the form the editor's Controller
 * reads. It is then written within one overall deadline.
 */
#include "application/CommandParser/Handover.h"

#include <App/HandoffIdentity.h>

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

#include <glog/logging.h>

namespace CommandParser {

bool handToRunningEditor(const QString& path, int timeoutMs)
{
    const QString name = Zolvex::App::Handoff::SocketName();
    // No socket name, or no path, means nothing is sent.
    if (name.isEmpty() || path.isEmpty())
        return false;
    // The receiver takes absolute paths only.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QByteArray message;
    {
        QDataStream stream(&message, QIODevice::WriteOnly);
        stream.setVersion(Zolvex::App::Handoff::StreamVersion);
        stream << absolute;
    }
    // Connecting and writing share this one deadline instead of each getting the full timeout.
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(name, QIODevice::WriteOnly);
    if (!socket.waitForConnected(int(deadline.remainingTime()))) {
        LOG(WARNING) << "Cannot reach the running editor: " << socket.errorString().toStdString();
        return false;
    }
    bool sent = socket.write(message) == message.size();
    while (sent && socket.bytesToWrite() > 0)
        sent = socket.waitForBytesWritten(int(std::max<qint64>(deadline.remainingTime(), 1)));
    socket.disconnectFromServer();
    // The disconnect may finish at once; the bounded wait only runs while it is still pending.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(1000);
    if (sent)
        LOG(INFO) << "Handed " << absolute.toStdString() << " to the running editor";
    else
        LOG(WARNING) << "Cannot send the file to the running editor";
    return sent;
}

} // namespace CommandParser
