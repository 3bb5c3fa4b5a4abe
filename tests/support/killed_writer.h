// A writer killed mid-write: a forked child opens a ReplacingFile for each
// destination, writes a little and is killed with SIGKILL, leaving its
// hidden temporary files behind as a crash or a kill would.
#pragma once

#include <Zolvex/Core/ReplacingFile>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zv_test {

// The temporary files the killed child left, in the order of `destinations`;
// empty when the child could not be made.
inline std::vector<std::string> LeftoversOfAKilledWriter(const std::vector<std::string>& destinations)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return {};
    const pid_t child = ::fork();
    if (child < 0)
        return {};
    if (child == 0) {
        ::close(ready[0]);
        std::vector<std::unique_ptr<Zolvex::Core::ReplacingFile>> files;
        std::string paths;
        for (const std::string& destination : destinations) {
            files.emplace_back(new Zolvex::Core::ReplacingFile(Zolvex::ioPath(destination)));
            std::ofstream(files.back()->GetPath().utf8string()) << "half";
            paths += files.back()->GetPath().utf8string() + "\n";
        }
        if (::write(ready[1], paths.data(), paths.size()) != ssize_t(paths.size()))
            ::_exit(1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    std::string paths;
    char buffer[4096];
    while (std::count(paths.begin(), paths.end(), '\n') < long(destinations.size())) {
        const ssize_t n = ::read(ready[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        paths.append(buffer, std::size_t(n));
    }
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::vector<std::string> left;
    for (std::size_t start = 0, end; (end = paths.find('\n', start)) != std::string::npos; start = end + 1)
        left.push_back(paths.substr(start, end - start));
    return left.size() == destinations.size() ? left : std::vector<std::string>();
}

} // namespace zv_test
