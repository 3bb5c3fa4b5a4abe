#include <Zolvex/Core/FileLinks>

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace Zolvex {
namespace Core {

std::string FinalTarget(const std::string& path, int* error)
{
    if (error)
        *error = 0;
    std::string current = path;
    // As many as the system itself follows.
    for (int hops = 0; hops < 40; ++hops) {
        char link[PATH_MAX];
        const ssize_t length = ::readlink(current.c_str(), link, sizeof link);
        if (length < 0 || length == ssize_t(sizeof link))
            return current;
        std::string next(link, std::size_t(length));
        if (next.empty() || next[0] != '/') {
            const std::size_t slash = current.rfind('/');
            next.insert(0, slash == std::string::npos ? std::string() : current.substr(0, slash + 1));
        }
        current = next;
    }
    // Still a link after as many hops: they go round.
    struct stat st;
    if (error && ::lstat(current.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        *error = ELOOP;
    return current;
}

} // namespace Core
} // namespace Zolvex
