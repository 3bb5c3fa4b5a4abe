#include <Zolvex/Core/Exceptions>
#include <Zolvex/Core/ReplacingFile>

#include <boost/throw_exception.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

} // namespace

ReplacingFile::ReplacingFile(const ioPath& destination) : m_destination(destination)
{
    std::string path = destination.utf8string();
    // A link is followed: the file it names is replaced and the link stays.
    struct stat link;
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            path = resolved;
            std::free(resolved);
        }
    }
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
    m_done = true;
    if (m_direct)
        return;
    const std::string temporary = m_temporary.utf8string();
    // On the disk before it takes the old file's place.
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    const int syncError = errno;
    if (fd >= 0)
        ::close(fd);
    if (!synced || std::rename(temporary.c_str(), m_target.c_str()) != 0) {
        const int error = synced ? errno : syncError;
        ::unlink(temporary.c_str());
        ThrowIO("Cannot save '" + m_destination.utf8string() + "': " + std::strerror(error));
    }
}

void ReplacingFile::Discard()
{
    if (m_done)
        return;
    m_done = true;
    if (!m_direct)
        ::unlink(m_temporary.utf8string().c_str());
}

} // namespace Core
} // namespace Zolvex
