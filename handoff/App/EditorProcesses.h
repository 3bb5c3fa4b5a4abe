// The running processes of this user that execute a given program, found
// through /proc/<pid>/exe. Shared by the recorder's hand-off library and the
// editor's single-instance check; header-only.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

namespace Zolvex {
namespace App {
namespace Handoff {

// A program path as the kernel shows it in /proc/<pid>/exe.
inline QByteArray ResolvedExecutable(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    char resolved[PATH_MAX];
    if (::realpath(encoded.constData(), resolved))
        return QByteArray(resolved);
    return QFile::encodeName(QDir::cleanPath(QDir::current().absoluteFilePath(path)));
}

// The program this process runs.
inline QByteArray OwnExecutable()
{
    char target[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", target, sizeof(target) - 1);
    return n > 0 ? QByteArray(target, static_cast<int>(n)) : QByteArray();
}

// Process ids running `executable`, in the order /proc lists them; this
// process is among them when it runs that program.
inline QList<pid_t> ProcessesRunning(const QByteArray& executable)
{
    static const QByteArray deletedSuffix(" (deleted)");
    QList<pid_t> found;
    if (executable.isEmpty())
        return found;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return found;
    while (const dirent* entry = ::readdir(proc))
    {
        const char* name = entry->d_name;
        if (!std::isdigit(static_cast<unsigned char>(name[0])))
            continue;
        char target[PATH_MAX];
        const QByteArray link = QByteArray("/proc/") + name + "/exe";
        // Other users' processes and zombies give no link: they do not count.
        const ssize_t n = ::readlink(link.constData(), target, sizeof(target) - 1);
        if (n <= 0)
            continue;
        QByteArray exe(target, static_cast<int>(n));
        // A program whose file was replaced while it ran still counts.
        if (exe.endsWith(deletedSuffix))
            exe.chop(deletedSuffix.size());
        if (exe == executable)
            found.append(static_cast<pid_t>(std::atol(name)));
    }
    ::closedir(proc);
    return found;
}

} // namespace Handoff
} // namespace App
} // namespace Zolvex
