/*
 * Judges each registered body by the kernel's own count of received bytes, so the reading worker
 * reports no progress. Watch enters a socket in its shard and Unwatch takes it out; in between,
 * the thread in Run takes a starting count on one pass and compares against it on later ones.
 * Entries are touched only under their shard's lock, so no drop can reach a descriptor once
 * Unwatch has returned.
 */
#include "BodyWatch.h"

#include "ConnectionClose.h"

#include <netinet/in.h>
#include <linux/tcp.h>
#include <sys/socket.h>

namespace ombrel::host {

uint64_t ReceivedBytes(int Socket) {
    tcp_info Info{};
    socklen_t Size = sizeof Info;
    if (getsockopt(Socket, IPPROTO_TCP, TCP_INFO, &Info, &Size) != 0)
        return 0;
    return Info.tcpi_bytes_received;
}

TBodyWatch::TBodyWatch(std::chrono::milliseconds Grace, uint64_t MinRate, std::chrono::milliseconds Longest)
    : FGrace(Grace), FMinRate(MinRate), FLongest(Longest) {
    if (FMinRate > 0 || FLongest.count() > 0)
        FThread = std::thread([this] { Run(); });
}

TBodyWatch::~TBodyWatch() {
    {
        std::lock_guard<std::mutex> Guard(FStopLock);
        FStopping = true;
    }
    FWake.notify_all();
    if (FThread.joinable())
        FThread.join();
}

void TBodyWatch::Watch(int Socket) {
    if ((FMinRate == 0 && FLongest.count() == 0) || Socket < 0)
        return;
    TShard& Shard = ShardOf(Socket);
    std::lock_guard<std::mutex> Guard(Shard.Lock);
    // Replaces an entry left under the same descriptor, so a new body starts with no pace and not
    // dropped.
    Shard.Watched.insert_or_assign(Socket, TWatched{});
}

bool TBodyWatch::Unwatch(int Socket) {
    if (Socket < 0)
        return false;
    TShard& Shard = ShardOf(Socket);
    std::lock_guard<std::mutex> Guard(Shard.Lock);
    auto Found = Shard.Watched.find(Socket);
    if (Found == Shard.Watched.end())
        return false;
    bool Dropped = Found->second.Dropped;
    Shard.Watched.erase(Found);
    return Dropped;
}

void TBodyWatch::DropAll() {
    for (auto& Shard : FShards) {
        std::lock_guard<std::mutex> Guard(Shard.Lock);
        for (auto& [Socket, Watched] : Shard.Watched)
            Drop(Socket, Watched);
    }
}

void TBodyWatch::Drop(int Socket, TWatched& Watched) {
    // The socket stays open until its worker is done with it: Unwatch takes the lock.
    if (!Watched.Dropped) {
        Watched.Dropped = true;
        AbortConnection(Socket);
    }
}

void TBodyWatch::Run() {
    std::unique_lock<std::mutex> Stop(FStopLock);
    while (!FStopping) {
        // Waiting releases FStopLock, while a pass holds it: FStopping cannot change between the
        // loop's test and the wait, so the destructor's notification is not missed.
        FWake.wait_for(Stop, std::chrono::milliseconds(250));
        for (auto& Shard : FShards) {
            std::lock_guard<std::mutex> Guard(Shard.Lock);
            for (auto& [Socket, Watched] : Shard.Watched) {
                if (Watched.Dropped)
                    continue;
                if (!Watched.Pace) {
                    // Bytes that came before the first look don't count: with 10000 at the start
                    // and 10400 now, the pace is given 400.
                    Watched.ReceivedAtStart = ReceivedBytes(Socket);
                    Watched.Pace.emplace(FGrace, FMinRate, TBodyPace::TClock::now(), FLongest);
                } else if (!Watched.Pace->Keeps(ReceivedBytes(Socket) - Watched.ReceivedAtStart)) {
                    Drop(Socket, Watched);
                }
            }
        }
    }
}

} // namespace ombrel::host
