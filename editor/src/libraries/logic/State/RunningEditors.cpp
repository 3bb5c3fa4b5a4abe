#include "libraries/logic/State/RunningEditors.h"

#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#include <cerrno>

#include <signal.h>

namespace State {
namespace RunningEditors {

QString identity(const QString& lockFile)
{
    return QSysInfo::machineHostName() + QLatin1Char(':') + lockFile;
}

Presence of(const QString& name)
{
    const int colon = name.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return Presence::unknown;
    const QString host = name.left(colon);
    const QString lockFile = name.mid(colon + 1);
    if (host != QSysInfo::machineHostName() || !QFileInfo(lockFile).isAbsolute())
        return Presence::unknown;
    const QFileInfo file(lockFile);
    if (!file.exists() && !file.isSymLink())
        return Presence::gone;
    // Only read: taking the lock, even for a moment, would keep that editor
    // from starting.
    qint64 pid = 0;
    QString lockHost, application;
    if (!QLockFile(lockFile).getLockInfo(&pid, &lockHost, &application) || pid <= 0)
        return Presence::unknown; // being written by an editor starting now
    if (!lockHost.isEmpty() && lockHost != QSysInfo::machineHostName())
        return Presence::unknown;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)
        return Presence::running;
    return Presence::gone;
}

} // namespace RunningEditors
} // namespace State
