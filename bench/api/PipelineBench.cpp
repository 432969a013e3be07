// GetImplementation of one 500-row page of a 100,000-row part table (ten columns: GUIDs, texts,
// two date-times, a number) at offsets 0 and 50,000, on embedded Firebird and on MariaDB,
// against the same SELECT text through the database's own client library alone (prepared,
// executed and every row fetched per query). Between the two, the data connection's GetObjects
// alone and the connector's record set read by field name show where the time goes. Goal:
// GetImplementation at most 2x the client's time at both offsets.
// The Firebird database is made once in <build>/bench-data; the MariaDB runs need the server
// of scripts/services and skip with the reason when it is absent.

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/api/_jrv_AccessControl_None.h>
#include <ombrel/api/_jrv_ActionRequests.h>
#include <ombrel/api/_jrv_CRUDImplementations.h>
#include <ombrel/api/_jrv_ConnectionManager.h>
#include <ombrel/api/_jrv_DataSource_Firebird.h>
#include <ombrel/api/_jrv_DataSource_MySql.h>

#include "ClientQuery.h"
#include "FetchPage.h"
#include "FirebirdBenchDatabase.h"
#include "BenchDataSources.h"
#include "MariaDbServer.h"
#include "TestAdapters.h"
#include "TestEntities.h"
#include "TestHandlers.h"

using namespace ombrel;
using namespace ombrel::test;

