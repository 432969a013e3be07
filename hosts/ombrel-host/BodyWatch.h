// Drops clients that send a request body too slowly: while a worker reads a body, a thread of
// its own checks four times a second the bytes the connection has received against a
// TBodyPace and, once they lag behind, ends the connection, which wakes the blocked read. The
// pace counts from the thread's first look at the body, within a quarter of a second of its
// start, so a body read before that costs no system call. The
// owner creates it before the listener starts and destroys it after the listener stopped;
// Watch and Unwatch are called by worker threads, DropAll by the owner when the host stops.
#pragma once

#include "BodyPace.h"

#include <array>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace ombrel::host {

class TBodyWatch {
public:
    // Grace, MinRate and Longest as TBodyPace takes them; with neither a rate nor a longest time
    // it watches nothing.
    TBodyWatch(std::chrono::milliseconds Grace, uint64_t MinRate, std::chrono::milliseconds Longest = {});
    ~TBodyWatch();
    TBodyWatch(const TBodyWatch&) = delete;
    TBodyWatch& operator=(const TBodyWatch&) = delete;

    // Watches the body about to be read from Socket until Unwatch(Socket).
    void Watch(int Socket);
    // Ends the watch; true when the body fell behind and the connection was ended.
    bool Unwatch(int Socket);
    // Ends every connection whose body is being watched (the host is stopping).
    void DropAll();

private:
    struct TWatched {
        std::optional<TBodyPace> Pace; // from the first look
        uint64_t ReceivedAtStart = 0;
        bool Dropped = false;
    };
    // The watched sockets in shards by descriptor, so workers seldom wait for each other.
    struct TShard {
        std::mutex Lock;
        std::map<int, TWatched> Watched;
    };
    // Ends the connection of a watched body once; the caller holds its shard's lock.
    static void Drop(int Socket, TWatched& Watched);
    TShard& ShardOf(int Socket) { return FShards[static_cast<std::size_t>(Socket) % FShards.size()]; }
    void Run();

    std::chrono::milliseconds FGrace;
    uint64_t FMinRate;
    std::chrono::milliseconds FLongest;
    std::array<TShard, 64> FShards;
    std::mutex FStopLock;
    std::condition_variable FWake;
    bool FStopping = false;
    std::thread FThread;
};

// Bytes the kernel has received on a TCP socket since it was opened.
uint64_t ReceivedBytes(int Socket);

} // namespace ombrel::host
