#include "HeadGate.h"

#include "RequestFraming.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace ombrel::host {

namespace {

// How long accepting pauses when the process has no descriptor left for a new connection.
constexpr auto cPauseWithoutDescriptors = std::chrono::milliseconds(100);

// Sockets past this have no feed: their requests are handed over as they come, the body read by
// the worker (a slot costs 8 bytes whether used or not).
constexpr std::size_t cFeedsAtMost = 1 << 17;

// What the gate reads of a connection at once.
constexpr std::size_t cReadBlock = 64 * 1024;

int MillisecondsUntil(THeadGate::TClock::time_point Then, THeadGate::TClock::time_point Now) {
    if (Then <= Now)
        return 0;
    // Rounded up, so a wait never ends just before Then.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(Then - Now).count());
}

std::size_t FeedSlots() {
    rlimit Files{};
    const rlim_t Open = getrlimit(RLIMIT_NOFILE, &Files) == 0 ? Files.rlim_cur : 1024;
    return static_cast<std::size_t>(std::min<rlim_t>(Open, cFeedsAtMost));
}

// The body length a head declares; a number too long for the gate counts as past any limit.
uint64_t DeclaredLength(const THeaderList& Headers) {
    for (const auto& [Name, Value] : Headers) {
        if (!SameToken(Name, "Content-Length"))
            continue;
        // The framing check let only equal numbers through.
        const std::string_view Digits = std::string_view(Value).substr(0, Value.find(','));
        uint64_t Length = 0;
        const auto End = Digits.data() + Digits.find_last_not_of(" \t") + 1;
        if (std::from_chars(Digits.data(), End, Length).ec != std::errc())
            return UINT64_MAX;
        return Length;
    }
    return 0;
}

bool Has(const THeaderList& Headers, std::string_view Name, std::string_view Value = {}) {
    return std::any_of(Headers.begin(), Headers.end(), [&](const auto& Header) {
        return SameToken(Header.first, Name) && (Value.empty() || SameToken(Header.second, Value));
    });
}

// A client that asked to hear first whether its body is wanted is told to send it; the worker
// may tell it again, which a client takes as it takes any interim reply.
void SendContinue(int Socket, std::string_view Head) {
    const std::string_view RequestLine = Head.substr(0, Head.find_first_of("\r\n"));
    if (!RequestLine.ends_with("HTTP/1.1"))
        return;
    static constexpr char cContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
    send(Socket, cContinue, sizeof cContinue - 1, MSG_DONTWAIT | MSG_NOSIGNAL);
}

} // namespace

std::size_t HeadsWaitingAtMost(int Workers) {
    rlimit Files{};
    const rlim_t Open = getrlimit(RLIMIT_NOFILE, &Files) == 0 ? Files.rlim_cur : 1024;
    const rlim_t Kept = static_cast<rlim_t>(Workers) * 2 + 256;
    return Open > Kept + 64 ? static_cast<std::size_t>(Open - Kept) : 64;
}

THeadGate::THeadGate(std::chrono::milliseconds HeadTime, std::size_t HeadLimit, std::size_t MaxWaiting,
                     const TGateRules& Rules)
    : FHeadTime(HeadTime), FHeadLimit(HeadLimit), FMaxWaiting(std::max<std::size_t>(1, MaxWaiting)), FRules(Rules),
      FEpoll(epoll_create1(EPOLL_CLOEXEC)), FPeek(HeadLimit + 1), FRead(cReadBlock), FFeeds(FeedSlots()) {
    FWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event Event{};
    Event.events = EPOLLIN;
    Event.data.fd = FWake;
    if (FEpoll >= 0 && FWake >= 0)
        epoll_ctl(FEpoll, EPOLL_CTL_ADD, FWake, &Event);
    int Pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Pair) == 0) {
        close(Pair[1]);
        FEnded = Pair[0];
    }
}

