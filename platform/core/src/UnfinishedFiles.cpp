#include <Zolvex/Core/UnfinishedFiles>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Zolvex {
namespace Core {
namespace UnfinishedFiles {

namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

std::string Host()
{
    char name[HOST_NAME_MAX + 1] = {};
    return ::gethostname(name, sizeof name - 1) == 0 ? std::string(name) : std::string();
}

std::string BootId()
{
    return FirstLine(ReadText("/proc/sys/kernel/random/boot_id"));
}

// Tells machines apart: two of them may share a home and a host name.
std::string MachineId()
{
    return FirstLine(ReadText("/etc/machine-id"));
}

// Processes of another pid namespace (a sandbox) have numbers of their own.
std::string PidNamespace()
{
    char link[256];
    const ssize_t length = ::readlink("/proc/self/ns/pid", link, sizeof link);
    return length > 0 && length < ssize_t(sizeof link) ? std::string(link, std::size_t(length)) : std::string();
}

// When the process started, in clock ticks after boot: tells a process
// from a later one given the same number. 0 when unknown.
unsigned long long ProcessStart(pid_t pid)
{
    const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t name = stat.rfind(')');
    if (name == std::string::npos)
        return 0;
    std::istringstream fields(stat.substr(name + 1));
    std::string field;
    // The start time is the 22nd field, the 20th after the name.
    for (int i = 0; i < 20 && fields >> field; ++i) {
    }
    return fields ? std::strtoull(field.c_str(), nullptr, 10) : 0;
}

// A record's first line names its machine; records written before they did
// begin with the host name, which can't hold a space.
const std::string kMachine = "machine ";

struct Record
{
    bool hasMachine = false;
    std::string machine, host, boot, pidNamespace;
    long long pid = 0;
    unsigned long long start = 0, device = 0, inode = 0;
    std::string path;
};

std::string Format(const Record& r)
{
    return kMachine + r.machine + "\n" + r.host + "\n" + r.boot + "\n" + r.pidNamespace + "\n" +
           std::to_string(r.pid) + " " + std::to_string(r.start) + "\n" + std::to_string(r.device) + " " +
           std::to_string(r.inode) + "\n" + r.path;
}

bool Parse(const std::string& text, Record& r)
{
    std::istringstream in(text);
    std::string first, ids, file;
    if (!std::getline(in, first))
        return false;
    r.hasMachine = first.compare(0, kMachine.size(), kMachine) == 0;
    if (r.hasMachine)
        r.machine = first.substr(kMachine.size());
    else
        r.host = first;
    if ((r.hasMachine && !std::getline(in, r.host)) || !std::getline(in, r.boot) ||
        !std::getline(in, r.pidNamespace) || !std::getline(in, ids) || !std::getline(in, file))
        return false;
    std::istringstream(ids) >> r.pid >> r.start;
    std::istringstream(file) >> r.device >> r.inode;
    r.path = text.substr(std::min<std::size_t>(text.size(), std::size_t(in.tellg())));
    return r.pid > 0 && !r.path.empty();
}

// Whether the record was written on this machine. Machines cloned from one
// image share the machine id, and may share a home: the host name must
// match as well. Older records name only the host.
bool ThisMachine(const Record& r)
{
    if (r.host != Host())
        return false;
    return !r.hasMachine || r.machine == MachineId();
}

// Only when sure: a process on another machine sharing the home, or in
// another sandbox, can't be seen from here.
bool OwnerGone(const Record& r)
{
    const std::string boot = BootId();
    // A boot id is drawn at random at each boot: the same one is this
    // machine, still running since the record was written.
    const bool thisBoot = !r.boot.empty() && r.boot == boot;
    if (!thisBoot) {
        if (!ThisMachine(r))
            return false;
        // This machine started again since.
        if (!r.boot.empty() && !boot.empty())
            return true;
    }
    if (r.pidNamespace != PidNamespace())
        return false;
    const pid_t pid = pid_t(r.pid);
    if (r.start != 0) {
        const unsigned long long start = ProcessStart(pid);
        if (start != 0)
            return start != r.start;
    }
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// The owner's number heads a record's name: one can be judged without
// reading it.
long long OwnerOf(const std::string& name)
{
    return std::strtoll(name.c_str(), nullptr, 10);
}

} // namespace

std::string Folder()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::string base;
    if (cache && cache[0] == '/')
        base = cache;
    else if (home && home[0] == '/')
        base = std::string(home) + "/.cache";
    else
        return std::string();
    return base + "/Zolvex/unfinished";
}

std::string Note(const std::string& path, int fd)
{
    struct stat st;
    const std::string folder = Folder();
    if (folder.empty() || ::fstat(fd, &st) != 0)
        return std::string();
    boost::system::error_code ec;
    if (boost::filesystem::create_directories(boost::filesystem::path(folder), ec))
        ::chmod(folder.c_str(), 0700);
    Record r;
    r.machine = MachineId();
    r.host = Host();
    r.boot = BootId();
    r.pidNamespace = PidNamespace();
    r.pid = ::getpid();
    r.start = ProcessStart(::getpid());
    r.device = st.st_dev;
    r.inode = st.st_ino;
    r.path = path;
    if (r.path[0] != '/') {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd))
            r.path = std::string(cwd) + "/" + r.path;
    }
    const std::string text = Format(r);
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string record =
            folder + "/" + std::to_string(r.pid) + "-" + std::to_string(r.start) + "-" + std::to_string(counter++);
        const int out = ::open(record.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0) {
            if (errno == EEXIST)
                continue;
            return std::string();
        }
        const bool written = ::write(out, text.data(), text.size()) == ssize_t(text.size());
        ::close(out);
        if (written)
            return record;
        ::unlink(record.c_str());
        return std::string();
    }
    return std::string();
}

void Forget(const std::string& record)
{
    if (!record.empty())
        ::unlink(record.c_str());
}

int RemoveLeftovers()
{
    const std::string folder = Folder();
    DIR* dir = folder.empty() ? nullptr : ::opendir(folder.c_str());
    if (!dir)
        return 0;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.')
            names.push_back(entry->d_name);
    ::closedir(dir);
    int removed = 0;
    for (const std::string& name : names) {
        const std::string record = folder + "/" + name;
        Record r;
        if (!Parse(ReadText(record), r)) {
            // Cut short as it was written: dropped once its writer is gone.
            const long long owner = OwnerOf(name);
            if (owner > 0 && ::kill(pid_t(owner), 0) != 0 && errno == ESRCH)
                ::unlink(record.c_str());
            continue;
        }
        if (!OwnerGone(r))
            continue;
        struct stat st;
        if (::lstat(r.path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == r.device &&
            st.st_ino == r.inode && ::unlink(r.path.c_str()) == 0)
            ++removed;
        ::unlink(record.c_str());
    }
    return removed;
}

} // namespace UnfinishedFiles
} // namespace Core
} // namespace Zolvex
