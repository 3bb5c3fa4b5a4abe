#include <Zolvex/Core/Exceptions>
#include <Zolvex/Core/FileLinks>
#include <Zolvex/Core/ReplacingFile>
#include <Zolvex/Core/UnfinishedFiles>

#include <boost/throw_exception.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace Zolvex {
namespace Core {

namespace {

[[noreturn]] void ThrowIO(const std::string& description)
{
    BOOST_THROW_EXCEPTION(IOException() << TagDescription(description) << TagCallStack(GetCallStack()));
}

std::string RandomPart()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, sizeof letters - 2);
    std::string part(6, 'x');
    for (char& c : part)
        c = letters[pick(generator)];
    return part;
}

// rename() that never replaces: 0, EEXIST when `to` exists, or the reason
// it failed.
int RenameIfFree(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without it: a second name, then the first one goes.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP)
        return errno;
    // Nor links: the best left is to look just before.
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0)
        return EEXIST;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// What the name itself holds (a link there is the link).
ReplacingFile::Held HeldAt(const std::string& path)
{
    ReplacingFile::Held held;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        // Unknown is never taken for free.
        held.exists = errno != ENOENT && errno != ENOTDIR;
        return held;
    }
    held.exists = true;
    held.device = st.st_dev;
    held.inode = st.st_ino;
    held.size = st.st_size;
    held.modifiedSeconds = st.st_mtim.tv_sec;
    held.modifiedNanoseconds = st.st_mtim.tv_nsec;
    return held;
}

bool IsFolder(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

bool ReplacingFile::Held::operator==(const Held& other) const
{
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size
        && modifiedSeconds == other.modifiedSeconds && modifiedNanoseconds == other.modifiedNanoseconds;
}

ReplacingFile::Held ReplacingFile::WhatIsAt(const ioPath& destination)
{
    int loop = 0;
    const std::string path = FinalTarget(destination.utf8string(), &loop);
    if (loop) {
        Held unknown;
        unknown.exists = true;
        return unknown;
    }
    return HeldAt(path);
}

ReplacingFile::ReplacingFile(const ioPath& destination) : m_destination(destination)
{
    static std::once_flag leftovers;
    std::call_once(leftovers, [] { UnfinishedFiles::RemoveLeftovers(); });
    // A link is followed: the file it names is written and the link stays,
    // also when that file does not exist yet.
    int loop = 0;
    const std::string path = FinalTarget(destination.utf8string(), &loop);
    if (loop)
        ThrowIO("Cannot write '" + destination.utf8string() + "': " + std::strerror(loop));
    m_target = path;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = path.substr(folder.size());
    if (name.empty())
        ThrowIO("Cannot write '" + path + "': no file name");
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string extension = name.substr(stem.size());
    // A replaced file keeps its permissions; a new one gets the usual ones.
    struct stat old;
    const bool exists = ::stat(path.c_str(), &old) == 0;
    const bool replacing = exists && S_ISREG(old.st_mode);
    // A device or a pipe is written as it is: there is nothing to replace.
    if (exists && !replacing && !S_ISDIR(old.st_mode)) {
        m_temporary = destination;
        m_direct = true;
        return;
    }
    for (int attempt = 0;; ++attempt) {
        const std::string candidate = folder + "." + stem + "." + RandomPart() + extension;
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (replacing)
                ::fchmod(fd, old.st_mode & 07777);
            m_record = UnfinishedFiles::Note(candidate, fd);
            ::close(fd);
            m_temporary = ioPath(candidate);
            return;
        }
        if (errno != EEXIST || attempt == 100)
            ThrowIO("Cannot create a file in '" + (folder.empty() ? std::string(".") : folder) +
                    "': " + std::strerror(errno));
    }
}

ReplacingFile::~ReplacingFile()
{
    Discard();
}

void ReplacingFile::Commit()
{
    if (m_done)
        ThrowIO("'" + m_destination.utf8string() + "' was already completed or given up");
    if (m_direct) {
        m_done = true;
        return;
    }
    Sync(m_destination);
    Finish(std::rename(m_temporary.utf8string().c_str(), m_target.c_str()) == 0 ? 0 : errno, m_destination);
}

bool ReplacingFile::CommitIfFree(const ioPath& destination)
{
    if (m_done || m_direct)
        ThrowIO("'" + destination.utf8string() + "' was already completed or given up");
    Sync(destination);
    const int error = RenameIfFree(m_temporary.utf8string(), destination.utf8string());
    if (error == EEXIST)
        return false;
    if (error)
        Keep(error, destination);
    Finish(0, destination);
    return true;
}

