/*
 * Runs one Firebird transaction through the client API, where a nonzero FHandle means that it is
 * active. The parameter buffer is built afresh at each start from the public settings. Commit and
 * the retaining calls look at the link first, make the client call, check its status and only then
 * close the schema change with the statement cache; Rollback closes it whatever the status says.
 */
#include "IBOTransaction.h"

#include "IBOConnection.h"
#include "IBOError.h"
#include "IBOMonitor.h"
#include "IBOSession.h"
#include "IBOStatementCache.h"

namespace ombrel {

namespace {

void Report(const char* What) {
    if (IBMonitoring(mgTransaction))
        IBMonitorOut(std::string("[Transaction] ") + What);
}

} // namespace

TIB_Transaction::TIB_Transaction(TIB_Session& Session) : FSession(Session) { FSession.Register(this); }

TIB_Transaction::~TIB_Transaction() {
    // The status is left unread, since a destructor must not throw.
    if (InTransaction() && !LinkLost()) {
        ISC_STATUS_ARRAY Status;
        isc_rollback_transaction(Status, &FHandle);
    }
    EndSchemaChange();
    FSession.Unregister(this);
}

bool TIB_Transaction::LinkLost() const { return FConnection != nullptr && FConnection->LinkLost(); }

void TIB_Transaction::Forget() {
    FHandle = 0;
    OpenCursors = 0;
    EndSchemaChange();
}

void TIB_Transaction::CheckEnd(const ISC_STATUS* Status) {
    // The transaction went with the link: its handle is of no use any more.
    if (IBLinkLost(Status))
        Forget();
    // Check comes last because it raises. After an error that is not a lost link the handle is
    // still set, so the transaction counts as active and can be rolled back.
    FConnection->Check(Status);
}

// The flag lets through one BeginSchemaChange however many DDL statements run, and EndSchemaChange
// pairs it with exactly one end.
void TIB_Transaction::NoteSchemaChange() {
    if (FSchemaChange)
        return;
    FSchemaChange = true;
    IBStatementCache().BeginSchemaChange();
}

void TIB_Transaction::EndSchemaChange() {
    if (!FSchemaChange)
        return;
    FSchemaChange = false;
    IBStatementCache().EndSchemaChange();
}

void TIB_Transaction::SetConnection(TIB_Connection* Connection) {
    if (Connection == FConnection)
        return;
    // This has to come before the new connection is stored, because Rollback asks FConnection
    // about the link and the error.
    if (InTransaction())
        Rollback();
    FConnection = Connection;
}

void TIB_Transaction::StartTransaction() {
    // New settings on an active transaction wait for the next start.
    if (InTransaction())
        return;
    if (FConnection == nullptr || !FConnection->Connected())
        IBRaise("Transaction has no connected database");
    if (LinkLost())
        IBRaiseLinkLost();
    std::string Tpb{static_cast<char>(isc_tpb_version3), static_cast<char>(ReadOnly ? isc_tpb_read : isc_tpb_write)};
    switch (Isolation) {
    case tiConcurrency:
        Tpb += static_cast<char>(isc_tpb_concurrency);
        break;
    case tiConsistency:
        Tpb += static_cast<char>(isc_tpb_consistency);
        break;
    case tiCommitted:
        Tpb += static_cast<char>(isc_tpb_read_committed);
        Tpb += static_cast<char>(isc_tpb_rec_version);
        break;
    }
    Tpb += static_cast<char>(LockWait ? isc_tpb_wait : isc_tpb_nowait);
    if (LockWait && LockTimeout > 0) {
        Tpb += static_cast<char>(isc_tpb_lock_timeout);
        Tpb += static_cast<char>(4);
        // The timeout follows its length byte as four bytes, lowest first: 300 seconds is 0x12C
        // and goes out as 2C 01 00 00.
        for (int I = 0; I < 4; ++I)
            Tpb += static_cast<char>((LockTimeout >> (8 * I)) & 0xFF);
    }
    Report("Start");
    ISC_STATUS_ARRAY Status;
    isc_start_transaction(Status, &FHandle, 1, FConnection->Handle(), static_cast<unsigned short>(Tpb.size()),
                          Tpb.data());
    FConnection->Check(Status);
}

void TIB_Transaction::Commit() {
    if (!InTransaction())
        return;
    if (LinkLost()) {
        Forget();
        IBRaiseLinkLost();
    }
    Report("Commit");
    ISC_STATUS_ARRAY Status;
    isc_commit_transaction(Status, &FHandle);
    CheckEnd(Status);
    // Reached only when the commit succeeded; a failed one keeps its cursor count and its schema
    // change.
    OpenCursors = 0;
    EndSchemaChange();
}

void TIB_Transaction::Rollback() {
    if (!InTransaction())
        return;
    // Without a link the server ends the transaction itself.
    if (LinkLost()) {
        Forget();
        return;
    }
    Report("Rollback");
    ISC_STATUS_ARRAY Status;
    isc_rollback_transaction(Status, &FHandle);
    EndSchemaChange();
    // A 1 followed by a nonzero code is how the client reports an error. The handle and count are
    // cleared before Check raises.
    if (Status[0] == 1 && Status[1] != 0) {
        // The transaction is gone with its attachment; the handle is of no use any more.
        FHandle = 0;
        OpenCursors = 0;
        FConnection->Check(Status);
    }
    OpenCursors = 0;
}

void TIB_Transaction::CommitRetaining() {
    if (!InTransaction())
        return;
    if (LinkLost()) {
        Forget();
        IBRaiseLinkLost();
    }
    Report("Commit retaining");
    ISC_STATUS_ARRAY Status;
    isc_commit_retaining(Status, &FHandle);
    // OpenCursors is not reset here, as the cursors outlive a retaining commit.
    CheckEnd(Status);
    EndSchemaChange();
}

void TIB_Transaction::RollbackRetaining() {
    if (!InTransaction())
        return;
    if (LinkLost()) {
        Forget();
        return;
    }
    Report("Rollback retaining");
    ISC_STATUS_ARRAY Status;
    isc_rollback_retaining(Status, &FHandle);
    CheckEnd(Status);
    EndSchemaChange();
}

} // namespace ombrel
