// What a worker's reads of a connection take while it serves the request the head gate handed
// over: first the bytes the gate read from the connection (a body it waited for), then the
// socket itself, but never past the end of that request when the gate knew it, so that the
// worker's reader holds nothing of a next request and the connection can go back to the gate
// once answered. Made by the gate, used by the one worker thread serving the connection.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace ombrel::host {

// Where a connection came from, as the gate accepted it.
struct TPeer {
    int Listener = -1;
    sockaddr_storage Address{};
    socklen_t Length = 0;
};

class TRequestFeed {
public:
    // Taken: the bytes the gate read, from the start of the request; Length: the request's bytes
    // (head and body), when the gate knew where it ends.
    TRequestFeed(const TPeer& Peer, std::string Taken, std::optional<uint64_t> Length, bool BadHead = false)
        : FPeer(Peer), FTaken(std::move(Taken)), FLength(Length), FBadHead(BadHead) {}

    // Copies up to Size taken bytes not yet given to Buffer (only looks with MSG_PEEK); -1 when
    // none is left, and the socket is to be read.
    long Give(void* Buffer, std::size_t Size, int Flags);
    // Whether taken bytes are left to give.
    bool Pending() const { return FGiven < FTaken.size(); }
    // How many bytes a read of the socket may take for Size asked: up to the request's end.
    std::size_t SocketRoom(std::size_t Size) const;
    // The socket gave Count bytes.
    void Took(std::size_t Count) { FGiven += Count; }

    // Whether the whole request, and nothing past it, has been given: the connection may go back
    // to the gate.
    bool AtRequestEnd() const { return FLength && FGiven == *FLength; }
    // Whether the gate read the whole request: the worker waits for no byte of it.
    bool Whole() const { return FLength && FTaken.size() >= *FLength; }
    // The head has a header name with a blank before its colon: the request is refused.
    bool BadHead() const { return FBadHead; }
    const TPeer& Peer() const { return FPeer; }
    // The taken bytes past the request (the start of the next one).
    std::string Rest() const;

private:
    TPeer FPeer;
    std::string FTaken;
    std::optional<uint64_t> FLength;
    bool FBadHead;
    uint64_t FGiven = 0;
};

} // namespace ombrel::host
