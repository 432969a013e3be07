// The 500-row page "limit 100000, 500" of a 200,000-row table through the MySQL connector's
// pooled connection and record set, reading every field, against the same query in the mariadb command-line client (one client
// run repeating it, timed per query); and Acquire/ReturnToPool from 8 threads.
// Needs the MariaDB server of scripts/services; skips with the reason when it is absent.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>

#include <ombrel/dbc/ZDbcPooled.h>
#include <ombrel/data/ZeosConnector.h>

#include "MariaDbServer.h"

namespace {

using namespace ombrel;

constexpr const char* cPageSQL = "select * from Items limit 100000, 500";

// The server with the 200,000-row table, made once.
test::TMariaDbServer* Server(benchmark::State& State) {
    static std::string Why;
    static std::unique_ptr<test::TMariaDbServer> Instance = [] {
        auto S = test::TMariaDbServer::Create(Why);
        if (S) {
            S->Run("create table Items (ID int primary key, SKU varchar(40), Name varchar(100), "
                   "Price decimal(18,4), Stock int, Changed datetime, Note text) engine=InnoDB");
            S->Run("insert into Items select seq, concat('SKU-', seq), concat('Part number ', seq), seq / 100, "
                   "seq % 1000, '2024-03-05 14:07:09' + interval seq second, repeat('n', seq % 50) "
                   "from seq_1_to_200000");
        }
        return S;
    }();
    if (!Instance)
        State.SkipWithError(Why.c_str());
    return Instance.get();
}

void BM_PooledPage(benchmark::State& State) {
    test::TMariaDbServer* S = Server(State);
    if (!S)
        return;
    TOwned<TZeosMySQLServiceConnector> Connector = New<TZeosMySQLServiceConnector>();
    Connector->DBLocation = S->Location();
    Connector->DBName = S->Database();
    Connector->DBUserID = S->User();
    Connector->DBPassword = S->Password();
    std::size_t Bytes = 0;
    for (auto _ : State) {
        auto Connection = Connector->CreateConnection();
        auto Set = Connection->CreateDBRecordset(cPageSQL, "", false, nullptr);
        Set->Open();
        int Rows = 0;
        for (; !Set->EOF_(); Set->Next(), ++Rows)
            for (int32_t I = 0; I < Set->FieldCount(); ++I)
                Bytes += Set->GetProperty_Field(I).GetProperty_AsString().size();
        if (Rows != 500)
            State.SkipWithError("the page does not hold 500 rows");
    }
    benchmark::DoNotOptimize(Bytes);
}
BENCHMARK(BM_PooledPage)->Unit(benchmark::kMillisecond)->MinTime(3);

// One client run repeats the query K times with its output to /dev/null; the time per query
// is the run's time over K (the client's start and connect are spread over the K queries).
void BM_ClientPage(benchmark::State& State) {
    test::TMariaDbServer* S = Server(State);
    if (!S)
        return;
    constexpr int K = 200;
    std::string Script = "/tmp/ombrel-bench-page.sql";
    {
        std::ofstream Out(Script);
        for (int I = 0; I < K; ++I)
            Out << cPageSQL << ";\n";
    }
    std::string Host = S->Location().substr(0, S->Location().find(':'));
    std::string Port = S->Location().substr(S->Location().find(':') + 1);
    setenv("MYSQL_PWD", S->Password().c_str(), 1);
    std::string Command = "mariadb --no-defaults --batch -h " + Host + " -P " + Port + " -u " + S->User() + " " +
                          S->Database() + " < " + Script + " > /dev/null";
    for (auto _ : State) {
        auto Start = std::chrono::steady_clock::now();
        if (std::system(Command.c_str()) != 0)
            State.SkipWithError("the mariadb client failed");
        std::chrono::duration<double> Elapsed = std::chrono::steady_clock::now() - Start;
        State.SetIterationTime(Elapsed.count() / K);
    }
    unsetenv("MYSQL_PWD");
}
BENCHMARK(BM_ClientPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_AcquireReturn(benchmark::State& State) {
    static TZConnectionPool* Pool = nullptr;
    test::TMariaDbServer* S = Server(State);
    if (!S)
        return;
    if (State.thread_index() == 0)
        Pool = new TZConnectionPool(TZConnectionPoolOptions{});
    for (auto _ : State) {
        TZConnection* C = Pool->Acquire("mysql", S->Location(), S->Database(), S->Password(), S->User());
        benchmark::DoNotOptimize(C);
        Pool->ReturnToPool(C);
    }
    if (State.thread_index() == 0) {
        delete Pool;
        Pool = nullptr;
    }
}
BENCHMARK(BM_AcquireReturn)->Threads(1)->Threads(8)->UseRealTime();

} // namespace
