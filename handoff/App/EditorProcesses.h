// The running processes of this user and runtime folder that execute a
// given program, found through /proc/<pid>/exe. Shared by the recorder's
// hand-off library and the editor's single-instance check; header-only.
#pragma once

#include "App/HandoffIdentity.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>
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

// Whether process `pid` belongs to this user and works in `folder`, the
// runtime folder of this process: then it uses the same hand-off socket and
// editor lock. Its environment is read as it was when the process started.
// A copy of another user, or of this user with another runtime folder
// (another session, a test run), does not.
inline bool SharesRuntimeFolder(pid_t pid, const QString& folder)
{
    const QByteArray proc = "/proc/" + QByteArray::number(static_cast<qlonglong>(pid));
    struct stat st;
    if (folder.isEmpty() || ::stat(proc.constData(), &st) != 0 || st.st_uid != ::getuid())
        return false;
    QFile file(QString::fromLatin1(proc + "/environ"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray xdg, tmpdir;
    for (const QByteArray& entry : file.readAll().split('\0'))
    {
        if (entry.startsWith("XDG_RUNTIME_DIR="))
            xdg = entry.mid(16);
        else if (entry.startsWith("TMPDIR="))
            tmpdir = entry.mid(7);
    }
    return RuntimeFolderFor(xdg, tmpdir, false) == folder;
}

// How long ago process `pid` started; negative when it cannot be told.
inline std::chrono::milliseconds ProcessAge(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::chrono::milliseconds(-1);
    // The name in parentheses may hold blanks; the fields after it are plain.
    const QByteArray stat = file.readAll();
    const int end = stat.lastIndexOf(')');
    const QList<QByteArray> fields = stat.mid(end + 2).split(' ');
    // The start time, in clock ticks after boot, is the 22nd field (the 20th after the name).
    timespec now;
    if (end < 0 || fields.size() < 20 || ::clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return std::chrono::milliseconds(-1);
    const long long ticks = fields[19].toLongLong();
    const long long perSecond = ::sysconf(_SC_CLK_TCK);
    const long long startedMs = ticks * 1000 / (perSecond > 0 ? perSecond : 100);
    const long long nowMs = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    return std::chrono::milliseconds(std::max(0LL, nowMs - startedMs));
}

// Process ids running `executable` that share this process's runtime folder,
// in the order /proc lists them; this process is among them when it runs
// that program.
inline QList<pid_t> ProcessesRunning(const QByteArray& executable)
{
    static const QByteArray deletedSuffix(" (deleted)");
    QList<pid_t> found;
    if (executable.isEmpty())
        return found;
    const QString folder = RuntimeFolder();
    const pid_t self = ::getpid();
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
        // Zombies (and, for a user other than root, other users' processes)
        // give no link.
        const ssize_t n = ::readlink(link.constData(), target, sizeof(target) - 1);
        if (n <= 0)
            continue;
        QByteArray exe(target, static_cast<int>(n));
        // A program whose file was replaced while it ran still counts.
        if (exe.endsWith(deletedSuffix))
            exe.chop(deletedSuffix.size());
        if (exe != executable)
            continue;
        const pid_t pid = static_cast<pid_t>(std::atol(name));
        if (pid == self || SharesRuntimeFolder(pid, folder))
            found.append(pid);
    }
    ::closedir(proc);
    return found;
}

} // namespace Handoff
} // namespace App
} // namespace Zolvex
