#include "PriceRefreshLease.h"

#include <ombrel/runtime/Clock.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/api/_jrv_AccessControl_None.h>
#include <ombrel/api/_jrv_ActionRequests.h>
#include <ombrel/api/_jrv_DataSource_AbstractDB.h>
#include <ombrel/api/_jrv_TransactionScope.h>

#include "_CatalogueDatabaseDialect.h"

#include <ole/guid.h>

#include <unistd.h>

namespace ombrel {

namespace {

constexpr std::string_view cLeaseName = "PriceRefresh";

// The lease row as read: no row, or its holder ("" once released), beat and lapse.
struct TLeaseRow {
    bool Exists = false;
    std::string Holder;
    std::int32_t Beat = 0;
    std::int32_t LapseMilliseconds = 0;
};

TLeaseRow ReadLease(TDataConnection_AbstractDB& Connection) {
    std::unique_ptr<TAnyDBRecordset> Query = Connection.CreateRecordSet(
        "SELECT Holder, Beat, LapseMilliseconds FROM CAT_RefreshLease WHERE Name = :Name", false);
    Query->Prepare();
    Query->ParamByName("Name").SetProperty_AsString(cLeaseName);
    Query->Open();
    TLeaseRow Row;
    if (Query->EOF_())
        return Row;
    Row.Exists = true;
    Row.Holder = Query->FieldByName("Holder").GetProperty_AsString();
    Row.Beat = Query->FieldByName("Beat").GetProperty_AsInteger();
    Row.LapseMilliseconds = Query->FieldByName("LapseMilliseconds").GetProperty_AsInteger();
    return Row;
}

// The beat after Beat, never 0; it wraps to 1 (a beat is only ever compared for equality).
std::int32_t NextBeat(std::int32_t Beat) { return Beat < 0 || Beat == INT32_MAX ? 1 : Beat + 1; }

// One compare-and-set of the row from the holder and beat seen to Holder at the next beat; it
// changes nothing when another process changed the row meanwhile. Only a holder writes its own
// name (and only a release the empty one from it), so the row read back names Holder at the new
// beat exactly when the update took: that beat, else 0.
std::int32_t MoveLease(TDataConnection_AbstractDB& Connection, const std::string& SeenHolder, std::int32_t SeenBeat,
                       const std::string& Holder, std::int32_t LapseMilliseconds) {
    const std::int32_t Beat = NextBeat(SeenBeat);
    std::unique_ptr<TAnyDBRecordset> Statement =
        Connection.CreateRecordSet("UPDATE CAT_RefreshLease SET Holder = :Holder, Beat = :Beat, LapseMilliseconds = "
                                   ":Lapse WHERE Name = :Name AND Holder = :SeenHolder AND Beat = :SeenBeat",
                                   true);
    Statement->Prepare();
    Statement->ParamByName("Holder").SetProperty_AsString(Holder);
    Statement->ParamByName("Beat").SetProperty_AsInteger(Beat);
    Statement->ParamByName("Lapse").SetProperty_AsInteger(LapseMilliseconds);
    Statement->ParamByName("Name").SetProperty_AsString(cLeaseName);
    Statement->ParamByName("SeenHolder").SetProperty_AsString(SeenHolder);
    Statement->ParamByName("SeenBeat").SetProperty_AsInteger(SeenBeat);
    Statement->Execute();
    const TLeaseRow After = ReadLease(Connection);
    return After.Holder == Holder && After.Beat == Beat ? Beat : 0;
}

// Runs Body in a transaction of its own on Connection; a failure rolls it back and is raised again.
template <class Body>
auto InTransaction(TDataConnection_AbstractDB& Connection, Body&& Run) {
    TTransactionScope Transaction(Connection);
    auto Result = Run();
    Transaction.Commit();
    return Result;
}

} // namespace

TPriceRefreshLease::TPriceRefreshLease(std::string Holder, std::int32_t PeriodMilliseconds)
    : FHolder(std::move(Holder)), FBeatMilliseconds(std::max(PeriodMilliseconds / 5, 1)),
      FLapseMilliseconds(std::max(PeriodMilliseconds / 5 * 3, 1)) {}

bool TPriceRefreshLease::Held() const { return MonotonicMilliseconds() < FHeldUntil.load(); }

bool TPriceRefreshLease::Renew(TDataConnection_AbstractDB& Connection) {
    std::lock_guard Guard(FLock);
    // Counted from before the statements: the row's new beat is seen by others only later.
    const std::int64_t Start = MonotonicMilliseconds();
    const bool WasHeld = Held();
    std::string Before;
    // The beat this call wrote, 0 when it took nothing; this holder's beat once committed.
    std::int32_t Took = 0;
    try {
        Took = InTransaction(Connection, [&]() -> std::int32_t {
            const TLeaseRow Row = ReadLease(Connection);
            const std::int64_t SeenAt = MonotonicMilliseconds();
            Before = Row.Holder;
            if (!Row.Exists) {
                std::unique_ptr<TAnyDBRecordset> Insert = Connection.CreateRecordSet(
                    "INSERT INTO CAT_RefreshLease (Name, Holder, Beat, LapseMilliseconds) VALUES (:Name, :Holder, 1, "
                    ":Lapse)",
                    true);
                Insert->Prepare();
                Insert->ParamByName("Name").SetProperty_AsString(cLeaseName);
                Insert->ParamByName("Holder").SetProperty_AsString(FHolder);
                Insert->ParamByName("Lapse").SetProperty_AsInteger(FLapseMilliseconds);
                Insert->Execute();
                return 1;
            }
            if (Row.Holder == FHolder)
                return Row.Beat == FBeat ? MoveLease(Connection, Row.Holder, Row.Beat, FHolder, FLapseMilliseconds) : 0;
            if (Row.Holder.empty())
                return MoveLease(Connection, Row.Holder, Row.Beat, FHolder, FLapseMilliseconds);
            // Another holder: its lapse runs from the first time this beat of it was seen.
            if (Row.Holder != FSeenHolder || Row.Beat != FSeenBeat) {
                FSeenHolder = Row.Holder;
                FSeenBeat = Row.Beat;
                FSeenAt = SeenAt;
                return 0;
            }
            return Start - FSeenAt >= Row.LapseMilliseconds
                       ? MoveLease(Connection, Row.Holder, Row.Beat, FHolder, FLapseMilliseconds)
                       : 0;
        });
    } catch (const std::exception& E) {
        // Another process took or made the row at the same moment, or the database failed: held
        // until the lapse of the last renewal at most.
        if (Connection.IsDeadlock(E))
            Logger().Debug("Price refresh lease not taken by %s: another process changed it meanwhile", {FHolder});
        else
            Logger().Error(E, "Price refresh lease of " + FHolder + " not renewed");
        return false;
    }
    if (Took == 0) {
        FHeldUntil = 0;
        if (WasHeld)
            Logger().Info("Price refresh lease of " + FHolder + " lost: it is held by " + Before +
                          "; this process stands by");
        return false;
    }
    FBeat = Took;
    FHeldUntil = Start + FLapseMilliseconds;
    FSeenHolder.clear();
    if (WasHeld)
        return false;
    Logger().Info("Price refresh lease taken by " + FHolder +
                  (Before.empty() || Before == FHolder ? std::string() : " (taken over from " + Before + ")") +
                  ": this process refreshes the prices");
    return true;
}

void TPriceRefreshLease::Release(TDataConnection_AbstractDB& Connection) {
    std::lock_guard Guard(FLock);
    FHeldUntil = 0;
    // Never taken: nothing to let go of. Taken once: the update changes the row only while it
    // still names this holder at its last beat, also when this process's own lapse has passed
    // (a slow last pass) and nobody took over; the row read back says whether it did.
    if (FBeat == 0)
        return;
    try {
        const bool Released = InTransaction(
            Connection, [&] { return MoveLease(Connection, FHolder, FBeat, "", FLapseMilliseconds) != 0; });
        if (Released)
            Logger().Info("Price refresh lease released by " + FHolder);
    } catch (const std::exception& E) {
        Logger().Error(E, "Price refresh lease of " + FHolder + " not released; it lapses");
    }
}

std::string HolderIdentity() {
    char Host[256] = {};
    if (::gethostname(Host, sizeof(Host) - 1) != 0)
        Host[0] = '\0';
    return std::string(Host) + ":" + std::to_string(::getpid()) + ":" + ole::FormatGuid(ole::NewGuid()).substr(1, 8);
}

namespace {

// Runs Body with the SQL connection of a new internal request.
template <class Body>
auto OnInternalConnection(Body&& Run) {
    TActionRequest Request;
    Request.SetAccessControl(std::make_unique<TAccessControl_None>());
    return Run(SQLConnection(Request.Connection()));
}

} // namespace

bool RenewLease(TPriceRefreshLease& Lease) {
    try {
        return OnInternalConnection([&](TDataConnection_AbstractDB& Connection) { return Lease.Renew(Connection); });
    } catch (const std::exception& E) {
        Logger().Error(E, "Price refresh lease of " + Lease.Holder() + " not renewed");
        return false;
    }
}

void ReleaseLease(TPriceRefreshLease& Lease) {
    try {
        OnInternalConnection([&](TDataConnection_AbstractDB& Connection) {
            Lease.Release(Connection);
            return true;
        });
    } catch (const std::exception& E) {
        Logger().Error(E, "Price refresh lease of " + Lease.Holder() + " not released; it lapses");
    }
}

bool HasLeaseTable() {
    try {
        return OnInternalConnection([](TDataConnection_AbstractDB& Connection) {
            std::unique_ptr<TAnyDBRecordset> Query =
                Connection.CreateRecordSet(CatalogueDialect(Connection.DatabaseKind()).LeaseTableSQL(), false);
            Query->Open();
            return !Query->EOF_();
        });
    } catch (const std::exception& E) {
        // Refreshing under the lease is the safe side: no process writes beside its holder.
        Logger().Error(E, "Whether the database has the price refresh lease table could not be asked");
        return true;
    }
}

TPriceRefreshLeaseThread::TPriceRefreshLeaseThread(std::shared_ptr<TPriceRefreshLease> Lease,
                                                   std::function<void()> OnTaken)
    : FLease(std::move(Lease)), FOnTaken(std::move(OnTaken)) {
    WakeupInterval = FLease->BeatMilliseconds();
}

TPriceRefreshLeaseThread::~TPriceRefreshLeaseThread() { StopAndWait(); }

void TPriceRefreshLeaseThread::DoWork() {
    if (RenewLease(*FLease) && FOnTaken)
        FOnTaken();
}

} // namespace ombrel
