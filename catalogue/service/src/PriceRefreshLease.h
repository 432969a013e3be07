#pragma once
// One price refresh per database: the lease that the update managers of every process serving a
// catalogue database contend for, kept in the row "PriceRefresh" of CAT_RefreshLease. The row
// names its holder (host, process and a random tag, one per manager), a beat the holder advances
// at each renewal, and how long a beat holds (LapseMilliseconds). Only the holder refreshes; the
// others stand by and look again every beat interval.
//
// No clock is compared across machines: a standby takes the lease when it has seen the same holder
// and beat for the row's lapse on its own monotonic clock (or at once when the row names no
// holder), and the holder counts its own lapse from before each renewal, so it stops refreshing
// before anyone can take the lease. Every take, renewal and release is one compare-and-set update
// in a short transaction, so two processes never both take it.
//
// With a period P, beats come every P/5 and a beat holds 3P/5: a standby takes over at most one
// period after the holder's last renewal, and a holder survives two failed renewals.
//
// Ownership: the update manager owns the lease and shares it with its refresh threads (a thread
// left running in a hanging plug-in keeps it alive). Threads: Renew and Release on one thread at a
// time (the lease thread, the manager); Held from any thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <ombrel/catalogue/_BackgroundThread.h>

namespace ombrel {

class TDataConnection_AbstractDB;

class TPriceRefreshLease {
public:
    // A lease for the holder Holder (HolderIdentity() in the service) with the period given.
    TPriceRefreshLease(std::string Holder, std::int32_t PeriodMilliseconds);

    // Takes, renews or watches the lease in one short transaction on Connection; a database
    // failure is logged and leaves the lease as it was (held until its lapse at most). Whether
    // this call took the lease (it was not held before): the take-over is logged at info level.
    bool Renew(TDataConnection_AbstractDB& Connection);
    // Whether this holder may refresh now: it took or renewed the lease less than a lapse ago.
    bool Held() const;
    // Lets go of the lease, so that a standby takes it at its next look; no longer held from the
    // call on, also when the database cannot be reached.
    void Release(TDataConnection_AbstractDB& Connection);

    const std::string& Holder() const { return FHolder; }
    // How often the lease is renewed, and looked at by a standby.
    std::int32_t BeatMilliseconds() const { return FBeatMilliseconds; }

private:
    const std::string FHolder;
    const std::int32_t FBeatMilliseconds;
    const std::int32_t FLapseMilliseconds;
    // Monotonic milliseconds until which this holder may refresh; 0 while not held.
    std::atomic<std::int64_t> FHeldUntil{0};
    // Renew's and Release's state, under FLock: this holder's beat, and the other holder and beat
    // seen last with the monotonic time they were first seen.
    std::mutex FLock;
    std::int32_t FBeat = 0;
    std::string FSeenHolder;
    std::int32_t FSeenBeat = 0;
    std::int64_t FSeenAt = 0;
};

// This process's name for a new holder: "host:pid:tag", the tag random.
std::string HolderIdentity();

// Renews a lease every beat interval on a connection of its own; calls OnTaken on its thread when
// a renewal took the lease. Created suspended like every background thread; its owner resumes it.
class TPriceRefreshLeaseThread : public TBackgroundThread {
public:
    TPriceRefreshLeaseThread(std::shared_ptr<TPriceRefreshLease> Lease, std::function<void()> OnTaken);
    ~TPriceRefreshLeaseThread() override;

    void DoWork() override;
    const char* ClassName() const override { return "TPriceRefreshLeaseThread"; }

private:
    std::shared_ptr<TPriceRefreshLease> FLease;
    std::function<void()> FOnTaken;
};

// Renews (or releases) the lease on a new internal request's connection.
bool RenewLease(TPriceRefreshLease& Lease);
void ReleaseLease(TPriceRefreshLease& Lease);

// Whether the catalogue database has the lease table, asked of its catalogue on a new internal
// request's connection; true when that cannot be asked. A database made before the table existed
// (not upgraded) answers false.
bool HasLeaseTable();

} // namespace ombrel
