#include "ConnectionClose.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace ombrel::host {

namespace {

// The address and port of a socket address; false for other families.
bool AddressOf(const sockaddr_storage& a, std::string& Address, int& Port) {
    char Text[INET6_ADDRSTRLEN] = "";
    if (a.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
        inet_ntop(AF_INET, &v4.sin_addr, Text, sizeof Text);
        Port = ntohs(v4.sin_port);
    } else if (a.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
        inet_ntop(AF_INET6, &v6.sin6_addr, Text, sizeof Text);
        Port = ntohs(v6.sin6_port);
    } else {
        return false;
    }
    Address = Text;
    return true;
}

// Whether Fd is a socket connected from RemoteAddress:RemotePort to LocalPort.
bool Connects(int Fd, const std::string& RemoteAddress, int RemotePort, int LocalPort) {
    sockaddr_storage Peer{}, Local{};
    socklen_t PeerLen = sizeof Peer, LocalLen = sizeof Local;
    if (getpeername(Fd, reinterpret_cast<sockaddr*>(&Peer), &PeerLen) != 0 ||
        getsockname(Fd, reinterpret_cast<sockaddr*>(&Local), &LocalLen) != 0)
        return false;
    std::string PeerAddress, LocalAddress;
    int PeerPort = 0, Port = 0;
    return AddressOf(Peer, PeerAddress, PeerPort) && AddressOf(Local, LocalAddress, Port) && PeerPort == RemotePort &&
           Port == LocalPort && PeerAddress == RemoteAddress;
}

// What a lingering close reads and drops before it gives up on the client: enough for a client
// that sends a refused body whole before it reads the reply, and no longer than the client keeps
// sending.
constexpr auto cLingerTime = std::chrono::seconds(5);
constexpr auto cLingerIdle = std::chrono::milliseconds(1000);
constexpr std::size_t cLingerBytes = 16 * 1024 * 1024;

} // namespace

int ConnectionSocket(const std::string& RemoteAddress, int RemotePort, int LocalPort) {
    // A worker thread serves one connection at a time, often for many requests.
    thread_local int Last = -1;
    if (Last >= 0 && Connects(Last, RemoteAddress, RemotePort, LocalPort))
        return Last;
    Last = -1;
    std::error_code Error;
    for (const auto& Entry : std::filesystem::directory_iterator("/proc/self/fd", Error)) {
        int Fd = std::atoi(Entry.path().filename().c_str());
        if (Connects(Fd, RemoteAddress, RemotePort, LocalPort))
            return Last = Fd;
    }
    return -1;
}

void AbortConnection(int Socket) {
    linger Abort{1, 0};
    setsockopt(Socket, SOL_SOCKET, SO_LINGER, &Abort, sizeof Abort);
    shutdown(Socket, SHUT_RDWR);
}

void LingeringClose(int Socket) {
    shutdown(Socket, SHUT_WR);
    using TClock = std::chrono::steady_clock;
    const auto Deadline = TClock::now() + cLingerTime;
    char Buffer[65536];
    bool Finished = false;
    for (std::size_t Dropped = 0; Dropped < cLingerBytes && !Finished;) {
        auto Left = std::min(std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now()),
                             std::chrono::duration_cast<std::chrono::milliseconds>(cLingerIdle));
        pollfd p{Socket, POLLIN, 0};
        if (Left.count() <= 0 || poll(&p, 1, static_cast<int>(Left.count())) <= 0)
            break;
        ssize_t n = recv(Socket, Buffer, sizeof Buffer, MSG_DONTWAIT);
        Finished = n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
        Dropped += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    // A client still sending gets a reset when the socket closes, so it stops rather than
    // waiting on a connection nobody reads.
    if (!Finished) {
        linger Abort{1, 0};
        setsockopt(Socket, SOL_SOCKET, SO_LINGER, &Abort, sizeof Abort);
    }
    shutdown(Socket, SHUT_RD);
}

} // namespace ombrel::host
