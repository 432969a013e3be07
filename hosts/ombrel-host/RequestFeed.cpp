/*
 * Serves a worker's reads from the bytes the gate took, then bounds its reads of the socket;
 * FGiven counts both from the request's start, so Give and SocketRoom measure the same distance to
 * FLength.
 */
#include "RequestFeed.h"

#include <algorithm>
#include <cstring>

namespace ombrel::host {

long TRequestFeed::Give(void* Buffer, std::size_t Size, int Flags) {
    if (!Pending())
        return -1;
    // Within the request while its end is known, so a next request stays with the gate.
    uint64_t Left = FTaken.size() - FGiven;
    if (FLength && FGiven < *FLength)
        Left = std::min<uint64_t>(Left, *FLength - FGiven);
    const std::size_t Count = static_cast<std::size_t>(std::min<uint64_t>(Left, Size));
    std::memcpy(Buffer, FTaken.data() + FGiven, Count);
    // A peek leaves FGiven alone, so the next read gives the same bytes again.
    if (!(Flags & MSG_PEEK))
        FGiven += Count;
    return static_cast<long>(Count);
}

std::size_t TRequestFeed::SocketRoom(std::size_t Size) const {
    if (!FLength || FGiven >= *FLength)
        return Size;
    return static_cast<std::size_t>(std::min<uint64_t>(Size, *FLength - FGiven));
}

std::string TRequestFeed::Rest() const {
    return FLength && FTaken.size() > *FLength ? FTaken.substr(static_cast<std::size_t>(*FLength)) : std::string();
}

} // namespace ombrel::host
