#pragma once
// DSQL statements on a connection: TIB_DSQL runs a statement, TIB_Cursor reads the rows of a
// select. Placeholders are "?"; ParamPlan maps each placeholder to a parameter, so one named
// parameter may stand at several places (default: one parameter per placeholder). Statements
// run in their transaction, or in the connection's own one, which is committed after each
// Execute and when a cursor closes and rolled back when the statement fails.
// The cursor fetches rows on demand into a buffer, so First, Prev, Last, MoveBy and
// RecordCount work on the server's forward-only cursor; opening fetches the first row. Rows are
// kept packed to the bytes their values use (a text column's declared width can be thousands of
// bytes) in blocks taken from the session and given back on closing; the current row is
// unpacked to the fetch layout for its columns.
// Prepared server statements are kept per attachment and text (IBOStatementCache.h): Unprepare
// hands one back, Prepare takes it again, so a text prepares once per attachment.
// On the embedded engine a statement holds a pass of the engine's gate (IBOEngineGate.h) from its
// execution until it has run, its rows are all fetched, or it closes.
// An execution or fetch of a web request is cancelled once it passes the request's time limit or
// its client has gone (StatementWatch.h).
// Registered with its session while it lives; one thread uses it at a time.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <ibase.h>

#include "IBOColumn.h"
#include "IBOEngineGate.h"

namespace ombrel {

class TIB_Connection;
class TIB_Session;
class TIB_Transaction;

class TIB_Statement {
public:
    explicit TIB_Statement(TIB_Session& Session);
    virtual ~TIB_Statement();
    TIB_Statement(const TIB_Statement&) = delete;
    TIB_Statement& operator=(const TIB_Statement&) = delete;

    TIB_Session& Session() const { return FSession; }
    TIB_Connection* Connection() const { return FConnection; }
    void SetConnection(TIB_Connection* Connection);
    // Null: the connection's own transaction.
    TIB_Transaction* Transaction() const { return FTransaction; }
    void SetTransaction(TIB_Transaction* Transaction);

    const std::string& SQL() const { return FSQL; }
    // Setting the text unprepares the statement.
    void SetSQL(std::string SQL);
    // Distinct parameter names and, per placeholder, the index of its parameter.
    void SetParamPlan(std::vector<std::string> Names, std::vector<int> PlaceholderParams);

    bool Prepared() const { return FStmt != 0; }
    // Takes a statement kept for this attachment and text, else prepares one on the server.
    void Prepare();
    // Hands the server statement back to the attachment's kept statements (also done before the
    // connection detaches).
    void Unprepare();
    virtual void Close() {}

    int FieldCount() const { return static_cast<int>(FFields.size()); }
    int ParamCount() const { return static_cast<int>(FParams.size()); }
    TIB_Column& Field(int Index) { return *FFields[Index]; }
    TIB_Column& Param(int Index) { return *FParams[Index]; }
    // Rows changed by the last execution.
    long RowsAffected() const { return FRowsAffected; }
    // True for a select (rows to fetch) and for a statement returning one row.
    bool ReturnsRows() const;

    // Handles of the attachment and of the transaction the statement runs in.
    isc_db_handle* DBHandle();
    isc_tr_handle* TRHandle();
    // Where the current row is, for its columns.
    const char* CurrentRow() const { return FCurrentRow; }

protected:
    // Runs the statement, starting a transaction when needed; one output row lands in the
    // staging buffer for a statement that returns one. A kept statement that no longer stands
    // on the server (its handle or its link gone) is prepared again once.
    void ExecuteStatement();
    // The automatic transaction's end after an execution or a cursor.
    void EndAutoTransaction(bool Success);
    TIB_Transaction& ActiveTransaction() const;
    // The connection's transaction for a statement that has none of its own.
    TIB_Transaction& AutoTransaction() const;
    bool Fetch();
    void CountRowsAffected();
    // Gives the statement's pass of the engine's gate back; done before its automatic transaction
    // ends, so a request never waits for the gate to end a transaction.
    void LeaveGate() { FPass.Leave(); }

    TIB_Session& FSession;
    TIB_Connection* FConnection = nullptr;
    TIB_Transaction* FTransaction = nullptr;
    std::string FSQL;
    std::vector<std::string> FParamNames;
    std::vector<int> FPlaceholderParams;
    bool FHasPlan = false;
    isc_stmt_handle FStmt = 0;
    int FStmtType = 0;
    std::unique_ptr<char[]> FOut, FIn;
    std::vector<std::unique_ptr<TIB_Column>> FFields, FParams;
    // Where each column's value lies in the fetch layout, and its width there.
    struct TColumnSlot {
        std::size_t Offset = 0, Len = 0;
        bool Varying = false;
    };
    std::vector<TColumnSlot> FSlots;
    // The fetch layout's null indicators: one short per column from NullBase.
    std::size_t FNullBase = 0;
    std::size_t FRowSize = 0;
    std::vector<char> FStaging;
    const char* FCurrentRow = nullptr;
    long FRowsAffected = 0;