THeadGate::~THeadGate() {
    for (const auto& [Socket, Waiting] : FWaiting)
        close(Socket);
    for (const TReady& Ready : FReady)
        close(Ready.Socket);
    for (const TReturned& Returned : FReturned)
        close(Returned.Socket);
    for (auto& Feed : FFeeds)
        delete Feed.load();
    for (int Fd : {FEpoll, FWake, FEnded})
        if (Fd >= 0)
            close(Fd);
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
        if (!FStopSeen && FStopHeadTime >= 0) {
            // The stop shortens what every connection waiting may still wait.
            FStopSeen = true;
            for (auto Waiting = FWaiting.begin(); Waiting != FWaiting.end(); ++Waiting)
                SetDeadline(Waiting);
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
            else if (Fd == FWake)
                TakeReturned(TClock::now());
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
    const int Socket = Ready->Socket;
    const TPeer Peer = Ready->Peer;
    // A feed left by a former connection on the same descriptor ended with its close.
    TRequestFeed* Former = nullptr;
    if (static_cast<std::size_t>(Socket) < FFeeds.size())
        Former = FFeeds[static_cast<std::size_t>(Socket)].exchange(Ready->Feed.release());
    delete Former;
    FReady.erase(Ready);
    if (Address && Length) {
        std::memcpy(Address, &Peer.Address, std::min<std::size_t>(*Length, Peer.Length));
        *Length = Peer.Length;
    }
    return Socket;
}

TRequestFeed* THeadGate::FeedOf(int Socket) const {
    if (Socket < 0 || static_cast<std::size_t>(Socket) >= FFeeds.size())
        return nullptr;
    return FFeeds[static_cast<std::size_t>(Socket)].load(std::memory_order_acquire);
}

void THeadGate::DropFeed(int Socket) {
    if (Socket >= 0 && static_cast<std::size_t>(Socket) < FFeeds.size())
        delete FFeeds[static_cast<std::size_t>(Socket)].exchange(nullptr);
}

bool THeadGate::Return(int Socket) {
    TRequestFeed* Feed = FeedOf(Socket);
    if (!Feed || !Feed->AtRequestEnd() || FStopHeadTime >= 0 || FWake < 0 || FEnded < 0)
        return false;
    const int Kept = fcntl(Socket, F_DUPFD_CLOEXEC, 0);
    if (Kept < 0)
        return false;
    ++FHolding;
    // The worker's descriptor now names a connection that has ended: it reads that and closes
    // it, while the client's connection stays open under Kept.
    if (dup3(FEnded, Socket, O_CLOEXEC) < 0) {
        close(Kept);
        --FHolding;
        return false;
    }
    {
        std::lock_guard<std::mutex> Guard(FReturnedLock);
        FReturned.push_back({Kept, Feed->Peer(), Feed->Rest()});
    }
    DropFeed(Socket);
    const uint64_t One = 1;
    [[maybe_unused]] const ssize_t Written = write(FWake, &One, sizeof One);
    return true;
}

void THeadGate::Stopping(std::chrono::milliseconds HeadTime) { FStopHeadTime = HeadTime.count(); }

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
        Watch(Socket, Peer, false, {}, Now);
    }
}

void THeadGate::TakeReturned(TClock::time_point Now) {
    uint64_t Count = 0;
    [[maybe_unused]] const ssize_t Read = read(FWake, &Count, sizeof Count);
    std::vector<TReturned> Returned;
    {
        std::lock_guard<std::mutex> Guard(FReturnedLock);
        Returned.swap(FReturned);
    }
    for (TReturned& r : Returned) {
        // Given back non-blocking, as the gate accepts.
        const int Flags = fcntl(r.Socket, F_GETFL);
        if (Flags >= 0)
            fcntl(r.Socket, F_SETFL, Flags | O_NONBLOCK);
        Watch(r.Socket, r.Peer, true, std::move(r.Rest), Now);
    }
}

void THeadGate::Watch(int Socket, const TPeer& Peer, bool Kept, std::string Received, TClock::time_point Now) {
    if (FWaiting.size() >= FMaxWaiting)
        Forget(FWaiting.find(FOrder.front()), false);
    epoll_event Event{};
    // Edge-triggered: what was peeked at stays received, and only new bytes wake the gate.
    Event.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
    Event.data.fd = Socket;
    if (epoll_ctl(FEpoll, EPOLL_CTL_ADD, Socket, &Event) != 0) {
        close(Socket);
        --FHolding;
        return;
    }
    auto [Waiting, Added] = FWaiting.try_emplace(Socket);
    Waiting->second.Peer = Peer;
    Waiting->second.Since = Now;
    Waiting->second.Kept = Kept;
    Waiting->second.Reading = !Received.empty();
    Waiting->second.Received = std::move(Received);
    Recount(Waiting->second);
    Waiting->second.InOrder = FOrder.insert(FOrder.end(), Socket);
    SetDeadline(Waiting);
    // A head sent at once with the connection is often in already.
    Look(Socket, false);
}

