// Reading a page of rows from an embedded Firebird database: through the connector's record
// set and through the client layer's buffered cursor, field by field, against the bare client library prepared once and fetched
// into its own buffers; and connect, page and disconnect per request with and without the
// kept attachment; and a small select by key repeated, as requests run it (a new record set each
// time), against the bare client library prepared once. The 200,000-row database is made once in
// <build>/bench-data.

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <ibase.h>

#include <ombrel/firebird/SystemConnectorsIBO.h>
#include <ombrel/server/_SystemDatabase.h>

#include "FirebirdBenchDatabase.h"
#include "IBOAttachmentPool.h"
#include "IBOConnection.h"
#include "IBOError.h"
#include "IBOSession.h"
#include "IBOStatement.h"

using namespace ombrel;

namespace {

// The connector's spelling: its parameter is named, so that ParamByName can find it. The statement
// must match the positional one below in all else, or the two small-select figures stop being
// comparable.
const char* const cSmallSQL = "select NAME, PRICE from ITEMS where ID = :ID";
const char* const cBareSmallSQL = "select NAME, PRICE from ITEMS where ID = ?";
// IDs start at 0, so skipping 100000 gives the rows with IDs 100000 to 100499. Passing over the
// skipped rows is part of the time of each run that uses this page.
const char* const cPageSQL = "select first 500 skip 100000 ID, NAME, PRICE, QTY, CREATED, NOTE from ITEMS order by ID";

// The static is set on the first call and gives every later caller the same path, so the tables
// are prepared at most once per process.
std::string BenchDatabase() {
    static const std::string Path = [] {
        // The block fills IDs 0 to 199999 without gaps, which the small selects rely on. Row 100,
        // for example, gets 'Item 100', price 125.00, quantity 3 (100 mod 97) and a time 100
        // seconds after the start of 2020.
        const std::vector<std::string> Items = {
            "create table ITEMS (ID integer primary key, NAME varchar(40), PRICE numeric(12,2), "
            "QTY integer, CREATED timestamp, NOTE varchar(100))",
            "execute block as declare i integer = 0; begin while (i < 200000) do begin "
            "insert into ITEMS values (:i, 'Item ' || :i, :i * 1.25, mod(:i, 97), "
            "dateadd(:i second to timestamp '2020-01-01 00:00:00'), 'Note for item number ' || :i); "
            "i = i + 1; end end"};
        return bench::FirebirdBenchDatabase("firebird-read.fdb", Items);
    }();
    return Path;
}

// Shared by the client-layer and the bare runs; the bare ones use the connection only for its
// handle.
void Connect(TIB_Connection& C) {
    C.DatabaseName = BenchDatabase();
    C.UserName = "SYSDBA";
    C.Connect();
}

// Reads every field of the page as the record sets do: a text, numbers and a date per row.
std::size_t ReadPage(TIB_Cursor& Q) {
    // The sum has no meaning of its own. Callers hand it to DoNotOptimize so that the compiler
    // cannot drop the field reads.
    std::size_t Sum = 0;
    Q.Open();
    while (!Q.Eof()) {
        Sum += static_cast<std::size_t>(Q.Field(0).AsInteger());
        Sum += Q.Field(1).AsString().size();
        Sum += static_cast<std::size_t>(Q.Field(2).AsCurrency().Scaled);
        Sum += static_cast<std::size_t>(Q.Field(3).AsInteger());
        Sum += static_cast<std::size_t>(Q.Field(4).AsDateTime());
        Sum += Q.Field(5).AsString().size();
        Q.Next();
    }
    Q.Close();
    return Sum;
}

void BM_PageThroughClientLayer(benchmark::State& State) {
    TIB_Session S;
    TIB_Connection C(S);
    Connect(C);
    for (auto _ : State) {
        // A new cursor per iteration puts the statement's setup inside the measured time, while
        // the bare run prepares once before its loop.
        TIB_Cursor Q(S);
        Q.SetConnection(&C);
        Q.SetSQL(cPageSQL);
        benchmark::DoNotOptimize(ReadPage(Q));
    }
    C.Disconnect();
    ReleaseFirebirdAttachments();
}
BENCHMARK(BM_PageThroughClientLayer)->Unit(benchmark::kMillisecond);

void BM_PageThroughRecordSet(benchmark::State& State) {
    const std::filesystem::path Db = BenchDatabase();
    TIBOServiceConnector Connector;
    // The path goes in as two parts: /b/bench-data/x.fdb would become ":/b/bench-data" here and
    // "x.fdb" in DBName.
    Connector.DBLocation = ":" + Db.parent_path().string();
    Connector.DBName = Db.filename().string();
    Connector.DBUserID = "SYSDBA";
    auto C = Connector.CreateConnection();
    C->SetProperty_Connected(true);
    for (auto _ : State) {
        auto R = C->CreateDBRecordset(cPageSQL, "", false, nullptr);
        R->Open();
        std::size_t Sum = 0;
        while (!R->EOF_()) {
            // The same six columns in the same order as ReadPage, by position, so no name lookup
            // enters the figure. A change to the page's columns has to be made in both, and in the
            // bare run's buffers.
            Sum += static_cast<std::size_t>(R->GetProperty_Field(0).GetProperty_AsInteger());
            Sum += R->GetProperty_Field(1).GetProperty_AsString().size();
            Sum += static_cast<std::size_t>(R->GetProperty_Field(2).GetProperty_AsCurrency().Scaled);
            Sum += static_cast<std::size_t>(R->GetProperty_Field(3).GetProperty_AsInteger());
            Sum += static_cast<std::size_t>(R->GetProperty_Field(4).GetProperty_AsDateTime());
            Sum += R->GetProperty_Field(5).GetProperty_AsString().size();
            R->Next();
        }
        benchmark::DoNotOptimize(Sum);
    }
    C->SetProperty_Connected(false);
    ReleaseFirebirdAttachments();
}
BENCHMARK(BM_PageThroughRecordSet)->Unit(benchmark::kMillisecond);

void BM_PageThroughBareClient(benchmark::State& State) {
    TIB_Session S;
    TIB_Connection C(S);
    Connect(C);
    ISC_STATUS_ARRAY Status;
    isc_tr_handle Tr = 0;
    // Read-only and read committed; with rec_version a read takes the latest committed version of
    // a row, and nowait reports a lock conflict at once. One such transaction spans the whole loop
    // here.
    static const char Tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                               isc_tpb_nowait};
    isc_start_transaction(Status, &Tr, 1, C.Handle(), sizeof Tpb, Tpb);
    IBCheck(Status);
    isc_stmt_handle Stmt = 0;
    isc_dsql_allocate_statement(Status, C.Handle(), &Stmt);
    IBCheck(Status);
    // XSQLDA is declared with a single column entry, so room for six is taken as raw bytes. The 6
    // here, in sqln and in the arrays below must cover the select's columns.
    std::vector<char> DaBuf(XSQLDA_LENGTH(6));
    auto* Da = reinterpret_cast<XSQLDA*>(DaBuf.data());
    Da->version = SQLDA_VERSION1;
    Da->sqln = 6;
    isc_dsql_prepare(Status, &Tr, &Stmt, 0, cPageSQL, SQL_DIALECT_V6, Da);
    IBCheck(Status);
    // The library writes a varchar as a two-byte length followed directly by the text, so each
    // length must stand right before its characters. 161 bytes hold 40 characters of up to four
    // bytes, plus one. The price arrives as a scaled integer: 1.25 is 125.
    struct {
        ISC_LONG Id;
        short NameLen;
        char Name[161];
        ISC_INT64 Price;
        ISC_LONG Qty;
        ISC_TIMESTAMP Created;
        short NoteLen;
        char Note[401];
    } Row;
    short Nulls[6];
    // In select-list order; for the two varchars the address is that of the length, not of the
    // text.
    void* Data[6] = {&Row.Id, &Row.NameLen, &Row.Price, &Row.Qty, &Row.Created, &Row.NoteLen};
    for (int I = 0; I < 6; ++I) {
        Da->sqlvar[I].sqldata = static_cast<char*>(Data[I]);
        Da->sqlvar[I].sqlind = &Nulls[I];
        // The low bit of the type marks the column as nullable, which makes the library use the
        // indicator set above.
        Da->sqlvar[I].sqltype = static_cast<short>(Da->sqlvar[I].sqltype | 1);
    }
    for (auto _ : State) {
        isc_dsql_execute(Status, &Tr, &Stmt, SQLDA_VERSION1, nullptr);
        IBCheck(Status);
        std::size_t Sum = 0;
        // Fetch returns 0 for a row and 100 after the last. The strings are built only so that
        // this run also pays for making texts.
        while (isc_dsql_fetch(Status, &Stmt, SQLDA_VERSION1, Da) == 0) {
            Sum += static_cast<std::size_t>(Row.Id) + std::string(Row.Name, Row.NameLen).size() +
                   static_cast<std::size_t>(Row.Price) + static_cast<std::size_t>(Row.Qty) +
                   static_cast<std::size_t>(Row.Created.timestamp_date) + std::string(Row.Note, Row.NoteLen).size();
        }
        // DSQL_close ends the cursor but keeps the prepared statement; without it the next execute
        // would find the cursor still open. DSQL_drop after the loop frees the statement itself.
        isc_dsql_free_statement(Status, &Stmt, DSQL_close);
        benchmark::DoNotOptimize(Sum);
    }
    isc_dsql_free_statement(Status, &Stmt, DSQL_drop);
    isc_commit_transaction(Status, &Tr);
    C.Disconnect();
    ReleaseFirebirdAttachments();
}
BENCHMARK(BM_PageThroughBareClient)->Unit(benchmark::kMillisecond);

