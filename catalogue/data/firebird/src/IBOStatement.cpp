/*
 * Runs SQL on a Firebird attachment through the client's dynamic SQL calls, for commands that
 * finish at once and for cursors that store their rows or read them in place. A statement comes
 * from the cache or is prepared on the server; Layout then turns its descriptors into columns and
 * parameters over one staging row, which execution and fetching fill. Cursors that store rows pack
 * them into blocks borrowed from the session and unpack the current one on each move. Without a
 * transaction of its own, a statement uses the connection's default ones and ends them after its
 * work, sparing other open cursors. The parameter plan has to be set after the SQL, because SetSQL
 * clears it.
 */
#include "IBOStatement.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include <ombrel/runtime/StatementWatch.h>

#include "IBOBytes.h"
#include "IBOConnection.h"
#include "IBOError.h"
#include "IBOMonitor.h"
#include "IBOSession.h"
#include "IBOStatementCache.h"
#include "IBOTransaction.h"

namespace ombrel {

namespace {

// Rounds up to a multiple of 8: 12 gives 16, 16 stays 16.
std::size_t Align8(std::size_t N) { return (N + 7) & ~std::size_t{7}; }

void ReportStatement(std::uint32_t Group, const std::string& What, const std::string& SQL) {
    if (IBMonitoring(mgStatement, Group))
        IBMonitorOut("[Statement] " + What + ": " + SQL);
}

// Reports the time a statement call took when statement times are monitored.
class TProfile {
public:
    TProfile(const char* What, const std::string& SQL) : FWhat(What), FSQL(SQL), FStart(Clock::now()) {}
    // Runs on leaving the scope, so a call that raises is timed too. The fraction is cut to
    // tenths: 12345 microseconds print as 12.3 ms. FSQL is a reference and has to outlive this
    // object.
    ~TProfile() {
        if (!IBMonitoring(mgProfile))
            return;
        const auto Us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - FStart).count();
        IBMonitorOut("[Profile] " + std::string(FWhat) + " " + std::to_string(Us / 1000) + "." +
                     std::to_string(Us % 1000 / 100) + " ms: " + FSQL);
    }

private:
    using Clock = std::chrono::steady_clock;
    const char* FWhat;
    const std::string& FSQL;
    Clock::time_point FStart;
};

// Asks the engine to stop what runs on the attachment (from the statement watch's thread).
void CancelOperation(isc_db_handle Attachment) {
    // Attachment is this function's own copy of the handle, so the watch's thread touches no field
    // of the statement. The status is not read, as nobody waits for it here.
    ISC_STATUS_ARRAY Status;
    fb_cancel_operation(Status, &Attachment, fb_cancel_raise);
}

// Takes a cancel that reached the attachment after its call had ended: the engine would fail the
// attachment's next call with it.
void ClearLateCancel(isc_db_handle Attachment) {
    ISC_STATUS_ARRAY Status;
    const char Items[] = {isc_info_end};
    char Result[8];
    isc_database_info(Status, &Attachment, sizeof Items, Items, sizeof Result, Result);
}

} // namespace

TIB_Statement::TIB_Statement(TIB_Session& Session) : FSession(Session) { FSession.Register(this); }

// Unprepare comes first, while the session still lists the statement. It does not close a cursor;
// ~TIB_Cursor has done that by now.
TIB_Statement::~TIB_Statement() {
    Unprepare();
    FSession.Unregister(this);
}

void TIB_Statement::SetConnection(TIB_Connection* Connection) {
    if (Connection == FConnection)
        return;
    // Both steps work on the old connection, so FConnection changes after them: the handle belongs
    // to that attachment and is kept in the cache under it.
    Close();
    Unprepare();
    FConnection = Connection;
}

void TIB_Statement::SetTransaction(TIB_Transaction* Transaction) {
    if (Transaction == FTransaction)
        return;
    // Close lowers OpenCursors of the active transaction, so the old one has to be still in place.
    // The prepared handle is kept, since it is not tied to a transaction.
    Close();
    FTransaction = Transaction;
}

void TIB_Statement::SetSQL(std::string SQL) {
    Close();
    // FSQL is the key under which the handle goes to the cache, so the old text has to stay until
    // this is done.
    Unprepare();
    FSQL = std::move(SQL);
    FHasPlan = false;
    FParamNames.clear();
    FPlaceholderParams.clear();
}

