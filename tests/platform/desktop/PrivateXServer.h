// An X server of the test's own, for changes the shared one must not see.
#pragma once

#include <string>
#include <vector>
#include <sys/types.h>

class PrivateXServer
{
public:
    // Starts Xvfb with one screen of the given size and points DISPLAY at it;
    // `arguments` come last (e.g. "-extension", "RENDER").
    PrivateXServer(int width, int height, const std::vector<std::string>& arguments = {});
    // Stops the server and restores DISPLAY.
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool Ok() const { return !m_display.empty(); }
    const std::string& Display() const { return m_display; }
    // The server's process, for tests that stall it.
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    std::string m_display;
    std::string m_previousDisplay;
};
