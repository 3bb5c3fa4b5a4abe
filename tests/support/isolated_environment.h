#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace zv_test {

// Every test process gets a home, settings, data, cache, runtime and
// temporary folder of its own, made before anything reads them. A recorder
// or editor the same user runs on this machine, or a second test run side by
// side, then never shares a lock, a socket or a settings file with the tests,
// and the programs a test starts inherit the same folders.
struct IsolatedRoot
{
    std::string path;
    pid_t owner = 0;
};

inline IsolatedRoot& Isolated()
{
    static IsolatedRoot root;
    return root;
}

inline void RemoveIsolatedRoot()
{
    // Only the process that made the folder removes it: a child that forked
    // and exits runs the same handlers.
    if (Isolated().path.empty() || getpid() != Isolated().owner)
        return;
    std::error_code ignored;
    std::filesystem::remove_all(Isolated().path, ignored);
}

inline void IsolateEnvironment()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zv-test-env.XXXXXX";
    if (!mkdtemp(pattern.data()))
        pattern = std::string("/tmp/zv-test-env.") + std::to_string(getpid());
    Isolated() = {pattern, getpid()};
    const struct { const char* name; const char* sub; } folders[] = {
        {"HOME", "home"},           {"XDG_CONFIG_HOME", "home/.config"},
        {"XDG_DATA_HOME", "home/.local/share"}, {"XDG_CACHE_HOME", "home/.cache"},
        {"XDG_RUNTIME_DIR", "runtime"}, {"TMPDIR", "tmp"},
    };
    for (const auto& folder : folders) {
        const std::filesystem::path path = std::filesystem::path(pattern) / folder.sub;
        std::error_code ignored;
        std::filesystem::create_directories(path, ignored);
        // The runtime folder must be private, or Qt and the programs refuse it.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, ignored);
        setenv(folder.name, path.c_str(), 1);
    }
    // The user's session bus and session manager belong to the user's
    // desktop: a test that reveals a file or starts a program under Xvfb
    // must not reach the user's file manager or session through them.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("SESSION_MANAGER");
    std::atexit(RemoveIsolatedRoot);
}

} // namespace zv_test
