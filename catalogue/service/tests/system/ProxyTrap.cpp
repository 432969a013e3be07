/*
 * Listens on a loopback port and records what connects: a thread counts each connection, keeps the
 * first bytes it sends, in brackets, and closes it without a reply. Received may be called while
 * the thread runs, as both take the lock. The destructor joins the thread before it closes the
 * socket the thread polls.
 */
#include "ProxyTrap.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace ombrel::system::testing {

TProxyTrap::TProxyTrap() {
    FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the system picks a free one, which getsockname reads back.
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Length = sizeof Address;
    if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0 ||
        ::listen(FSocket, 16) != 0 || ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&Address), &Length) != 0)
        throw std::runtime_error("the trap cannot listen on 127.0.0.1");
    FPort = ntohs(Address.sin_port);
    FThread = std::thread([this] { Accept(); });
}

TProxyTrap::~TProxyTrap() {
    FStop = true;
    FThread.join();
    ::close(FSocket);
}

std::string TProxyTrap::Received() const {
    std::lock_guard Lock(FLock);
    return FReceived;
}

void TProxyTrap::Accept() {
    while (!FStop) {
        pollfd Wait{FSocket, POLLIN, 0};
        // The 100 ms limit lets the thread see FStop when nobody connects.
        if (::poll(&Wait, 1, 100) <= 0)
            continue;
        const int Client = ::accept4(FSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (Client < 0)
            continue;
        ++FConnections;
        pollfd Data{Client, POLLIN, 0};
        char Buffer[512];
        // A client silent for 500 ms is recorded as [].
        const ssize_t Got = ::poll(&Data, 1, 500) > 0 ? ::recv(Client, Buffer, sizeof Buffer, 0) : 0;
        {
            std::lock_guard Lock(FLock);
            FReceived += "[" + std::string(Buffer, Got > 0 ? static_cast<std::size_t>(Got) : 0) + "]";
        }
        ::close(Client);
    }
}

} // namespace ombrel::system::testing
