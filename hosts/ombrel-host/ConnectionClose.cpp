#include "ConnectionClose.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace ombrel::host {

namespace {

// What a lingering close reads and drops before it gives up on the client: enough for a client
// that sends a refused body whole before it reads the reply, and no longer than the client keeps
// sending.
constexpr auto cLingerTime = std::chrono::seconds(5);
constexpr auto cLingerIdle = std::chrono::milliseconds(1000);
constexpr std::size_t cLingerBytes = 16 * 1024 * 1024;

} // namespace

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

bool PeerClosed(int Socket) {
    char Byte;
    const ssize_t Got = recv(Socket, &Byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return Got == 0 || (Got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

} // namespace ombrel::host
