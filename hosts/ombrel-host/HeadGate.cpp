#include "HeadGate.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace ombrel::host {

namespace {

// How long accepting pauses when the process has no descriptor left for a new connection.
constexpr auto cPauseWithoutDescriptors = std::chrono::milliseconds(100);

// Whether Received holds the end of a request head; a client may end its lines with LF alone.
bool HoldsHead(std::string_view Received) {
    return Received.find("\r\n\r\n") != std::string_view::npos || Received.find("\n\n") != std::string_view::npos;
}

int MillisecondsUntil(THeadGate::TClock::time_point Then, THeadGate::TClock::time_point Now) {
    if (Then <= Now)
        return 0;
    // Rounded up, so a wait never ends just before Then.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(Then - Now).count());
}

} // namespace

std::size_t HeadsWaitingAtMost(int Workers) {
    rlimit Files{};
    const rlim_t Open = getrlimit(RLIMIT_NOFILE, &Files) == 0 ? Files.rlim_cur : 1024;
    const rlim_t Kept = static_cast<rlim_t>(Workers) * 2 + 256;
    return Open > Kept + 64 ? static_cast<std::size_t>(Open - Kept) : 64;
}

THeadGate::THeadGate(std::chrono::milliseconds HeadTime, std::size_t HeadLimit, std::size_t MaxWaiting)
    : FHeadTime(HeadTime), FHeadLimit(HeadLimit), FMaxWaiting(std::max<std::size_t>(1, MaxWaiting)),
      FEpoll(epoll_create1(EPOLL_CLOEXEC)), FPeek(HeadLimit + 1) {}

THeadGate::~THeadGate() {
    for (const auto& [Socket, Waiting] : FWaiting)
        close(Socket);
    for (const TReady& Ready : FReady)
        close(Ready.Socket);
    if (FEpoll >= 0)
        close(FEpoll);
}

bool THeadGate::Listens(pollfd* Fds, nfds_t Count) {
    if (FEpoll < 0 || Count == 0)
        return false;
    for (nfds_t i = 0; i < Count; ++i) {
        const int Fd = Fds[i].fd;
        if (FListeners.count(Fd))
            continue;
        if (FOthers.count(Fd))
            return false;
        int Accepting = 0;
        socklen_t Size = sizeof Accepting;
        if (getsockopt(Fd, SOL_SOCKET, SO_ACCEPTCONN, &Accepting, &Size) != 0 || !Accepting) {
            FOthers.insert(Fd);
            return false;
        }
        // The gate takes every waiting connection until none is left, without blocking.
        const int Flags = fcntl(Fd, F_GETFL);
        epoll_event Event{};
        Event.events = EPOLLIN;
        Event.data.fd = Fd;
        if (Flags < 0 || fcntl(Fd, F_SETFL, Flags | O_NONBLOCK) != 0 ||
            epoll_ctl(FEpoll, EPOLL_CTL_ADD, Fd, &Event) != 0) {
            FOthers.insert(Fd);
            return false;
        }
        FListeners.insert(Fd);
    }
    return true;
}

int THeadGate::Poll(pollfd* Fds, nfds_t Count, int TimeoutMs) {
    // A negative time-out waits as long as it takes, as poll's does.
    const bool Forever = TimeoutMs < 0;
    const auto End = TClock::now() + std::chrono::milliseconds(std::max(TimeoutMs, 0));
    epoll_event Events[64];
    for (;;) {
        const auto Now = TClock::now();
        if (FPausedTill != TClock::time_point() && Now >= FPausedTill) {
            FPausedTill = TClock::time_point();
            for (int Listener : FListeners) {
                epoll_event Event{};
                Event.events = EPOLLIN;
                Event.data.fd = Listener;
                epoll_ctl(FEpoll, EPOLL_CTL_ADD, Listener, &Event);
            }
        }
        int Wait = CloseExpired(Now);
        if (!Forever)
            Wait = std::min(Wait, MillisecondsUntil(End, Now));
        if (FPausedTill != TClock::time_point())
            Wait = std::min(Wait, MillisecondsUntil(FPausedTill, Now));
        if (!FReady.empty() || (!Forever && Wait == 0 && Now >= End))
            break;
        const int Got = epoll_wait(FEpoll, Events, 64, Wait);
        for (int i = 0; i < Got; ++i) {
            const int Fd = Events[i].data.fd;
            if (FListeners.count(Fd))
                TakeNew(Fd, TClock::now());
            else
                Look(Fd, Events[i].events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR));
        }
    }
    for (nfds_t i = 0; i < Count; ++i)
        Fds[i].revents = !FReady.empty() && Fds[i].fd == FReady.front().Peer.Listener ? POLLIN : 0;
    return FReady.empty() ? 0 : 1;
}

