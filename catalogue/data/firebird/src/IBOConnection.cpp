/*
 * Manages a connection's hold on a Firebird attachment, from working out the address to giving the
 * handle back. Connect takes a handle from the process-wide pool; Check examines the status of
 * later client calls and remembers a lost link, and that memory decides how Disconnect and
 * DisconnectToPool part with the handle. Both first release the statements and transactions the
 * session lists for this connection. IBCreateDatabase works apart from the pool and detaches as
 * soon as the database exists.
 */
#include "IBOConnection.h"

#include <ombrel/runtime/FacadeText.h>

#include "IBOAttachmentPool.h"
#include "IBOEngineGate.h"
#include "IBOError.h"
#include "IBOMonitor.h"
#include "IBOSession.h"
#include "IBOStatement.h"
#include "IBOTransaction.h"

namespace ombrel {

// A non-empty ConnectionString wins and is passed on whole. Otherwise "localhost:/data/a.fdb"
// becomes the local name "/data/a.fdb", while "db1:/data/a.fdb" keeps its host and goes over TCP.
void IBAttachAddress(std::string_view ConnectionString, std::string_view DBAddress, TIB_Protocol& Protocol,
                     std::string& DatabaseName) {
    if (!ConnectionString.empty()) {
        Protocol = cpTCP_IP;
        DatabaseName = ConnectionString;
        return;
    }
    const auto Colon = DBAddress.find(':');
    if (Colon == std::string_view::npos) {
        Protocol = cpLocal;
        DatabaseName = DBAddress;
        return;
    }
    const std::string_view Host = DBAddress.substr(0, Colon);
    if (Host.empty() || LowerCase(Host) == "localhost") {
        Protocol = cpLocal;
        DatabaseName = DBAddress.substr(Colon + 1);
    } else {
        Protocol = cpTCP_IP;
        DatabaseName = DBAddress;
    }
}

void IBCreateDatabase(const std::string& DatabaseName, const std::string& UserName, const std::string& Password,
                      const std::string& CharSet, int PageSize) {
    std::string Dpb(1, static_cast<char>(isc_dpb_version1));
    auto Add = [&](char Tag, std::string_view Value) { IBAddDpbItem(Dpb, Tag, Value); };
    // A number is written as tag, length 4 and four bytes, lowest first: a page size of 8192
    // becomes 0, 32, 0, 0.
    auto AddInt = [&](char Tag, int Value) {
        Dpb += Tag;
        Dpb += static_cast<char>(4);
        for (int I = 0; I < 4; ++I)
            Dpb += static_cast<char>((Value >> (8 * I)) & 0xFF);
    };
    if (!UserName.empty())
        Add(isc_dpb_user_name, UserName);
    if (!Password.empty())
        Add(isc_dpb_password, Password);
    Add(isc_dpb_lc_ctype, CharSet);
    Add(isc_dpb_set_db_charset, CharSet);
    AddInt(isc_dpb_sql_dialect, SQL_DIALECT_V6);
    AddInt(isc_dpb_page_size, PageSize);
    // Forced writes: each page reaches the disk when the engine writes it, in the engine's order.
    AddInt(isc_dpb_force_write, 1);
    if (IBMonitoring(mgConnection))
        IBMonitorOut("[Connection] Create database: " + DatabaseName);
    ISC_STATUS_ARRAY Status;
    isc_db_handle Handle = 0;
    isc_create_database(Status, 0, DatabaseName.c_str(), &Handle, static_cast<short>(Dpb.size()), Dpb.data(), 0);
    IBCheck(Status);
    IBDetach(Handle);
}

TIB_Connection::TIB_Connection(TIB_Session& Session) : FSession(Session) {}

TIB_Connection::~TIB_Connection() {
    // Must come before the resets: it rolls back the open transactions of this connection, the
    // default ones among them, while their objects and the attachment still exist.
    Disconnect();
    FDefaultTransaction.reset();
    FDefaultReadTransaction.reset();
}

namespace {

TIB_Transaction& MakeDefault(std::unique_ptr<TIB_Transaction>& Transaction, TIB_Session& Session,
                             TIB_Connection* Connection, bool ReadOnly) {
    // Made on first use and then reused, so the settings below are applied once and later changes
    // by a caller persist.
    if (!Transaction) {
        Transaction = std::make_unique<TIB_Transaction>(Session);
        // A read-committed select of Firebird 3 can miss a committed row that others update
        // meanwhile; a snapshot, begun for each statement, sees every row committed before it.
        Transaction->Isolation = ReadOnly ? tiConcurrency : tiCommitted;
        Transaction->ReadOnly = ReadOnly;
        Transaction->SetConnection(Connection);
    }
    return *Transaction;
}

} // namespace

TIB_Transaction& TIB_Connection::DefaultTransaction() {
    return MakeDefault(FDefaultTransaction, FSession, this, false);
}

TIB_Transaction& TIB_Connection::DefaultReadTransaction() {
    return MakeDefault(FDefaultReadTransaction, FSession, this, true);
}

void TIB_Connection::Connect() {
    if (Connected())
        return;
    if (Protocol == cpLocal)
        IBTakeRequestPlace();
    FHandle = IBAttachmentPool().Acquire({DatabaseName, UserName, Password, CharSet});
    // Cleared only once a new attachment is there. Left set, it would make the next disconnect
    // report a working attachment as lost, and the pool would drop the others of that database
    // with it.
    FLinkLost = false;
}

void TIB_Connection::Check(const ISC_STATUS* Status) {
    if (!IBLinkLost(Status)) {
        IBCheck(Status);
        return;
    }
    // Keeps the reason of the first failure; later calls on the same dead link, such as those made
    // while releasing, would otherwise replace it.
    if (!FLinkLost)
        FLostReason = IBErrorText(ISCErrorFromStatus(Status));
    FLinkLost = true;
    IBRaiseLinkLost(static_cast<std::int32_t>(Status[1]));
}

// Statements go before transactions, since their cursors live inside them. Unprepare stands
// outside the try block so that it runs even when Close raises.
void TIB_Connection::ReleaseComponents() {
    // A link that broke fails these calls; the handles are released all the same. Without a link
    // they just let go of their handles.
    for (TIB_Statement* S : FSession.Statements())
        if (S->Connection() == this) {
            try {
                S->Close();
            } catch (const std::exception&) {
            }
            S->Unprepare();
        }
    for (TIB_Transaction* T : FSession.Transactions())
        if (T->Connection() == this && T->InTransaction()) {
            try {
                T->Rollback();
            } catch (const std::exception&) {
            }
        }
}

void TIB_Connection::Disconnect() {
    if (!Connected())
        return;
    ReleaseComponents();
    // A sound attachment is really detached here, not pooled; a lost one goes to the pool all the
    // same, so that it can drop the others of that database.
    if (FLinkLost)
        IBAttachmentPool().GiveLost(DatabaseName, FHandle, FLostReason);
    else
        IBDetach(FHandle);
    FHandle = 0;
}

void TIB_Connection::DisconnectToPool() {
    if (!Connected())
        return;
    // Nothing of this connection may remain on the handle once Give has it, as another thread can
    // acquire it at once.
    ReleaseComponents();
    if (IBMonitoring(mgConnection))
        IBMonitorOut("[Connection] Disconnect to pool: " + DatabaseName);
    // The key is built from the current fields, so name, user, password and character set must not
    // change between Connect and this call, or the handle is filed under a key it was not made
    // with.
    if (FLinkLost)
        IBAttachmentPool().GiveLost(DatabaseName, FHandle, FLostReason);
    else
        IBAttachmentPool().Give({DatabaseName, UserName, Password, CharSet}, FHandle);
    FHandle = 0;
}

} // namespace ombrel