// One small select by key per iteration through the connector: a record set, its parameter,
// two fields read by name.
void BM_SmallSelectThroughRecordSet(benchmark::State& State) {
    const std::filesystem::path Db = BenchDatabase();
    TIBOServiceConnector Connector;
    Connector.DBLocation = ":" + Db.parent_path().string();
    Connector.DBName = Db.filename().string();
    Connector.DBUserID = "SYSDBA";
    auto C = Connector.CreateConnection();
    C->SetProperty_Connected(true);
    int32_t Id = 0;
    for (auto _ : State) {
        auto R = C->CreateDBRecordset(cSmallSQL, "", false, nullptr);
        R->Prepare();
        R->ParamByName("ID").SetProperty_AsInteger(Id);
        // Steps through scattered keys: 0, 7919, 15838 and on to 197975, then 5894. As 7919 and
        // 200000 share no factor, every key comes up once before one repeats, and each exists, so
        // the reads below need no check for an empty result.
        Id = (Id + 7919) % 200000;
        R->Open();
        std::size_t Sum = R->FieldByName("NAME").GetProperty_AsString().size();
        Sum += static_cast<std::size_t>(R->FieldByName("PRICE").GetProperty_AsCurrency().Scaled);
        benchmark::DoNotOptimize(Sum);
    }
    C->SetProperty_Connected(false);
    ReleaseFirebirdAttachments();
}
BENCHMARK(BM_SmallSelectThroughRecordSet)->Unit(benchmark::kMicrosecond);

