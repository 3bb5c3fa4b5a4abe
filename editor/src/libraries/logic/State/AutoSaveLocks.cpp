#include "libraries/logic/State/AutoSaveLocks.h"

#include "libraries/logic/State/Controller.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <glog/logging.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace State {

namespace {

enum class Taken
{
    locked,
    // Another running editor holds it.
    busy,
    // No lock can be made there: it tells nothing.
    unusable
};

// Takes the lock of the file `name` into `fd`. A holder that lets go
// removes the lock file: a lock taken on the file just removed holds
// nothing, and is taken again on the new one.
Taken take(const QString& file, int* fd, bool quiet)
{
    const QByteArray name = QFile::encodeName(file);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int opened = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (opened < 0) {
            if (!quiet)
                LOG(WARNING) << "Cannot open the autosave lock " << name.constData() << ": " << std::strerror(errno);
            return Taken::unusable;
        }
        // Looking whether a place is held takes the lock for a moment: a
        // holder keeps it.
        int locked = -1;
        for (int tries = 0; tries < 5 && locked != 0; ++tries) {
            if (tries)
                ::usleep(2000);
            locked = ::flock(opened, LOCK_EX | LOCK_NB);
            if (locked != 0 && errno != EWOULDBLOCK)
                break;
        }
        if (locked != 0) {
            const int reason = errno;
            ::close(opened);
            if (reason == EWOULDBLOCK)
                return Taken::busy;
            if (!quiet)
                LOG(WARNING) << "Cannot lock " << name.constData() << ": " << std::strerror(reason);
            return Taken::unusable;
        }
        struct stat held, named;
        if (::fstat(opened, &held) == 0 && ::stat(name.constData(), &named) == 0 && held.st_dev == named.st_dev
            && held.st_ino == named.st_ino) {
            *fd = opened;
            return Taken::locked;
        }
        ::close(opened);
    }
    return Taken::busy;
}

bool busy(const QString& file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

// Removed while still held, so nobody holds a file no longer there.
void letGo(const QString& file, int fd)
{
    if (fd < 0)
        return;
    ::unlink(QFile::encodeName(file).constData());
    ::close(fd);
}

} // namespace

AutoSaveLocks::~AutoSaveLocks()
{
    closeAll();
}

QString AutoSaveLocks::folderIn(const QString& dataFolder)
{
    return dataFolder.isEmpty() ? QString() : dataFolder + QStringLiteral("/autosave-locks");
}

QString AutoSaveLocks::besideLockFile(const QString& place)
{
    // Hidden, and not named like an autosave.
    const QFileInfo file(place);
    return file.absolutePath() + QStringLiteral("/.") + file.fileName() + QStringLiteral(".lock");
}

void AutoSaveLocks::closeAll()
{
    // The lock files in the data folder stay: the places are free, and the
    // next editor that takes one finds its file. Those beside the autosaves
    // go, as they lie in the user's folders.
    for (const auto& entry : held) {
        if (entry.second.inDataFolder >= 0)
            ::close(entry.second.inDataFolder);
        letGo(besideLockFile(entry.first), entry.second.beside);
    }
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
    if (autosave.isEmpty())
        return true;
    const QString place = Controller::placeOf(autosave);
    const auto it = held.find(place);
    if (it != held.end() && it->second.beside >= 0)
        return true;
    const bool fresh = it == held.end();
    Held now = fresh ? Held() : it->second;
    if (fresh && !folder.isEmpty()) {
        QDir().mkpath(folder);
        // Where no lock can be made, no other editor can be told apart by
        // it either: autosaving goes on as for one editor alone.
        if (take(lockFile(place), &now.inDataFolder, false) == Taken::busy)
            return false;
    }
    // The lock beside the autosave holds whatever the data folder allows.
    // Its folder may be made only by the first autosave there: taken then.
    if (take(besideLockFile(place), &now.beside, true) == Taken::busy) {
        if (fresh)
            letGo(lockFile(place), now.inDataFolder);
        return false;
    }
    held[place] = now;
    return true;
}

bool AutoSaveLocks::usable() const
{
    if (folder.isEmpty())
        return true;
    for (const auto& entry : held)
        if (entry.second.inDataFolder >= 0)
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
    if (autosave.isEmpty())
        return false;
    const QString place = Controller::placeOf(autosave);
    if (held.count(place))
        return false;
    return (!folder.isEmpty() && busy(lockFile(place))) || busy(besideLockFile(place));
}

void AutoSaveLocks::release(const QString& autosave)
{
    if (autosave.isEmpty())
        return;
    const auto it = held.find(Controller::placeOf(autosave));
    if (it == held.end())
        return;
    letGo(lockFile(it->first), it->second.inDataFolder);
    letGo(besideLockFile(it->first), it->second.beside);
    held.erase(it);
}

} // namespace State
