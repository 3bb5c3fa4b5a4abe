// The receiving end's listening step: the per-user socket, open to this user
// only. Header-only, for the editor.
#pragma once

#include "App/HandoffIdentity.h"

#include <QLocalServer>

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

} // namespace Handoff
} // namespace App
} // namespace Zolvex
