// The receiving end's listening step: the per-user socket, open to this user
// only. Header-only, for the editor.
#pragma once

#include "App/HandoffIdentity.h"

#include <QByteArray>
#include <QDataStream>
#include <QFileInfo>
#include <QLocalServer>
#include <QString>

namespace Zolvex {
namespace App {
namespace Handoff {

// Clears a socket left behind by an editor that did not end cleanly, then
// listens. False when there is no private place for the socket or listening
// fails.
inline bool Listen(QLocalServer& server)
{
    const QString name = SocketName();
    if (name.isEmpty())
        return false;
    QLocalServer::removeServer(name);
    server.setSocketOptions(QLocalServer::UserAccessOption);
    return server.listen(name);
}

// The longest hand-off accepted, in bytes of text: far beyond any path.
inline constexpr quint32 MaxMessageBytes = 64 * 1024;

enum class Take
{
    Incomplete, // the first message has not fully arrived yet
    Taken,      // one message was removed from the buffer into the path
    Invalid     // the buffer does not start with a message; drop the connection
};

// Takes the first complete hand-off message off the front of what a
// connection has delivered so far.
inline Take TakeMessage(QByteArray& buffer, QString* path)
{
    if (buffer.size() < 4)
        return Take::Incomplete;
    const uchar* p = reinterpret_cast<const uchar*>(buffer.constData());
    const quint32 size = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
    if (size == 0xFFFFFFFFu)
    {
        buffer.remove(0, 4);
        *path = QString();
        return Take::Taken;
    }
    if (size % 2 != 0 || size > MaxMessageBytes)
        return Take::Invalid;
    if (static_cast<quint32>(buffer.size()) < 4 + size)
        return Take::Incomplete;
    QDataStream stream(buffer.left(static_cast<int>(4 + size)));
    stream.setVersion(StreamVersion);
    stream >> *path;
    buffer.remove(0, static_cast<int>(4 + size));
    return Take::Taken;
}

// Only a file that exists and is a regular file may be imported from a
// hand-off.
inline bool IsAcceptableFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isAbsolute() && info.exists() && info.isFile();
}

} // namespace Handoff
} // namespace App
} // namespace Zolvex