// PlaceholderParams has one entry for each "?" in order, an index into Names. For "a = :X or b =
// :Y or c = :X" the names are {X, Y} and the entries {0, 1, 0}, so one value serves two
// placeholders.
void TIB_Statement::SetParamPlan(std::vector<std::string> Names, std::vector<int> PlaceholderParams) {
    Close();
    Unprepare();
    FParamNames = std::move(Names);
    FPlaceholderParams = std::move(PlaceholderParams);
    FHasPlan = true;
}

TIB_Transaction& TIB_Statement::ActiveTransaction() const {
    if (FConnection == nullptr || !FConnection->Connected())
        IBRaise("Statement has no connected database");
    if (FTransaction != nullptr) {
        if (FTransaction->Connection() == nullptr)
            FTransaction->SetConnection(FConnection);
        return *FTransaction;
    }
    return AutoTransaction();
}

// The answer changes with the statement's state: an update is prepared under the read transaction
// and runs under the other. Whoever must end a transaction it started therefore keeps the
// reference instead of asking again. A select for update counts as writing.
TIB_Transaction& TIB_Statement::AutoTransaction() const {
    // Preparing and plain selects write nothing: their commit need not touch the database.
    if (!Prepared() || FStmtType == isc_info_sql_stmt_select)
        return FConnection->DefaultReadTransaction();
    return FConnection->DefaultTransaction();
}

isc_db_handle* TIB_Statement::DBHandle() { return FConnection->Handle(); }
isc_tr_handle* TIB_Statement::TRHandle() { return ActiveTransaction().Handle(); }

// The descriptor lives in Buffer, so a second call for the same buffer frees the first one and
// pointers into it die.
XSQLDA* TIB_Statement::NewSqlda(std::unique_ptr<char[]>& Buffer, int Count) {
    const std::size_t Size = XSQLDA_LENGTH(Count);
    Buffer = std::make_unique<char[]>(Size);
    std::memset(Buffer.get(), 0, Size);
    auto* Da = reinterpret_cast<XSQLDA*>(Buffer.get());
    Da->version = SQLDA_VERSION1;
    Da->sqln = static_cast<ISC_SHORT>(Count);
    return Da;
}

bool TIB_Statement::ReturnsRows() const {
    return FStmtType == isc_info_sql_stmt_select || FStmtType == isc_info_sql_stmt_select_for_upd ||
           (FStmtType == isc_info_sql_stmt_exec_procedure && !FFields.empty());
}

void TIB_Statement::Prepare() {
    if (Prepared())
        return;
    // Asked for before the cache because it raises when there is no connected database, whose
    // handle the cache lookup needs.
    TIB_Transaction& Tr = ActiveTransaction();
    if (FConnection->LinkLost())
        IBRaiseLinkLost();
    // Take hands over ownership: the handle is no longer in the cache, so a Layout that raises has
    // to free it. FReused lets ExecuteStatement prepare again if the server has dropped the
    // statement.
    if (std::unique_ptr<TIB_PreparedStatement> Kept = IBStatementCache().Take(*DBHandle(), FSQL)) {
        FStmt = Kept->Handle;
        FStmtType = Kept->StmtType;
        FOut = std::move(Kept->Out);
        FIn = std::move(Kept->In);
        FGeneration = Kept->Generation;
        FReused = true;
        try {
            Layout();
        } catch (...) {
            DropPrepared();
            throw;
        }
        return;
    }
    PrepareOnServer(Tr, false);
}