namespace {

constexpr int cRows = 100000;

std::string FirebirdDatabase() {
    return bench::FirebirdBenchDatabase(
        "pipeline-parts.fdb",
        {TestPartTable("varchar", "timestamp"),
         "execute block as declare i integer = 0; begin while (i < " + IntToStr(cRows) +
             ") do begin insert into TEST_PART values ('P' || lpad(:i, 35, '0'), 'HR-' || :i, "
             "dateadd(:i second to timestamp '2024-01-01 00:00:00'), '6F9619FF-8B86-D011-B42D-00C04FC964FF', "
             "dateadd(:i minute to timestamp '2024-01-01 00:00:00'), '6F9619FF-8B86-D011-B42D-00C04FC964FF', "
             "'F' || lpad(mod(:i, 100), 35, '0'), 'Part number ' || :i, 'A part of the benchmark table, row ' || :i, "
             "mod(:i, 1000)); i = i + 1; end end"});
}

// The two databases, made once: the Firebird file, and the MariaDB server with its table.
bench::TBenchDatabases& Databases() {
    static bench::TBenchDatabases D = [] {
        bench::TBenchDatabases R;
        RegisterTestHandlers();
        RegisterTestAdapters();
        R.FirebirdPath = FirebirdDatabase();
        R.Server = TMariaDbServer::Create(R.MariaDbWhy);
        if (R.Server) {
            R.Server->Run(TestPartTable("varchar", "datetime(3)") + " engine=InnoDB");
            R.Server->Run("insert into TEST_PART select concat('P', lpad(seq, 35, '0')), concat('HR-', seq), "
                          "'2024-01-01 00:00:00' + interval seq second, '6F9619FF-8B86-D011-B42D-00C04FC964FF', "
                          "'2024-01-01 00:00:00' + interval seq minute, '6F9619FF-8B86-D011-B42D-00C04FC964FF', "
                          "concat('F', lpad(seq % 100, 35, '0')), concat('Part number ', seq), "
                          "concat('A part of the benchmark table, row ', seq), seq % 1000 from seq_0_to_" +
                          IntToStr(cRows - 1));
        }
        return R;
    }();
    return D;
}

std::string PageSQL(benchmark::State& State) {
    const std::string Offset = IntToStr(State.range(0));
    if (State.range(1) == 0)
        return State.range(0) > 0 ? "select first 500 skip " + Offset + " * from TEST_PART"
                                  : "select first 500 * from TEST_PART";
    return "select * from TEST_PART limit " + Offset + ", 500";
}

void CheckPage(benchmark::State& State, std::int64_t Rows) {
    if (Rows != 500)
        State.SkipWithError(("the page holds " + std::to_string(Rows) + " rows").c_str());
}

// The whole road of a get: handler, permissions, select, entities, user names. One request
// context (and so one data connection) serves every iteration.
void BM_GetImplementation(benchmark::State& State) {
    std::unique_ptr<TDataSource_Abstract> Source = bench::BenchDataSource(State, Databases(), State.range(1));
    if (!Source)
        return;
    GetConnectionManager().SetDataSource(std::move(Source));
    TOwned<TActionRequest> Request = New<TActionRequest>();
    Request->SetAccessControl(std::make_unique<TAccessControl_None>());
    // The request attaches its connection here, outside the timed loop, as the other cases do.
    Request->Connection();
    const std::string Cursor = IntToStr(State.range(0));
    for (auto _ : State) {
        _TTestPartList Page(TTestPart::StaticClass());
        TFetch Result;
        GetImplementation(TTestPart::StaticClass(), *Request, Cursor, Result, Page, "");
        CheckPage(State, Page.Count());
    }
}

// The data connection's GetObjects alone: select, entities from rows (no handler).
void BM_DataConnectionGetObjects(benchmark::State& State) {
    std::unique_ptr<TDataSource_Abstract> Source = bench::BenchDataSource(State, Databases(), State.range(1));
    if (!Source)
        return;
    std::unique_ptr<TDataConnection_Abstract> Connection = Source->CreateConnection();
    for (auto _ : State) {
        _JRV_ObjectList Page(JRV_Object::StaticClass());
        TFetch Result =
            Fetch(*Connection, "", TTestPart::StaticClass(), 500, static_cast<std::int32_t>(State.range(0)), Page);
        CheckPage(State, Page.Count());
    }
}

// The connector's record set: every field of every row read by name, as the adapter reads.
void BM_RecordSetByName(benchmark::State& State) {
    std::unique_ptr<TDataSource_Abstract> Source = bench::BenchDataSource(State, Databases(), State.range(1));
    if (!Source)
        return;
    std::unique_ptr<TDataConnection_Abstract> Connection = Source->CreateConnection();
    auto& DB = dynamic_cast<TDataConnection_AbstractDB&>(*Connection);
    const std::string SQL = PageSQL(State);
    static const char* const Names[] = {
        "GUID",       "HRID", "CreatedAt",   "CreatedByGUID", "LastModifiedAt", "LastModifiedByGUID",
        "FamilyGUID", "Name", "Description", "Quantity"};
    for (auto _ : State) {
        std::unique_ptr<TAnyDBRecordset> Rows = DB.CreateRecordSet(SQL, false);
        Rows->Prepare();
        Rows->Open();
        std::int64_t Count = 0;
        std::size_t Sum = 0;
        for (; !Rows->EOF_(); Rows->Next(), ++Count)
            for (const char* Name : Names) {
                const TAnyDBField& F = Rows->FieldByName(Name);
                Sum += F.IsTimeStamp() ? static_cast<std::size_t>(F.GetProperty_AsDateTime())
                                       : F.GetProperty_AsString().size();
            }
        benchmark::DoNotOptimize(Sum);
        CheckPage(State, Count);
    }
}

// The client library alone: prepare, execute and fetch every row per query.
void BM_ClientLibrary(benchmark::State& State) {
    bench::TBenchDatabases& D = Databases();
    bench::RunClientLibrary(State, D.FirebirdPath, D.Server.get(), D.MariaDbWhy, PageSQL(State), 500);
}

// Args: offset, database (0 Firebird, 1 MariaDB).
void Pages(benchmark::internal::Benchmark* B) {
    B->ArgNames({"offset", "mariadb"});
    for (int Db : {0, 1})
        for (int Offset : {0, 50000})
            B->Args({Offset, Db});
    B->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_GetImplementation)->Apply(Pages);
BENCHMARK(BM_DataConnectionGetObjects)->Apply(Pages);
BENCHMARK(BM_RecordSetByName)->Apply(Pages);
BENCHMARK(BM_ClientLibrary)->Apply(Pages);

} // namespace