void THeadGate::Look(int Socket, bool Ended) {
    auto Waiting = FWaiting.find(Socket);
    if (Waiting == FWaiting.end())
        return;
    if (Waiting->second.Reading) {
        const bool End = ReadOn(Waiting->second, Socket) || Ended;
        Advance(Waiting, Waiting->second.Received, false, End);
        return;
    }
    ssize_t Received = recv(Socket, FPeek.data(), FPeek.size(), MSG_PEEK | MSG_DONTWAIT);
    if (Received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) && !Ended)
        return;
    if (Received <= 0) {
        // The client ended, or stopped sending, before its head was whole.
        Forget(Waiting, false);
        return;
    }
    Advance(Waiting, std::string_view(FPeek.data(), static_cast<std::size_t>(Received)), true, Ended);
}

bool THeadGate::ReadOn(TWaiting& Waiting, int Socket) {
    // Up to the request's end while it is known, else to past what a body may be here.
    const std::size_t Want = Waiting.Length ? static_cast<std::size_t>(*Waiting.Length)
                                            : Waiting.Head + FRules.BodyLimit + (Waiting.Head ? 0 : FHeadLimit + 1);
    while (Waiting.Received.size() < Want) {
        const ssize_t Got = recv(Socket, FRead.data(), FRead.size(), MSG_DONTWAIT);
        if (Got > 0) {
            // Room grows by doubling, but not past what the request needs.
            std::string& Received = Waiting.Received;
            const std::size_t Size = Received.size() + static_cast<std::size_t>(Got);
            if (Size > Received.capacity())
                Received.reserve(std::max(Size, std::min(2 * Received.capacity(), Want)));
            Received.append(FRead.data(), static_cast<std::size_t>(Got));
            Recount(Waiting);
        } else if (Got == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            return true;
        } else if (errno != EINTR) {
            return false;
        }
    }
    return false;
}

void THeadGate::Advance(TWaitingAt Waiting, std::string_view Have, bool Peeked, bool Ended) {
    TWaiting& w = Waiting->second;
    const int Socket = Waiting->first;
    if (w.Head == 0) {
        const std::size_t Head = HeadLength(Have);
        if (Head == std::string_view::npos) {
            // A head past the limit goes on for the listener to refuse.
            if (Have.size() > FHeadLimit)
                Hand(Waiting, std::nullopt);
            else if (Ended)
                Forget(Waiting, false);
            return;
        }
        bool BlankBeforeColon = false;
        const THeaderList Headers = HeaderLines(Have.substr(0, Head), BlankBeforeColon);
        // Framings the worker refuses go to it at once.
        if (BlankBeforeColon || !FramingFault(Headers).empty()) {
            Hand(Waiting, std::nullopt, BlankBeforeColon);
            return;
        }
        const bool Chunked = Has(Headers, "Transfer-Encoding");
        const uint64_t Declared = DeclaredLength(Headers);
        if (!Chunked && Declared >= FRules.BodyLimit) {
            // Refused by its length, or read by the worker.
            Hand(Waiting, std::nullopt);
            return;
        }
        if (!Chunked && Peeked) {
            std::size_t Available = Have.size();
            int Queued = 0;
            if (Available < Head + Declared && Available == FPeek.size() && ioctl(Socket, FIONREAD, &Queued) == 0)
                Available = static_cast<std::size_t>(Queued);
            if (Available >= Head + Declared) {
                Hand(Waiting, Head + Declared);
                return;
            }
        }
        if (static_cast<std::size_t>(Socket) >= FFeeds.size()) {
            Hand(Waiting, std::nullopt);
            return;
        }
        // The body is awaited here.
        w.Head = Head;
        w.Chunked = Chunked;
        if (!Chunked)
            w.Length = Head + Declared;
        w.Since = TClock::now();
        if (Has(Headers, "Expect", "100-continue"))
            SendContinue(Socket, Have);
        if (Peeked) {
            w.Reading = true;
            Ended = ReadOn(w, Socket) || Ended;
        }
        Have = w.Received;
    }
    if (w.Chunked && !w.Length) {
        std::size_t End = 0;
        const auto Scan = ScanChunked(Have.substr(w.Head), w.NextChunk, End);
        if (Scan == TChunkedScan::Ended)
            w.Length = w.Head + End;
        else if (Scan == TChunkedScan::Malformed) {
            Hand(Waiting, std::nullopt);
            return;
        }
    }
    if (w.Length && Have.size() >= *w.Length) {
        Hand(Waiting, w.Length);
    } else if (Have.size() >= w.Head + FRules.BodyLimit || FBuffered > FRules.Room) {
        // Past what bodies may hold here: the worker reads on.
        Hand(Waiting, std::nullopt);
    } else if (Ended) {
        Forget(Waiting, false);
    } else {
        SetDeadline(Waiting);
    }
}

