/*
 * Starts a private Xvfb server, learns which display number it chose, and points DISPLAY at it for
 * as long as the object lives. The server writes its display number into a pipe, and the
 * constructor reads that number. The destructor stops the process and puts back the DISPLAY value
 * that was saved first. When the number never arrives, Ok() stays false.
 */
#include "PrivateXServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

PrivateXServer::PrivateXServer(int width, int height, const std::vector<std::string>& arguments)
{
    // Saved before anything can fail, so that the destructor always has a value to restore.
    if (const char* d = std::getenv("DISPLAY"))
        m_previousDisplay = d;
    int fds[2];
    if (pipe(fds) != 0)
        return;
    // Only the read end is marked close-on-exec; the server inherits the write end and writes its
    // number into it.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);

    // -displayfd makes the server pick a free display and write its number.
    std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                     std::to_string(width) + "x" + std::to_string(height) + "x24",
                                     "-nolisten", "tcp", "+extension", "RANDR", "+extension", "XFIXES",
                                     "+extension", "XTEST", "+extension", "MIT-SHM", "+extension", "RENDER"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, a server that exits without writing causes read to
    // return 0, which ends the loop.
    close(fds[1]);
    if (rc != 0) {
        m_pid = -1;
        close(fds[0]);
        return;
    }

    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // A loaded machine may take a while to start a server (it compiles its
    // keymap first): seen past 30 s with many tests at once on two cores.
    while (poll(&p, 1, 120000) > 0) {
        char ch;
        if (read(fds[0], &ch, 1) != 1 || ch == '\n')
            break;
        number += ch;
    }
    close(fds[0]);
    // The server may still be running here; m_pid stays set, so the destructor still stops it.
    if (number.empty())
        return;
    m_display = ":" + number;
    setenv("DISPLAY", m_display.c_str(), 1);
}

PrivateXServer::~PrivateXServer()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_previousDisplay.empty())
        unsetenv("DISPLAY");
    else
        setenv("DISPLAY", m_previousDisplay.c_str(), 1);
}