// The same select prepared once on the bare client library, in a read-only read-committed
// transaction started and committed per select.
void BM_SmallSelectThroughBareClient(benchmark::State& State) {
    TIB_Session S;
    TIB_Connection C(S);
    Connect(C);
    ISC_STATUS_ARRAY Status;
    static const char Tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                               isc_tpb_nowait};
    isc_tr_handle Tr = 0;
    // This transaction serves only the prepare and describe calls. The statement outlives its
    // commit, which also clears the handle so that the loop can start new ones with it.
    isc_start_transaction(Status, &Tr, 1, C.Handle(), sizeof Tpb, Tpb);
    IBCheck(Status);
    isc_stmt_handle Stmt = 0;
    isc_dsql_allocate_statement(Status, C.Handle(), &Stmt);
    IBCheck(Status);
    std::vector<char> OutBuf(XSQLDA_LENGTH(2)), InBuf(XSQLDA_LENGTH(1));
    auto* Out = reinterpret_cast<XSQLDA*>(OutBuf.data());
    auto* In = reinterpret_cast<XSQLDA*>(InBuf.data());
    Out->version = In->version = SQLDA_VERSION1;
    Out->sqln = 2;
    In->sqln = 1;
    isc_dsql_prepare(Status, &Tr, &Stmt, 0, cBareSmallSQL, SQL_DIALECT_V6, Out);
    IBCheck(Status);
    // Prepare described the output columns only; the parameter needs this call of its own.
    isc_dsql_describe_bind(Status, &Stmt, SQLDA_VERSION1, In);
    IBCheck(Status);
    isc_commit_transaction(Status, &Tr);
    struct {
        short NameLen;
        char Name[161];
    } Name;
    ISC_INT64 Price = 0;
    ISC_LONG Id = 0;
    // The third indicator belongs to the parameter and is read by the library, so it must be zero,
    // meaning not null. The first two are written by fetch.
    short Nulls[3] = {};
    Out->sqlvar[0].sqldata = reinterpret_cast<char*>(&Name);
    Out->sqlvar[1].sqldata = reinterpret_cast<char*>(&Price);
    for (int I = 0; I < 2; ++I) {
        Out->sqlvar[I].sqlind = &Nulls[I];
        Out->sqlvar[I].sqltype = static_cast<short>(Out->sqlvar[I].sqltype | 1);
    }
    In->sqlvar[0].sqltype = SQL_LONG | 1;
    // The parameter points at Id itself, so changing Id is all the next execute needs. It may
    // change only after the current execute has read it.
    In->sqlvar[0].sqldata = reinterpret_cast<char*>(&Id);
    In->sqlvar[0].sqlind = &Nulls[2];
    for (auto _ : State) {
        isc_start_transaction(Status, &Tr, 1, C.Handle(), sizeof Tpb, Tpb);
        IBCheck(Status);
        isc_dsql_execute(Status, &Tr, &Stmt, SQLDA_VERSION1, In);
        IBCheck(Status);
        Id = (Id + 7919) % 200000;
        std::size_t Sum = 0;
        // ID is the primary key, so one fetch gets the whole result.
        if (isc_dsql_fetch(Status, &Stmt, SQLDA_VERSION1, Out) == 0)
            Sum =
                std::string(Name.Name, static_cast<std::size_t>(Name.NameLen)).size() + static_cast<std::size_t>(Price);
        // The cursor is closed while its transaction is still open; the commit would end it
        // otherwise.
        isc_dsql_free_statement(Status, &Stmt, DSQL_close);
        isc_commit_transaction(Status, &Tr);
        benchmark::DoNotOptimize(Sum);
    }
    isc_dsql_free_statement(Status, &Stmt, DSQL_drop);
    C.Disconnect();
    ReleaseFirebirdAttachments();
}
BENCHMARK(BM_SmallSelectThroughBareClient)->Unit(benchmark::kMicrosecond);

// One request: connect, read the page, disconnect. Arg 1: the attachment goes back to the
// pool and one stays kept; 0: a plain detach, nothing kept.
void BM_ConnectPageDisconnect(benchmark::State& State) {
    const bool Kept = State.range(0) != 0;
    // Called for its effect: the database is made before timing starts, not inside the first
    // measured connect.
    BenchDatabase();
    for (auto _ : State) {
        TIB_Session S;
        TIB_Connection C(S);
        Connect(C);
        {
            // The inner scope destroys the cursor before its connection is given up.
            TIB_Cursor Q(S);
            Q.SetConnection(&C);
            Q.SetSQL(cPageSQL);
            benchmark::DoNotOptimize(ReadPage(Q));
        }
        if (Kept) {
            C.DisconnectToPool();
        } else {
            C.Disconnect();
            // Empties the pool in every round, so that the next connect has no kept attachment to
            // take up.
            ReleaseFirebirdAttachments();
        }
    }
    // With Arg 1, lets go of the attachment the last round left in the pool.
    ReleaseFirebirdAttachments();
}
BENCHMARK(BM_ConnectPageDisconnect)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
