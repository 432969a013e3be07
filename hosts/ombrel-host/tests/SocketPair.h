// Test support: both ends of a loopback TCP connection, closed when the object goes.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ombrel::host {

struct TSocketPair {
    int Client = -1, Server = -1;
    TSocketPair() {
        int Listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t Len = sizeof a;
        bind(Listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(Listener, 1);
        getsockname(Listener, reinterpret_cast<sockaddr*>(&a), &Len);
        Client = socket(AF_INET, SOCK_STREAM, 0);
        connect(Client, reinterpret_cast<sockaddr*>(&a), sizeof a);
        Server = accept(Listener, nullptr, nullptr);
        close(Listener);
    }
    ~TSocketPair() {
        close(Client);
        close(Server);
    }
    TSocketPair(const TSocketPair&) = delete;
    TSocketPair& operator=(const TSocketPair&) = delete;
    // The client's port, as the server sees its peer.
    int ClientPort() const {
        sockaddr_in a{};
        socklen_t Len = sizeof a;
        getsockname(Client, reinterpret_cast<sockaddr*>(&a), &Len);
        return ntohs(a.sin_port);
    }
};

} // namespace ombrel::host