void TIB_Statement::PrepareOnServer(TIB_Transaction& Tr, bool Again) {
    FReused = false;
    // Read first: a schema change that starts while this prepares makes the statement stale.
    FGeneration = IBStatementCache().Generation();
    // Remembers whether the transaction is this call's to end; one already running may hold other
    // work.
    const bool Started = !Tr.InTransaction();
    Tr.StartTransaction();
    ISC_STATUS_ARRAY Status;
    ReportStatement(sgAllocate, "Allocate", FSQL);
    isc_dsql_allocate_statement(Status, DBHandle(), &FStmt);
    FConnection->Check(Status);
    try {
        ReportStatement(sgPrepare, "Prepare", FSQL);
        XSQLDA* Out = NewSqlda(FOut, 8);
        {
            TProfile P("Prepare", FSQL);
            isc_dsql_prepare(Status, Tr.Handle(), &FStmt, 0, FSQL.c_str(), SQL_DIALECT_V6, Out);
        }
        FConnection->Check(Status);
        ReportStatement(sgDescribe, "Describe", FSQL);
        // The first descriptor has room for 8 columns. With 12, sqld is 12 and sqln 8, so a
        // descriptor of the exact size is made and filled by a second describe. The parameters
        // below go the same way.
        if (Out->sqld > Out->sqln) {
            Out = NewSqlda(FOut, Out->sqld);
            isc_dsql_describe(Status, &FStmt, SQLDA_VERSION1, Out);
            FConnection->Check(Status);
        }
        XSQLDA* In = NewSqlda(FIn, 8);
        isc_dsql_describe_bind(Status, &FStmt, SQLDA_VERSION1, In);
        FConnection->Check(Status);
        if (In->sqld > In->sqln) {
            In = NewSqlda(FIn, In->sqld);
            isc_dsql_describe_bind(Status, &FStmt, SQLDA_VERSION1, In);
            FConnection->Check(Status);
        }
        ReportStatement(sgStatementInfo, "Statement info", FSQL);
        const char Items[] = {isc_info_sql_stmt_type};
        char Info[16];
        isc_dsql_sql_info(Status, &FStmt, sizeof Items, Items, sizeof Info, Info);
        FConnection->Check(Status);
        // The answer is an item byte, a two-byte length and the value, which therefore starts at
        // Info + 3. An answer that starts with another item gives type 0.
        FStmtType = Info[0] == isc_info_sql_stmt_type
                        ? static_cast<int>(isc_vax_integer(Info + 3, static_cast<short>(isc_vax_integer(Info + 1, 2))))
                        : 0;
        Layout();
    } catch (...) {
        // Columns of a statement prepared again may be held by their users: they stay.
        FreeServerStatement();
        if (!Again) {
            FFields.clear();
            FParams.clear();
        }
        EndAutoTransaction(false);
        throw;
    }
    // A transaction started only to prepare ends here.
    if (Started && FTransaction == nullptr && Tr.OpenCursors == 0)
        Tr.Commit();
}

void TIB_Statement::Layout() {
    XSQLDA* Out = reinterpret_cast<XSQLDA*>(FOut.get());
    XSQLDA* In = reinterpret_cast<XSQLDA*>(FIn.get());
    // Row layout: each value 8-byte aligned, then one null indicator per column.
    FSlots.clear();
    // An integer of 4 bytes and a varying text of sqllen 10 give slots at 0 and 8, the second 12
    // bytes long with its two-byte length. The null indicators start at 24 and the row takes 32
    // bytes.
    std::size_t At = 0;
    for (int I = 0; I < Out->sqld; ++I) {
        XSQLVAR& V = Out->sqlvar[I];
        const bool Varying = (V.sqltype & ~1) == SQL_VARYING;
        const std::size_t Len = static_cast<std::size_t>(V.sqllen) + (Varying ? 2 : 0);
        FSlots.push_back({At, Len, Varying});
        At += Align8(Len);
    }
    const std::size_t NullBase = At;
    FNullBase = NullBase;
    FRowSize = Align8(At + sizeof(short) * static_cast<std::size_t>(Out->sqld));
    FStaging.assign(FRowSize, 0);
    // Without a plan each placeholder becomes an unnamed parameter of its own.
    if (!FHasPlan) {
        FParamNames.assign(static_cast<std::size_t>(In->sqld), std::string());
        FPlaceholderParams.clear();
        for (int I = 0; I < In->sqld; ++I)
            FPlaceholderParams.push_back(I);
    }
    if (static_cast<int>(FPlaceholderParams.size()) != In->sqld)
        IBRaise("Statement has " + std::to_string(In->sqld) + " placeholders, " +
                std::to_string(FPlaceholderParams.size()) + " expected");
    // A statement prepared again keeps its column objects (their users hold them) and the
    // parameters' values.
    const bool Keep = !FFields.empty() || !FParams.empty();
    if (Keep && (FFields.size() != static_cast<std::size_t>(Out->sqld) || FParams.size() != FParamNames.size()))
        IBRaise("Statement columns changed when it was prepared again");
    for (int I = 0; I < Out->sqld; ++I) {
        XSQLVAR& V = Out->sqlvar[I];
        if (!Keep)
            FFields.push_back(std::make_unique<TIB_Column>(*this, I, false));
        // Describe has to see the server's type before the next line adds the null bit. With that
        // bit set the client reports nulls through sqlind for any column, and the pointers lead
        // each fetch into the staging row.
        FFields[static_cast<std::size_t>(I)]->Describe(V, FSlots[I].Offset, NullBase + sizeof(short) * I);
        V.sqltype = static_cast<short>(V.sqltype | 1);
        V.sqldata = FStaging.data() + FSlots[I].Offset;
        V.sqlind = reinterpret_cast<short*>(FStaging.data() + NullBase + sizeof(short) * I);
    }
    for (std::size_t P = 0; P < FParamNames.size(); ++P) {
        if (!Keep)
            FParams.push_back(std::make_unique<TIB_Column>(*this, static_cast<int>(P), true));
        TIB_Column& Param = *FParams[P];
        // The first placeholder that uses the parameter describes it. A name no placeholder uses
        // keeps its column without a description.
        for (std::size_t I = 0; I < FPlaceholderParams.size(); ++I)
            if (FPlaceholderParams[I] == static_cast<int>(P)) {
                Param.Describe(In->sqlvar[I], 0, 0);
                break;
            }
        Param.FieldName = FParamNames[P];
    }
}

