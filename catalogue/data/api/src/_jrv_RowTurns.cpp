/*
 * Hands out turns per key in order of arrival: Take queues a ticket and waits until it is at the
 * front or the time is up, and each Take that returned true needs one Give to pass the turn on.
 */
#include <ombrel/api/_jrv_RowTurns.h>

#include <algorithm>

namespace ombrel {

bool TRowTurns::Take(const std::string& Key, std::chrono::steady_clock::time_point Until) {
    std::unique_lock Guard(FLock);
    const std::uint64_t Ticket = ++FNextTicket;
    std::deque<std::uint64_t>& Queue = FQueues[Key];
    Queue.push_back(Ticket);
    if (FChanged.wait_until(Guard, Until, [&] { return Queue.front() == Ticket; }))
        return true;
    // The ticket was not at the front, so taking it out lets nobody else proceed and needs no
    // notification.
    Queue.erase(std::find(Queue.begin(), Queue.end(), Ticket));
    if (Queue.empty())
        FQueues.erase(Key);
    return false;
}

void TRowTurns::Give(const std::string& Key) {
    {
        const std::lock_guard Guard(FLock);
        const auto Found = FQueues.find(Key);
        if (Found == FQueues.end())
            return;
        Found->second.pop_front();
        if (Found->second.empty())
            FQueues.erase(Found);
    }
    // Waiters for all keys share one condition variable, so each has to wake and test its own
    // ticket.
    FChanged.notify_all();
}

TRowTurns& RowTurns() {
    static TRowTurns Turns;
    return Turns;
}

} // namespace ombrel
