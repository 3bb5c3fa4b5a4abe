// A TCP port on the loopback that counts who connects: for checking that
// a path from outside is never fetched as a network address.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

class ListeningSocket
{
public:
    ListeningSocket()
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd, 8) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        // Whoever connects is let in and hung up on at once, so that a
        // client waiting for an answer fails instead of hanging.
        watcher = std::thread([this] {
            while (!stop) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0)
                    continue;
                const int client = ::accept(fd, nullptr, nullptr);
                if (client >= 0) {
                    ++connections_;
                    ::close(client);
                }
            }
        });
    }
    ~ListeningSocket()
    {
        stop = true;
        if (watcher.joinable())
            watcher.join();
        if (fd >= 0)
            ::close(fd);
    }
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;

    bool ok() const { return port_ != 0; }
    int port() const { return port_; }
    std::string url(const std::string& scheme, const std::string& rest) const
    {
        return scheme + "://127.0.0.1:" + std::to_string(port_) + rest;
    }
    int connections() const { return connections_; }

private:
    int fd = -1;
    int port_ = 0;
    std::atomic<bool> stop{false};
    std::atomic<int> connections_{0};
    std::thread watcher;
};