void TIB_Statement::RestoreInputTypes() {
    auto* In = reinterpret_cast<XSQLDA*>(FIn.get());
    for (int I = 0; I < In->sqld; ++I) {
        XSQLVAR& V = In->sqlvar[I];
        const TIB_Column& P = *FParams[static_cast<std::size_t>(FPlaceholderParams[I])];
        V.sqltype = static_cast<short>(P.DescribedSQLType());
        V.sqlscale = static_cast<short>(P.SQLScale());
        V.sqlsubtype = static_cast<short>(P.SQLSubType());
        V.sqllen = static_cast<short>(P.SQLLen());
    }
}

// Lets go of the handle but keeps columns and parameters, so that the statement can be prepared
// again under the objects its users hold.
void TIB_Statement::FreeServerStatement() {
    ForgetOrFree(FStmt);
    FStmtType = 0;
    FCurrentRow = nullptr;
    FReused = false;
}

// Forgets the handle without freeing it: the caller has freed it, handed it on or lost the link to
// it. Column and parameter objects are destroyed here.
void TIB_Statement::ClearPrepared() {
    FStmt = 0;
    FStmtType = 0;
    FOut.reset();
    FIn.reset();
    FFields.clear();
    FParams.clear();
    FCurrentRow = nullptr;
    FReused = false;
}

void TIB_Statement::DropPrepared() {
    ForgetOrFree(FStmt);
    ClearPrepared();
}

// Over a lost link no call can reach the server, so the handle is only set to zero.
void TIB_Statement::ForgetOrFree(isc_stmt_handle& Handle) {
    if (FConnection != nullptr && FConnection->LinkLost())
        Handle = 0;
    else
        IBFreeStatement(Handle);
}

// Hands the prepared statement to the cache when its attachment still works; otherwise it is
// dropped. Column objects end in each case, so their users must let go of them before.
void TIB_Statement::Unprepare() {
    if (!Prepared())
        return;
    if (FConnection != nullptr && FConnection->LinkLost()) {
        ClearPrepared();
        return;
    }
    if (FConnection == nullptr || !FConnection->Connected()) {
        DropPrepared();
        return;
    }
    // The next user describes its columns from the types as the server described them.
    RestoreInputTypes();
    // Layout set the null bit in the output types. It has to go while the columns, which remember
    // the described types, still exist: a described 496 had become 497.
    auto* Out = reinterpret_cast<XSQLDA*>(FOut.get());
    for (std::size_t I = 0; I < FFields.size(); ++I)
        Out->sqlvar[I].sqltype = static_cast<short>(FFields[I]->DescribedSQLType());
    auto Kept = std::make_unique<TIB_PreparedStatement>();
    Kept->Handle = FStmt;
    Kept->StmtType = FStmtType;
    // The kept descriptors still point into this statement's staging row; Layout points them at
    // the next user's row before a fetch can write there.
    Kept->Out = std::move(FOut);
    Kept->In = std::move(FIn);
    Kept->Generation = FGeneration;
    ClearPrepared();
    IBStatementCache().Give(*FConnection->Handle(), FSQL, std::move(Kept));
}

// Ends the default transaction after a statement's work. One set by the caller is left alone.
void TIB_Statement::EndAutoTransaction(bool Success) {
    if (FTransaction != nullptr || FConnection == nullptr || !FConnection->Connected())
        return;
    TIB_Transaction& Tr = AutoTransaction();
    if (!Tr.InTransaction())
        return;
    // Without a link nothing can be committed: the transaction just lets go of its handle.
    if (FConnection->LinkLost())
        Success = false;
    // A plain commit or rollback would close the cursors other statements have open in the same
    // transaction, so the retaining form is used while there are some.
    if (Tr.OpenCursors > 0)
        Success ? Tr.CommitRetaining() : Tr.RollbackRetaining();
    else
        Success ? Tr.Commit() : Tr.Rollback();
}

namespace {

// Errors of a kept statement that no longer stands for its text on the server: its handle is
// gone. (A statement whose attachment lost its link cannot be prepared on it again.)
bool StaleStatementError(std::int32_t Code) { return Code == isc_bad_stmt_handle || Code == isc_unprepared_stmt; }

} // namespace

