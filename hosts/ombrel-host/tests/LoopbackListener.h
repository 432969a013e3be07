// Test support: a listening TCP socket on a free loopback port, for the tests of what the host
// does with its listening sockets.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace ombrel::host {

// A listening socket bound to a free port of 127.0.0.1, its address in Address; -1 on failure.
inline int ListenOnLoopback(sockaddr_in& Address) {
    const int Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    Address = {};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Length = sizeof Address;
    if (Listener < 0 || bind(Listener, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0 ||
        getsockname(Listener, reinterpret_cast<sockaddr*>(&Address), &Length) != 0 || listen(Listener, 64) != 0)
        return -1;
    return Listener;
}

} // namespace ombrel::host
