#include "libraries/logic/State/AutoSaveLocks.h"

#include "libraries/logic/State/Controller.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <glog/logging.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace State {

AutoSaveLocks::~AutoSaveLocks()
{
    closeAll();
}

QString AutoSaveLocks::folderIn(const QString& dataFolder)
{
    return dataFolder.isEmpty() ? QString() : dataFolder + QStringLiteral("/autosave-locks");
}

void AutoSaveLocks::closeAll()
{
    // The lock files stay: the places are free, and the next editor that
    // takes one finds its file.
    for (const auto& entry : held)
        ::close(entry.second);
    held.clear();
}

void AutoSaveLocks::setFolder(const QString& lockFolder)
{
    if (lockFolder == folder)
        return;
    closeAll();
    folder = lockFolder;
}

QString AutoSaveLocks::lockFile(const QString& place) const
{
    return folder + QLatin1Char('/')
        + QString::fromLatin1(QCryptographicHash::hash(place.toUtf8(), QCryptographicHash::Sha256).toHex().left(32))
        + QStringLiteral(".lock");
}

bool AutoSaveLocks::holds(const QString& autosave) const
{
    return held.count(Controller::placeOf(autosave)) > 0;
}

bool AutoSaveLocks::claim(const QString& autosave)
{
    if (folder.isEmpty() || autosave.isEmpty())
        return true;
    const QString place = Controller::placeOf(autosave);
    if (held.count(place))
        return true;
    QDir().mkpath(folder);
    const QByteArray name = QFile::encodeName(lockFile(place));
    // A holder that lets go removes the lock file: a lock taken on the file
    // just removed holds nothing, and is taken again on the new one.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            // No other editor can be told apart either: autosaving goes on
            // as for one editor alone.
            LOG(WARNING) << "Cannot open the autosave lock " << name.constData() << ": " << std::strerror(errno);
            return true;
        }
        // Looking whether a place is held takes the lock for a moment: a
        // holder keeps it.
        int locked = -1;
        for (int tries = 0; tries < 5 && locked != 0; ++tries) {
            if (tries)
                ::usleep(2000);
            locked = ::flock(fd, LOCK_EX | LOCK_NB);
            if (locked != 0 && errno != EWOULDBLOCK)
                break;
        }
        if (locked != 0) {
            const int reason = errno;
            ::close(fd);
            if (reason == EWOULDBLOCK)
                return false;
            LOG(WARNING) << "Cannot lock " << name.constData() << ": " << std::strerror(reason);
            return true;
        }
        struct stat opened, named;
        if (::fstat(fd, &opened) == 0 && ::stat(name.constData(), &named) == 0 && opened.st_dev == named.st_dev
            && opened.st_ino == named.st_ino) {
            held[place] = fd;
            return true;
        }
        ::close(fd);
    }
    return false;
}

bool AutoSaveLocks::usable() const
{
    if (folder.isEmpty() || !held.empty())
        return true;
    QDir().mkpath(folder);
    const QByteArray name = QFile::encodeName(folder + QStringLiteral("/probe.lock"));
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    const bool locks = ::flock(fd, LOCK_SH | LOCK_NB) == 0 || errno == EWOULDBLOCK;
    ::close(fd);
    return locks;
}

bool AutoSaveLocks::heldElsewhere(const QString& autosave) const
{
    if (folder.isEmpty() || autosave.isEmpty())
        return false;
    const QString place = Controller::placeOf(autosave);
    if (held.count(place))
        return false;
    const int fd = ::open(QFile::encodeName(lockFile(place)).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool busy = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return busy;
}

void AutoSaveLocks::release(const QString& autosave)
{
    if (autosave.isEmpty())
        return;
    const auto it = held.find(Controller::placeOf(autosave));
    if (it == held.end())
        return;
    // Removed while still held, so nobody holds a file no longer there.
    ::unlink(QFile::encodeName(lockFile(it->first)).constData());
    ::close(it->second);
    held.erase(it);
}

} // namespace State