void THeadGate::Recount(TWaiting& Waiting) {
    FBuffered = FBuffered - Waiting.Counted + Waiting.Received.capacity();
    Waiting.Counted = Waiting.Received.capacity();
}

void THeadGate::Hand(TWaitingAt Waiting, std::optional<uint64_t> Length, bool BadHead) {
    TWaiting& w = Waiting->second;
    std::unique_ptr<TRequestFeed> Feed;
    if (!w.Received.empty() || Length || BadHead) {
        FBuffered -= w.Counted;
        w.Counted = 0;
        Feed = std::make_unique<TRequestFeed>(w.Peer, std::move(w.Received), Length, BadHead);
    }
    FReady.push_back({Waiting->first, w.Peer, std::move(Feed)});
    Forget(Waiting, true);
}

int THeadGate::CloseExpired(TClock::time_point Now) {
    while (!FDeadlines.empty()) {
        const auto [Deadline, Socket] = *FDeadlines.begin();
        if (Deadline > Now)
            return MillisecondsUntil(Deadline, Now);
        // Its request may have come while the listener was away from the gate: handed over then.
        Look(Socket, false);
        auto Waiting = FWaiting.find(Socket);
        if (Waiting != FWaiting.end() && Waiting->second.Deadline <= Now)
            Forget(Waiting, false);
    }
    return static_cast<int>(std::max(FHeadTime, FRules.KeptTime).count());
}

THeadGate::TClock::time_point THeadGate::DeadlineOf(const TWaiting& Waiting) const {
    const long long StopHeadTime = FStopHeadTime;
    const bool Stopping = StopHeadTime >= 0;
    if (Waiting.Head == 0 && !Waiting.Kept) {
        const auto HeadTime = Stopping ? std::min<long long>(StopHeadTime, FHeadTime.count()) : FHeadTime.count();
        return Waiting.Since + std::chrono::milliseconds(HeadTime);
    }
    // A stop closes kept connections and bodies still coming at once.
    if (Stopping)
        return Waiting.Since;
    if (Waiting.Head == 0)
        return Waiting.Since + FRules.KeptTime;
    auto Deadline = Waiting.Since + FRules.BodyTime;
    if (FRules.MinRate > 0) {
        // Behind the pace once more time passed than Grace and what the bytes in take at MinRate.
        const uint64_t Body = Waiting.Received.size() - Waiting.Head;
        const auto Paced = std::chrono::milliseconds(Body * 1000 / FRules.MinRate);
        Deadline = std::min(Deadline, Waiting.Since + FRules.Grace + Paced);
    }
    return Deadline;
}

void THeadGate::SetDeadline(TWaitingAt Waiting) {
    TWaiting& w = Waiting->second;
    FDeadlines.erase({w.Deadline, Waiting->first});
    w.Deadline = DeadlineOf(w);
    FDeadlines.insert({w.Deadline, Waiting->first});
}

void THeadGate::Forget(TWaitingAt Waiting, bool Keep) {
    const int Socket = Waiting->first;
    epoll_ctl(FEpoll, EPOLL_CTL_DEL, Socket, nullptr);
    FOrder.erase(Waiting->second.InOrder);
    FDeadlines.erase({Waiting->second.Deadline, Socket});
    FBuffered -= Waiting->second.Counted;
    FWaiting.erase(Waiting);
    if (!Keep) {
        close(Socket);
        --FHolding;
    }
}

} // namespace ombrel::host