    // The statement came from the kept ones, not from its own prepare.
    bool FReused = false;
    // The schema generation it was prepared under.
    std::uint64_t FGeneration = 0;
    // When the last execution began: a web request's time limit counts from there, through its
    // fetches.
    std::chrono::steady_clock::time_point FStarted;
    TIB_EngineGate::TPass FPass;

private:
    // Takes a pass of the engine's gate for an execution on the embedded engine, unless the
    // statement runs in a transaction that waits on row locks.
    void EnterGate();
    // Runs an engine call of the statement under the web request's statement watch; raises
    // EStatementCancelled when the watch stopped it.
    template <class TCall>
    ISC_STATUS Watched(TCall Call);
    XSQLDA* NewSqlda(std::unique_ptr<char[]>& Buffer, int Count);
    // Again: the statement was prepared before and its columns may be in use.
    void PrepareOnServer(TIB_Transaction& Tr, bool Again);
    // Columns, parameters and the row layout from the described descriptors.
    void Layout();
    // The input descriptor's types as described, after a binding changed them.
    void RestoreInputTypes();
    void RunPrepared();
    // Frees the server statement; the columns stay.
    void FreeServerStatement();
    // Frees a server statement, or only forgets it when the link is lost.
    void ForgetOrFree(isc_stmt_handle& Handle);
    // Frees the server statement instead of keeping it, and its columns.
    void DropPrepared();
    void ClearPrepared();
};

class TIB_DSQL : public TIB_Statement {
public:
    using TIB_Statement::TIB_Statement;
    // Prepares when needed, binds the parameters and runs the statement.
    void Execute();
};

// A select's rows, buffered so that the cursor moves both ways. Read forward only (Unidirectional,
// set before Open), a select keeps no rows: the current one is read where the client library
// fetched it; after the last row there is none, and First past the first row, Prev, Last and
// RecordCount raise.
//
// On the embedded engine, in a read-only transaction, a select reads its rows ahead while it holds
// its place at the engine's gate, ReadAheadBytes at a time (read forward only, it keeps those
// rows until the caller has passed them): the place goes back as soon as the last row is read,
// not after the caller has worked through them. Nothing the transaction does can change the rows
// in between, so they are those a row-by-row read gives.
class TIB_Cursor : public TIB_Statement {
public:
    using TIB_Statement::TIB_Statement;
    ~TIB_Cursor() override;

    static constexpr std::size_t ReadAheadBytes = 256 * 1024;

    bool Unidirectional = false;

    bool Active() const { return FActive; }
    void Open();
    void Close() override;

    void First();
    void Next();
    void Prev();
    void Last();
    // Moves by Count rows (back when negative) and gives the rows moved.
    int MoveBy(int Count);
    bool Bof() const { return FBof; }
    bool Eof() const { return FEof; }
    // Every row is fetched to count them; the current row stays.
    int RecordCount();
    // The current row from 1; 0 when there is none.
    int RecNo() const { return FRows == 0 ? 0 : FPassed + FCurrent + 1; }

private:
    // Raises for a move back when read forward only.
    void CheckBackward(bool MovesBack) const;
    // Closes the server's cursor, errors ignored; without a link there is none to close.
    void CloseServerCursor();
    bool FetchNext();
    // Reads rows until ReadAheadBytes more are kept or the rows end; false when none was left.
    bool ReadAhead();
    // The next rows as this cursor reads them: ahead, or the next one; false when none was left.
    bool ReadMore();
    void Goto(int Row);
    // Appends the staging row to the buffer, packed.
    void StoreRow();
    // Gives the kept rows up, counting them as passed.
    void DropRows();
    void ClearRows();
    // Room for Size bytes at the end of the buffer.
    char* Reserve(std::size_t Size);
    // The bytes a column of a row in the fetch layout takes packed: none when null.
    std::size_t PackedSize(const char* Row, std::size_t Column) const;

    // Blocks of the session's size, given back to it; a row wider than one gets its own.
    std::vector<std::unique_ptr<char[]>> FBlocks, FWideRows;
    std::size_t FBlockUsed = 0, FStoredBytes = 0;
    std::vector<const char*> FRowStarts;
    // The current row in the fetch layout.
    std::vector<char> FUnpacked;
    int FRows = 0;
    int FCurrent = -1;
    // Read forward only: the select's rows read before the current one.
    int FPassed = 0;
    bool FForward = false, FReadAhead = false;
    bool FActive = false, FCursorOpen = false, FAllFetched = false, FBof = true, FEof = true;
};

} // namespace ombrel