int THeadGate::Accept(int Listener, sockaddr* Address, socklen_t* Length) {
    auto Ready =
        std::find_if(FReady.begin(), FReady.end(), [&](const TReady& r) { return r.Peer.Listener == Listener; });
    if (Ready == FReady.end()) {
        errno = EAGAIN;
        return -1;
    }
    const TReady Taken = *Ready;
    FReady.erase(Ready);
    if (Address && Length) {
        std::memcpy(Address, &Taken.Peer.Address, std::min<std::size_t>(*Length, Taken.Peer.Length));
        *Length = Taken.Peer.Length;
    }
    return Taken.Socket;
}

void THeadGate::TakeNew(int Listener, TClock::time_point Now) {
    for (;;) {
        TPeer Peer;
        Peer.Listener = Listener;
        Peer.Length = sizeof Peer.Address;
        ++FHolding;
        const int Socket =
            accept4(Listener, reinterpret_cast<sockaddr*>(&Peer.Address), &Peer.Length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (Socket < 0) {
            --FHolding;
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Without a descriptor to spare, the oldest waiting connection makes room; with
                // none waiting, accepting pauses (the clients wait in the listen queue).
                if (!FOrder.empty()) {
                    Forget(FWaiting.find(FOrder.front()), false);
                    continue;
                }
                for (int l : FListeners)
                    epoll_ctl(FEpoll, EPOLL_CTL_DEL, l, nullptr);
                FPausedTill = Now + cPauseWithoutDescriptors;
            }
            return;
        }
        if (FWaiting.size() >= FMaxWaiting)
            Forget(FWaiting.find(FOrder.front()), false);
        epoll_event Event{};
        // Edge-triggered: what was peeked at stays received, and only new bytes wake the gate.
        Event.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
        Event.data.fd = Socket;
        if (epoll_ctl(FEpoll, EPOLL_CTL_ADD, Socket, &Event) != 0) {
            close(Socket);
            --FHolding;
            continue;
        }
        TWaiting& Waiting = FWaiting[Socket];
        Waiting.Peer = Peer;
        Waiting.Deadline = Now + FHeadTime;
        Waiting.InOrder = FOrder.insert(FOrder.end(), Socket);
        // A head sent at once with the connection is often in already.
        Look(Socket, false);
    }
}

void THeadGate::Look(int Socket, bool Ended) {
    auto Waiting = FWaiting.find(Socket);
    if (Waiting == FWaiting.end())
        return;
    ssize_t Received = recv(Socket, FPeek.data(), FPeek.size(), MSG_PEEK | MSG_DONTWAIT);
    if (Received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) && !Ended)
        return;
    const bool Head = Received > 0 && (static_cast<std::size_t>(Received) > FHeadLimit ||
                                       HoldsHead(std::string_view(FPeek.data(), static_cast<std::size_t>(Received))));
    if (Head) {
        FReady.push_back({Socket, Waiting->second.Peer});
        Forget(Waiting, true);
    } else if (Received <= 0 || Ended) {
        // The client ended, or stopped sending, before its head was whole.
        Forget(Waiting, false);
    }
}

int THeadGate::CloseExpired(TClock::time_point Now) {
    while (!FOrder.empty()) {
        auto Oldest = FWaiting.find(FOrder.front());
        if (const auto Deadline = DeadlineOf(Oldest->second); Deadline > Now)
            return MillisecondsUntil(Deadline, Now);
        // Its head may have come while the listener was away from the gate: handed over then.
        const int Socket = Oldest->first;
        Look(Socket, false);
        Oldest = FWaiting.find(Socket);
        if (Oldest != FWaiting.end())
            Forget(Oldest, false);
    }
    return static_cast<int>(FHeadTime.count());
}

THeadGate::TClock::time_point THeadGate::DeadlineOf(const TWaiting& Waiting) const {
    // All wait the same time, so the oldest comes first either way.
    const long long StopHeadTime = FStopHeadTime;
    if (StopHeadTime < 0 || StopHeadTime >= FHeadTime.count())
        return Waiting.Deadline;
    return Waiting.Deadline - FHeadTime + std::chrono::milliseconds(StopHeadTime);
}

void THeadGate::Forget(std::map<int, TWaiting>::iterator Waiting, bool Keep) {
    const int Socket = Waiting->first;
    epoll_ctl(FEpoll, EPOLL_CTL_DEL, Socket, nullptr);
    FOrder.erase(Waiting->second.InOrder);
    FWaiting.erase(Waiting);
    if (!Keep) {
        close(Socket);
        --FHolding;
    }
}

} // namespace ombrel::host