template <class TCall>
ISC_STATUS TIB_Statement::Watched(TCall Call) {
    const isc_db_handle Attachment = *DBHandle();
    // The watch gets the start of the execution, not of this call, so the fetches of a cursor
    // count from the same moment as its execute.
    TStatementWatch Watch([Attachment] { CancelOperation(Attachment); }, FStarted);
    const ISC_STATUS Result = Call();
    const TStatementCancel Cancelled = Watch.Finish();
    if (Cancelled == TStatementCancel::scNone)
        return Result;
    ClearLateCancel(Attachment);
    // A cancel that came too late to stop the call does not spoil it: a result of 0, or 100 for
    // the end of the rows, stands. Only a call that failed is reported as cancelled.
    if (Result != 0 && Result != 100)
        Watch.Raise(Cancelled);
    return Result;
}

// Only local connections pass the gate, and not with a transaction that has LockWait set. A pass
// already held is kept, and callers give it back with LeaveGate, also when the statement raises.
void TIB_Statement::EnterGate() {
    if (FPass.Held() || FConnection == nullptr || FConnection->Protocol != cpLocal || ActiveTransaction().LockWait)
        return;
    FPass = IBEngineGate().Enter();
}

void TIB_Statement::ExecuteStatement() {
    if (FConnection != nullptr && FConnection->LinkLost())
        IBRaiseLinkLost();
    EnterGate();
    // Taken after the gate, so time spent waiting there is not counted as running time.
    FStarted = std::chrono::steady_clock::now();
    Prepare();
    try {
        RunPrepared();
    } catch (const EIB_ISCError& E) {
        // A kept statement is prepared again once; a second failure is the caller's.
        if (!FReused || !StaleStatementError(E.ErrorCode()))
            throw;
        // The columns and the parameters' values survive this, so RunPrepared can bind the same
        // values again. It runs outside the try, which keeps the retry to one.
        FreeServerStatement();
        PrepareOnServer(ActiveTransaction(), true);
        RunPrepared();
    }
}

void TIB_Statement::RunPrepared() {
    TIB_Transaction& Tr = ActiveTransaction();
    Tr.StartTransaction();
    if (FStmtType == isc_info_sql_stmt_ddl)
        Tr.NoteSchemaChange();
    XSQLDA* In = reinterpret_cast<XSQLDA*>(FIn.get());
    // Goes by placeholder, not by parameter: one used twice is bound twice.
    for (int I = 0; I < In->sqld; ++I) {
        XSQLVAR& V = In->sqlvar[I];
        FParams[static_cast<std::size_t>(FPlaceholderParams[I])]->Bind(V, V.sqltype);
    }
    ReportStatement(sgExecute, "Execute", FSQL);
    ISC_STATUS_ARRAY Status;
    {
        TProfile P("Execute", FSQL);
        // Described types come back for the next binding, also when the call raises.
        struct TRestore {
            TIB_Statement* Statement;
            ~TRestore() { Statement->RestoreInputTypes(); }
        } Restore{this};
        Watched([&] {
            // A procedure with output columns returns its single row with the call itself,
            // straight into the staging row; there is nothing to fetch afterwards.
            if (FStmtType == isc_info_sql_stmt_exec_procedure && !FFields.empty())
                return isc_dsql_execute2(Status, Tr.Handle(), &FStmt, SQLDA_VERSION1, In,
                                         reinterpret_cast<XSQLDA*>(FOut.get()));
            return isc_dsql_execute(Status, Tr.Handle(), &FStmt, SQLDA_VERSION1, In);
        });
    }
    FConnection->Check(Status);
    CountRowsAffected();
}

void TIB_Statement::CountRowsAffected() {
    FRowsAffected = 0;
    // A select changes no row: no engine call to count none.
    if (FStmtType == isc_info_sql_stmt_select || FStmtType == isc_info_sql_stmt_select_for_upd)
        return;
    const char Items[] = {isc_info_sql_records};
    char Info[64];
    ISC_STATUS_ARRAY Status;
    // A failed or unexpected answer leaves the count at 0 and does not raise, because the
    // statement itself has already succeeded.
    if (isc_dsql_sql_info(Status, &FStmt, sizeof Items, Items, sizeof Info, Info) != 0 ||
        Info[0] != isc_info_sql_records)
        return;
    // The counts are nested behind the outer item byte and length, each as item, two-byte length
    // and number. Selected rows are skipped: an update that read 9 rows and changed 5 gives 5.
    for (const char* P = Info + 3; *P != isc_info_end && P < Info + sizeof Info - 3;) {
        const char Item = *P++;
        const auto Len = static_cast<short>(isc_vax_integer(P, 2));
        P += 2;
        const long Count = isc_vax_integer(P, Len);
        P += Len;
        if (Item == isc_info_req_update_count || Item == isc_info_req_delete_count || Item == isc_info_req_insert_count)
            FRowsAffected += Count;
    }
}

