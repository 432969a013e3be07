#pragma once
// The turns of this process's writers of one row: each takes the row in the order it asked. The
// database wakes every waiter of a row when its holder ends, and any of them may take it next, so
// without turns one writer could be passed over again and again. A turn is held until its
// transaction ends. Shared by all request threads; the queue of a row lives while it has writers.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace ombrel {

class TRowTurns {
public:
    // Waits until Key's turn is this caller's; false, and out of the queue, once Until passed.
    bool Take(const std::string& Key, std::chrono::steady_clock::time_point Until);
    // Ends the turn Take gave; the next writer of Key goes on.
    void Give(const std::string& Key);

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    // The writers of each row by ticket, in order; the front one holds the row.
    std::unordered_map<std::string, std::deque<std::uint64_t>> FQueues;
    std::uint64_t FNextTicket = 0;
};

// The process's turns.
TRowTurns& RowTurns();

} // namespace ombrel
