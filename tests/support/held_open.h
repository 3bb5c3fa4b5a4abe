// Holds back every opening of a file by others until released: a lease that
// the kernel breaks only when its holder lets go (or after
// /proc/sys/fs/lease-break-time, 45 s by default). A reading of the file
// then waits in open(), as on a disk that does not answer: what a program
// does while one of its threads reads the file is seen without timing.
#pragma once

#include <csignal>
#include <string>

#include <fcntl.h>
#include <unistd.h>

class HeldOpen
{
public:
    explicit HeldOpen(const std::string& file)
    {
        // The kernel tells the holder that someone waits by SIGIO, whose
        // default is to end the process.
        std::signal(SIGIO, SIG_IGN);
        m_fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd >= 0 && ::fcntl(m_fd, F_SETLEASE, F_WRLCK) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~HeldOpen() { Release(); }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;

    // False when the file could not be held (not the caller's, another
    // opening under way, a file system without leases).
    bool Held() const { return m_fd >= 0; }
    void Release()
    {
        if (m_fd < 0)
            return;
        ::fcntl(m_fd, F_SETLEASE, F_UNLCK);
        ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};