bool TIB_Statement::Fetch() {
    if (FConnection->LinkLost())
        IBRaiseLinkLost();
    if (IBMonitoring(mgRow))
        IBMonitorOut("[Row] Fetch: " + FSQL);
    ISC_STATUS_ARRAY Status;
    const ISC_STATUS Rc =
        Watched([&] { return isc_dsql_fetch(Status, &FStmt, SQLDA_VERSION1, reinterpret_cast<XSQLDA*>(FOut.get())); });
    // 100 is the client's code for no more rows, not an error.
    if (Rc == 100)
        return false;
    FConnection->Check(Status);
    return true;
}

void TIB_DSQL::Execute() {
    try {
        ExecuteStatement();
        FCurrentRow = FStmtType == isc_info_sql_stmt_exec_procedure && !FFields.empty() ? FStaging.data() : nullptr;
        // A command has no way to read a select's rows, so the server's cursor is closed at once.
        // The statement stays prepared.
        if (FStmtType == isc_info_sql_stmt_select || FStmtType == isc_info_sql_stmt_select_for_upd) {
            ISC_STATUS_ARRAY Status;
            isc_dsql_free_statement(Status, &FStmt, DSQL_close);
        }
    } catch (...) {
        FCurrentRow = nullptr;
        LeaveGate();
        EndAutoTransaction(false);
        throw;
    }
    LeaveGate();
    // Outside the try: a commit that raises goes to the caller without a rollback from here.
    EndAutoTransaction(true);
}

TIB_Cursor::~TIB_Cursor() {
    try {
        Close();
    } catch (const std::exception&) {
        // A commit that fails while the cursor goes away has nobody to tell.
    }
}

// Makes a stored row current by unpacking it into FUnpacked, the one buffer all stored rows share,
// so the values of the previous row are overwritten. Row has to be below FRows; a negative one
// means no current row.
void TIB_Cursor::Goto(int Row) {
    FCurrent = Row;
    if (Row < 0) {
        FCurrentRow = nullptr;
        return;
    }
    // Packed: the null indicators, then the values of the columns not null, a varying text
    // only as long as its value.
    const char* From = FRowStarts[static_cast<std::size_t>(Row)];
    char* To = FUnpacked.data();
    const std::size_t Nulls = sizeof(short) * FSlots.size();
    std::memcpy(To + FNullBase, From, Nulls);
    From += Nulls;
    for (std::size_t I = 0; I < FSlots.size(); ++I) {
        // The bytes of a null column are not touched and may still be those of an earlier row:
        // only the indicator tells.
        if (LoadBytes<short>(To + FNullBase + sizeof(short) * I) != 0)
            continue;
        const TColumnSlot& Slot = FSlots[I];
        const std::size_t Size = Slot.Varying ? 2 + LoadBytes<unsigned short>(From) : Slot.Len;
        std::memcpy(To + Slot.Offset, From, Size);
        From += Size;
    }
    FCurrentRow = To;
}

// Returns memory that stays in place until DropRows, since FRowStarts points into it. A row larger
// than a block gets memory of its own.
char* TIB_Cursor::Reserve(std::size_t Size) {
    if (Size > TIB_Session::RowBlockBytes) {
        FWideRows.push_back(std::make_unique_for_overwrite<char[]>(Size));
        return FWideRows.back().get();
    }
    // Rows do not span blocks: with 32000 bytes used, a row of 1000 would pass 32768 and starts a
    // new block.
    if (FBlocks.empty() || FBlockUsed + Size > TIB_Session::RowBlockBytes) {
        FBlocks.push_back(FSession.TakeRowBlock());
        FBlockUsed = 0;
    }
    char* At = FBlocks.back().get() + FBlockUsed;
    FBlockUsed += Size;
    return At;
}

// For a slot of 12 bytes, a varying text of 3 takes 5 bytes, and a length of 15 is cut to the
// slot's 10, giving 12. A null takes none.
std::size_t TIB_Cursor::PackedSize(const char* Row, std::size_t Column) const {
    const TColumnSlot& Slot = FSlots[Column];
    if (LoadBytes<short>(Row + FNullBase + sizeof(short) * Column) != 0)
        return 0;
    // A length beyond the declared width would be the server's fault: it is kept to the width.
    if (Slot.Varying)
        return 2 + std::min<std::size_t>(LoadBytes<unsigned short>(Row + Slot.Offset), Slot.Len - 2);
    return Slot.Len;
}

