// Who the editor is and where it listens for handed-over files. Shared by
// the sender (the Oromel library) and the editor's receiver, so that both
// sides always agree; header-only, the editor does not link Oromel.
#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace Zolvex {
namespace App {
namespace Handoff {

// The editor's executable, next to the recorder's.
inline const char EditorExecutableName[] = "Zolvex Dorun";
// What the bundle information would give on the original platform.
inline const char BundleIdentifier[] = "com.zolvex.pindrel";
inline const char ShortVersionString[] = "1.0";
// The editor's command-line option that precedes a file to import.
inline const char InputFileOption[] = "input_file";
// One hand-off is one QString at this stream version, one per connection.
inline constexpr int StreamVersion = QDataStream::Qt_4_8;

// "%1_%2": bundle identifier, short version.
inline QString SocketBaseName()
{
    return QString("%1_%2").arg(QString::fromUtf8(BundleIdentifier)).arg(QString::fromUtf8(ShortVersionString));
}

namespace Details {

// A folder only this user can enter: it must be ours, a real folder (not a
// link) and closed to everybody else.
inline bool IsPrivateFolder(const QByteArray& path, bool requireMode0700)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if (requireMode0700)
        return (st.st_mode & 0777) == 0700;
    return (st.st_mode & 0077) == 0;
}

} // namespace Details

// The runtime folder for these values of XDG_RUNTIME_DIR and TMPDIR:
// XDG_RUNTIME_DIR when it is usable, otherwise a private 0700 folder of this
// user under the temporary folder (made when `create` is set). Empty when
// neither can be had safely. Given another process's values it names the
// folder that process uses, so the two can be compared.
inline QString RuntimeFolderFor(const QByteArray& xdg, const QByteArray& tmpdir, bool create)
{
    if (!xdg.isEmpty() && xdg.startsWith('/') && Details::IsPrivateFolder(xdg, false))
        return QString::fromLocal8Bit(xdg);

    // The temporary folder as QDir::tempPath() finds it.
    const QString temp = QDir::cleanPath(tmpdir.isEmpty() ? QStringLiteral("/tmp") : QFile::decodeName(tmpdir));
    const QByteArray own = QFile::encodeName(temp) + "/zolvex-" + QByteArray::number(static_cast<qulonglong>(::getuid()));
    if (!create)
        return QString::fromLocal8Bit(own);
    if (::mkdir(own.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    // An existing folder counts only if it is ours and closed; a folder that
    // somebody else made (or a link) is never used.
    if (!Details::IsPrivateFolder(own, true))
        return QString();
    return QString::fromLocal8Bit(own);
}

// This process's runtime folder, where the editor's socket and lock live.
inline QString RuntimeFolder()
{
    return RuntimeFolderFor(qgetenv("XDG_RUNTIME_DIR"), qgetenv("TMPDIR"), true);
}

// The full path of the editor's hand-off socket for this user; empty when
// no private folder is available.
inline QString SocketName()
{
    const QString folder = RuntimeFolder();
    if (folder.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + SocketBaseName();
}

} // namespace Handoff
} // namespace App
} // namespace Zolvex
