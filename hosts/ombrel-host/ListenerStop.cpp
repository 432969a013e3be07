#include "ListenerStop.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <thread>

namespace ombrel::host {

bool DropConnectionRequests(int Listener) {
    // The filter sees a segment from its TCP header on: it drops those with SYN set and ACK clear
    // (a client's first), and keeps the rest whole (the last step of a handshake under way).
    sock_filter Code[] = {
        BPF_STMT(BPF_LD | BPF_B | BPF_ABS, 13), // the flags
        BPF_STMT(BPF_ALU | BPF_AND | BPF_K, 0x12),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0x02, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, 0),
        BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFF),
    };
    const sock_fprog Program{static_cast<unsigned short>(std::size(Code)), Code};
    return setsockopt(Listener, SOL_SOCKET, SO_ATTACH_FILTER, &Program, sizeof Program) == 0;
}

int QueuedConnections(int Listener) {
    // Of a listening socket, the system gives the length of its accept queue as tcpi_unacked.
    tcp_info Info{};
    socklen_t Size = sizeof Info;
    if (getsockopt(Listener, IPPROTO_TCP, TCP_INFO, &Info, &Size) != 0 || Info.tcpi_state != TCP_LISTEN)
        return -1;
    return static_cast<int>(Info.tcpi_unacked);
}

void CloseListener(int Listener) {
    // Raw system calls: the listener thread closes the descriptor once civetweb's stop flag is
    // set, after these calls, but ThreadSanitizer does not see that order inside the
    // uninstrumented library and would take it for a race.
    syscall(SYS_shutdown, Listener, SHUT_RDWR);
    if (const int Quiet = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); Quiet >= 0) {
        syscall(SYS_dup3, Quiet, Listener, O_CLOEXEC);
        close(Quiet);
    }
}

void StopListening(const std::vector<int>& Listeners, std::chrono::milliseconds Settle,
                   std::chrono::milliseconds Limit) {
    const auto Start = std::chrono::steady_clock::now();
    bool Filtered = !Listeners.empty();
    for (int Listener : Listeners)
        Filtered = DropConnectionRequests(Listener) && Filtered;
    if (Filtered) {
        std::this_thread::sleep_until(Start + Settle);
        const auto Queued = [&] {
            return std::any_of(Listeners.begin(), Listeners.end(), [](int l) { return QueuedConnections(l) > 0; });
        };
        while (Queued() && std::chrono::steady_clock::now() < Start + Limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (int Listener : Listeners)
        CloseListener(Listener);
}

} // namespace ombrel::host