void TIB_Cursor::StoreRow() {
    const char* Row = FStaging.data();
    const std::size_t Nulls = sizeof(short) * FSlots.size();
    std::size_t Size = Nulls;
    for (std::size_t I = 0; I < FSlots.size(); ++I)
        Size += PackedSize(Row, I);
    // The integer and the text "abc" from a 32-byte row take 4 bytes of indicators, 4 and 5: 13 in
    // all.
    char* To = Reserve(Size);
    FStoredBytes += Size;
    FRowStarts.push_back(To);
    std::memcpy(To, Row + FNullBase, Nulls);
    To += Nulls;
    for (std::size_t I = 0; I < FSlots.size(); ++I) {
        const std::size_t Value = PackedSize(Row, I);
        if (Value == 0)
            continue;
        std::memcpy(To, Row + FSlots[I].Offset, Value);
        // The copied length may be larger than what was stored. Goto reads it to find the next
        // column, so it has to match.
        if (FSlots[I].Varying)
            StoreBytes<unsigned short>(To, static_cast<unsigned short>(Value - 2));
        To += Value;
    }
    ++FRows;
}

void TIB_Cursor::CheckBackward(bool MovesBack) const {
    if (FForward && MovesBack)
        IBRaise("A cursor read forward only cannot go back");
}

void TIB_Cursor::DropRows() {
    for (std::unique_ptr<char[]>& Block : FBlocks)
        FSession.GiveRowBlock(std::move(Block));
    FBlocks.clear();
    FWideRows.clear();
    FRowStarts.clear();
    // FPassed counts rows read and let go, which is how First knows that a forward cursor has left
    // its start.
    FPassed += FRows;
    FRows = 0;
    FStoredBytes = 0;
    Goto(-1);
}

void TIB_Cursor::ClearRows() {
    DropRows();
    FPassed = 0;
}

// The limit is tested before each fetch, so the last row may pass it. True when at least one row
// came, even if the end was reached.
bool TIB_Cursor::ReadAhead() {
    const std::size_t Start = FStoredBytes;
    bool Read = false;
    while (FStoredBytes - Start < ReadAheadBytes && FetchNext())
        Read = true;
    return Read;
}

bool TIB_Cursor::ReadMore() { return FReadAhead ? ReadAhead() : FetchNext(); }

bool TIB_Cursor::FetchNext() {
    if (FAllFetched || !FCursorOpen)
        return false;
    if (!Fetch()) {
        FAllFetched = true;
        // Nothing more is fetched from the engine, so the pass need not wait for Close.
        LeaveGate();
        if (FForward && !FReadAhead) {
            FPassed += FRows;
            FRows = 0;
            Goto(-1);
        }
        return false;
    }
    if (!FForward || FReadAhead) {
        StoreRow();
        return true;
    }
    // The fetched row is the current one; a varying text longer than its column (the server's
    // fault) is read only as long as the column, as a stored row keeps it.
    for (std::size_t I = 0; I < FSlots.size(); ++I) {
        const TColumnSlot& Slot = FSlots[I];
        char* Value = FStaging.data() + Slot.Offset;
        if (Slot.Varying && LoadBytes<unsigned short>(Value) > Slot.Len - 2)
            StoreBytes<unsigned short>(Value, static_cast<unsigned short>(Slot.Len - 2));
    }
    // Reading in place holds one row: on the third, FPassed is 2 and FRows 1. FCurrentRow is the
    // staging row itself, which the next fetch overwrites.
    FPassed += FRows;
    FRows = 1;
    FCurrent = 0;
    FCurrentRow = FStaging.data();
    return true;
}