ioPath ReplacingFile::CommitUnderFreeName(const std::function<std::string(int)>& numberedName)
{
    if (m_direct && !m_done) {
        Commit();
        return m_destination;
    }
    if (m_done)
        ThrowIO("'" + m_destination.utf8string() + "' was already completed or given up");
    Sync(m_destination);
    const std::string temporary = m_temporary.utf8string();
    const std::size_t slash = temporary.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : temporary.substr(0, slash + 1);
    std::string name = m_target;
    int error = RenameIfFree(temporary, name);
    for (int n = 1; error == EEXIST; ++n) {
        name = folder + numberedName(n);
        error = RenameIfFree(temporary, name);
    }
    if (error)
        Keep(error, ioPath(name));
    Finish(0, m_destination);
    return name == m_target ? m_destination : ioPath(name);
}

bool ReplacingFile::CommitIfStill(const Held& agreed, Held* found)
{
    if (m_done)
        ThrowIO("'" + m_destination.utf8string() + "' was already completed or given up");
    if (m_direct) {
        m_done = true;
        return true;
    }
    Sync(m_destination);
    const std::string temporary = m_temporary.utf8string();
    const Held now = HeldAt(m_target);
    int error = EEXIST;
    if (!now.exists) {
        error = RenameIfFree(temporary, m_target);
    } else if (now == agreed && IsFolder(m_target)) {
        // A folder is never replaced, nor swapped away to be removed.
        error = EISDIR;
    } else if (now == agreed) {
        // Swapped in one step, so that a file coming in the moment since the
        // look is seen at the hidden name and swapped back, never lost.
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, m_target.c_str(), RENAME_EXCHANGE) == 0) {
            if (HeldAt(temporary) == agreed) {
                ::unlink(temporary.c_str());
                error = 0;
            } else if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, m_target.c_str(), RENAME_EXCHANGE) != 0) {
                // Both files stay, the newcomer under the hidden name.
                const std::string reason = std::strerror(errno);
                m_done = true;
                UnfinishedFiles::Forget(m_record);
                ThrowIO("Cannot save '" + m_destination.utf8string() + "': a file that came meanwhile is kept as '" +
                        temporary + "': " + reason);
            }
        } else if (errno == EINVAL || errno == ENOSYS) {
            // A file system without the swap: the look above is the last.
            error = std::rename(temporary.c_str(), m_target.c_str()) == 0 ? 0 : errno;
        } else {
            error = errno;
        }
    }
    if (error == EEXIST) {
        if (found)
            *found = HeldAt(m_target);
        return false;
    }
    if (error)
        Keep(error, m_destination);
    Finish(0, m_destination);
    return true;
}

void ReplacingFile::Sync(const ioPath& shownAs)
{
    // On the disk before it takes the old file's place.
    const int fd = ::open(m_temporary.utf8string().c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    if (!synced)
        Finish(error, shownAs);
}

void ReplacingFile::Finish(int error, const ioPath& shownAs)
{
    m_done = true;
    if (error)
        ::unlink(m_temporary.utf8string().c_str());
    UnfinishedFiles::Forget(m_record);
    if (error)
        ThrowIO("Cannot save '" + shownAs.utf8string() + "': " + std::strerror(error));
}

void ReplacingFile::Keep(int error, const ioPath& shownAs)
{
    // Complete, and all the user's: moved out of hiding, never removed as a
    // leftover.
    m_done = true;
    std::string kept = m_temporary.utf8string();
    const std::size_t slash = kept.rfind('/');
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    if (kept.compare(name, 1, ".") == 0) {
        const std::string visible = kept.substr(0, name) + kept.substr(name + 1);
        if (RenameIfFree(kept, visible) == 0)
            kept = visible;
    }
    UnfinishedFiles::Forget(m_record);
    m_kept = ioPath(kept);
    ThrowIO("Cannot save '" + shownAs.utf8string() + "': " + std::strerror(error) + ". The file is kept as '" + kept +
            "'");
}

void ReplacingFile::Discard()
{
    if (m_done)
        return;
    m_done = true;
    if (!m_direct)
        ::unlink(m_temporary.utf8string().c_str());
    UnfinishedFiles::Forget(m_record);
}

} // namespace Core
} // namespace Zolvex
