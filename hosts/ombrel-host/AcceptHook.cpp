#include "AcceptHook.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace {

using namespace ombrel::host;

// The longest the listener waits for connections before it looks again for room for waiting
// clients.
constexpr int cRoomCheckMs = 250;

thread_local TClientConnections* ReportedTo = nullptr;
thread_local THeadGate* GatedBy = nullptr;
thread_local THeadGate* FedBy = nullptr;

using TAccept = int (*)(int, sockaddr*, socklen_t*);
using TPoll = int (*)(pollfd*, nfds_t, int);
using TRecv = ssize_t (*)(int, void*, size_t, int);
using TClose = int (*)(int);

TAccept SystemAccept() {
    static const auto Next = reinterpret_cast<TAccept>(dlsym(RTLD_NEXT, "accept"));
    return Next;
}

TPoll SystemPoll() {
    static const auto Next = reinterpret_cast<TPoll>(dlsym(RTLD_NEXT, "poll"));
    return Next;
}

TRecv SystemRecv() {
    static const auto Next = reinterpret_cast<TRecv>(dlsym(RTLD_NEXT, "recv"));
    return Next;
}

TClose SystemClose() {
    static const auto Next = reinterpret_cast<TClose>(dlsym(RTLD_NEXT, "close"));
    return Next;
}

// The peer's address and port as the listener writes them for a request.
void Report(int Socket, const sockaddr_storage& Peer) {
    char Text[INET6_ADDRSTRLEN] = "";
    int Port = 0;
    if (Peer.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(Peer);
        inet_ntop(AF_INET, &v4.sin_addr, Text, sizeof Text);
        Port = ntohs(v4.sin_port);
    } else if (Peer.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(Peer);
        inet_ntop(AF_INET6, &v6.sin6_addr, Text, sizeof Text);
        Port = ntohs(v6.sin6_port);
    } else {
        return;
    }
    ReportedTo->Accepted(Socket, Text, Port);
}

} // namespace

namespace ombrel::host {

void ReportAcceptsTo(TClientConnections* Connections, THeadGate* Gate) {
    ReportedTo = Connections;
    GatedBy = Gate;
}

void FeedReadsFrom(THeadGate* Gate) { FedBy = Gate; }

} // namespace ombrel::host

extern "C" int accept(int Listener, sockaddr* Address, socklen_t* Length) {
    if (!ReportedTo)
        return SystemAccept()(Listener, Address, Length);
    sockaddr_storage Peer{};
    socklen_t PeerLength = sizeof Peer;
    int Socket = GatedBy ? GatedBy->Accept(Listener, reinterpret_cast<sockaddr*>(&Peer), &PeerLength)
                         : SystemAccept()(Listener, reinterpret_cast<sockaddr*>(&Peer), &PeerLength);
    if (Socket < 0)
        return Socket;
    Report(Socket, Peer);
    // Only now, with the table counting it, does the gate stop counting it.
    if (GatedBy)
        GatedBy->Handed();
    if (Address && Length) {
        std::memcpy(Address, &Peer, std::min<std::size_t>(*Length, PeerLength));
        *Length = PeerLength;
    }
    return Socket;
}

extern "C" int poll(pollfd* Fds, nfds_t Count, int TimeoutMs) {
    if (GatedBy && GatedBy->Listens(Fds, Count)) {
        // Between its waits the listener ends what has idled long enough for waiting clients.
        if (ReportedTo)
            ReportedTo->MakeRoom();
        return GatedBy->Poll(Fds, Count, TimeoutMs < 0 ? TimeoutMs : std::min(TimeoutMs, cRoomCheckMs));
    }
    // A worker waiting to read what its connection's feed holds reads at once.
    if (FedBy && Count == 1 && (Fds[0].events & POLLIN)) {
        if (const TRequestFeed* Feed = FedBy->FeedOf(Fds[0].fd); Feed && Feed->Pending()) {
            Fds[0].revents = POLLIN;
            return 1;
        }
    }
    return SystemPoll()(Fds, Count, TimeoutMs);
}

extern "C" ssize_t recv(int Socket, void* Buffer, size_t Size, int Flags) {
    TRequestFeed* Feed = FedBy ? FedBy->FeedOf(Socket) : nullptr;
    if (!Feed)
        return SystemRecv()(Socket, Buffer, Size, Flags);
    if (const long Given = Feed->Give(Buffer, Size, Flags); Given >= 0)
        return Given;
    const ssize_t Got = SystemRecv()(Socket, Buffer, Feed->SocketRoom(Size), Flags);
    if (Got > 0 && !(Flags & MSG_PEEK))
        Feed->Took(static_cast<std::size_t>(Got));
    return Got;
}

// A connection closed by the listener or its worker leaves no feed behind: the descriptor may next
// name another file of the same thread, whose reads the feed would answer.
extern "C" int close(int Fd) {
    if (THeadGate* Gate = FedBy ? FedBy : GatedBy)
        Gate->DropFeed(Fd);
    return SystemClose()(Fd);
}