void TIB_Cursor::Open() {
    if (FActive)
        return;
    ClearRows();
    FAllFetched = false;
    try {
        ExecuteStatement();
        // Sized only now, because Layout sets the row size while the statement is prepared. Being
        // apart from the staging row, it lets later fetches leave the current row intact.
        FUnpacked.assign(FRowSize, 0);
        if (FStmtType == isc_info_sql_stmt_select || FStmtType == isc_info_sql_stmt_select_for_upd) {
            FCursorOpen = true;
            FForward = Unidirectional;
            // Counted at once, so that another statement ending the same transaction keeps this
            // cursor alive.
            ++ActiveTransaction().OpenCursors;
            ReportStatement(sgServerCursor, "Open cursor", FSQL);
        } else {
            // The procedure's row already lies in the staging row; stored, it is the whole result.
            if (FStmtType == isc_info_sql_stmt_exec_procedure && !FFields.empty())
                StoreRow();
            FAllFetched = true;
        }
        FActive = true;
        FReadAhead = FCursorOpen && FPass.Held() && ActiveTransaction().ReadOnly;
        ReadMore();
    } catch (...) {
        FForward = false;
        FReadAhead = false;
        FActive = false;
        if (FCursorOpen) {
            // The cursor is taken out of the count before EndAutoTransaction, which would
            // otherwise choose the retaining rollback for a cursor that is going away.
            FCursorOpen = false;
            --ActiveTransaction().OpenCursors;
            CloseServerCursor();
        }
        LeaveGate();
        EndAutoTransaction(false);
        throw;
    }
    // A cursor reading in place has its current row already and no stored row to unpack.
    if (FRows > 0 && (!FForward || FReadAhead))
        Goto(0);
    FBof = true;
    FEof = FRows == 0;
    // The result is in memory and no server cursor depends on the transaction, so it can end
    // before Close.
    if (!FCursorOpen) {
        LeaveGate();
        EndAutoTransaction(true);
    }
}

void TIB_Cursor::Close() {
    if (!FActive)
        return;
    FActive = false;
    ClearRows();
    FForward = false;
    FReadAhead = false;
    FBof = FEof = true;
    LeaveGate();
    if (!FCursorOpen)
        return;
    FCursorOpen = false;
    TIB_Transaction& Tr = ActiveTransaction();
    // Lowered first, so that the last cursor to close ends the transaction with a plain commit.
    --Tr.OpenCursors;
    CloseServerCursor();
    EndAutoTransaction(true);
}

void TIB_Cursor::CloseServerCursor() {
    if (FConnection->LinkLost())
        return;
    ISC_STATUS_ARRAY Ignored;
    // DSQL_close ends the cursor but leaves the statement prepared for the next Open.
    isc_dsql_free_statement(Ignored, &FStmt, DSQL_close);
}

void TIB_Cursor::First() {
    if (!FActive)
        return;
    // A forward cursor may still call First while it stands on its first row.
    CheckBackward(FPassed > 0 || FCurrent > 0);
    if (FRows == 0)
        ReadMore();
    if (FRows > 0 && (!FForward || FReadAhead))
        Goto(0);
    FBof = true;
    FEof = FRows == 0;
}

void TIB_Cursor::Next() {
    if (!FActive || FEof)
        return;
    if (FForward && !FReadAhead) {
        if (FetchNext())
            FBof = false;
        else
            FEof = true;
        return;
    }
    if (FCurrent + 1 < FRows) {
        Goto(FCurrent + 1);
        FBof = false;
        return;
    }
    // A forward cursor keeps only one batch. DropRows sets FCurrent to -1, so the Goto below lands
    // on row 0 of the new batch; a cursor that keeps its rows goes on from its last one.
    if (FForward)
        DropRows();
    if (ReadMore()) {
        Goto(FCurrent + 1);
        FBof = false;
    } else {
        FEof = true;
    }
}

void TIB_Cursor::Prev() {
    CheckBackward(true);
    if (!FActive || FBof)
        return;
    if (FCurrent > 0) {
        Goto(FCurrent - 1);
        FEof = false;
    } else {
        // Stays on the first row and only notes the beginning.
        FBof = true;
    }
}

void TIB_Cursor::Last() {
    CheckBackward(true);
    if (!FActive)
        return;
    // Fetches row by row without Goto, so only the last row is unpacked.
    while (FetchNext()) {
    }
    if (FRows > 0)
        Goto(FRows - 1);
    FEof = true;
    FBof = FRows == 0;
}

int TIB_Cursor::MoveBy(int Count) {
    int Moved = 0;
    while (Count > 0 && FActive && !FEof) {
        const int Before = FCurrent;
        Next();
        if (FCurrent == Before)
            break;
        ++Moved;
        --Count;
    }
    // The result is a positive count in this direction too. A step back from row 0 sets FBof
    // without moving and is not counted: from row 1, a Count of -3 returns 1.
    while (Count < 0 && FActive && !FBof) {
        const int Before = FCurrent;
        Prev();
        if (FCurrent == Before)
            break;
        ++Moved;
        ++Count;
    }
    return Moved;
}

int TIB_Cursor::RecordCount() {
    CheckBackward(true);
    if (!FActive)
        return 0;
    // Stores the remaining rows without moving: the current row and position stay as they were.
    while (FetchNext()) {
    }
    return FRows;
}

} // namespace ombrel
