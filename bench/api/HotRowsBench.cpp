// Hot rows: 12 writers (UpdateImplementation of one part, the road of the update web methods)
// and 6 readers (GetSingleObject by GUID, the road of an update's check) for 10 s, the writers
// on 3 rows, then one writer per row (12 rows), on embedded Firebird and on MariaDB. Counts the
// calls and the failed ones and gives the writes' 50th and 99th percentile. Goal: no failed call,
// and a p99 on 3 rows at most 2x the p99 with one writer per row.
// The Firebird database is made once in <build>/bench-data; the MariaDB runs need the server of
// scripts/services and skip with the reason when it is absent.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/api/ActionFailed.h>
#include <ombrel/api/_jrv_AccessControl_None.h>
#include <ombrel/api/_jrv_ActionRequests.h>
#include <ombrel/api/_jrv_CRUDImplementations.h>
#include <ombrel/api/_jrv_ConnectionManager.h>
#include <ombrel/api/_jrv_DataSource_Firebird.h>
#include <ombrel/api/_jrv_DataSource_MySql.h>
#include <ombrel/api/_jrv_RequestCommon.h>

#include "FirebirdBenchDatabase.h"
#include "BenchDataSources.h"
#include "MariaDbServer.h"
#include "TestAdapters.h"
#include "TestEntities.h"
#include "TestHandlers.h"

using namespace ombrel;
using namespace ombrel::test;

namespace {

constexpr int cWriters = 12, cReaders = 6, cMostRows = 12;
constexpr auto cRun = std::chrono::seconds(10);

std::string RowGUID(int N) { return "000000" + IntToStr(10 + N) + "-0000-4000-8000-000000000000"; }

std::string RowInsert(int N) {
    return "insert into TEST_PART (GUID, HRID, Name, Quantity) values ('" + RowGUID(N) + "', 'H', 'Hot', 0)";
}

bench::TBenchDatabases& Databases() {
    static bench::TBenchDatabases D = [] {
        bench::TBenchDatabases R;
        RegisterTestHandlers();
        RegisterTestAdapters();
        std::vector<std::string> Statements{TestPartTable("varchar", "timestamp")};
        for (int N = 0; N < cMostRows; ++N)
            Statements.push_back(RowInsert(N));
        R.FirebirdPath = bench::FirebirdBenchDatabase("hot-rows.fdb", Statements);
        R.Server = TMariaDbServer::Create(R.MariaDbWhy);
        if (R.Server) {
            R.Server->Run(TestPartTable("varchar", "datetime(3)") + " engine=InnoDB");
            for (int N = 0; N < cMostRows; ++N)
                R.Server->Run(RowInsert(N));
        }
        return R;
    }();
    return D;
}

TOwned<TActionRequest> NewRequest() {
    TOwned<TActionRequest> R = New<TActionRequest>();
    R->SetAccessControl(std::make_unique<TAccessControl_None>());
    return R;
}

double Percentile(std::vector<double>& Sorted, double Fraction) {
    if (Sorted.empty())
        return 0;
    return Sorted[std::min(Sorted.size() - 1, static_cast<std::size_t>(Fraction * Sorted.size()))];
}

// Args: rows written (3, or 12 for one writer per row), database (0 Firebird, 1 MariaDB).
void BM_HotRows(benchmark::State& State) {
    const int Rows = static_cast<int>(State.range(0));
    std::unique_ptr<TDataSource_Abstract> Source = bench::BenchDataSource(State, Databases(), State.range(1));
    if (!Source)
        return;
    GetConnectionManager().SetDataSource(std::move(Source));
    std::atomic<long> Calls{0}, Failed{0};
    std::mutex Lock;
    std::vector<double> Writes;
    for (auto _ : State) {
        const auto End = std::chrono::steady_clock::now() + cRun;
        std::vector<std::thread> Threads;
        for (int T = 0; T < cWriters; ++T)
            Threads.emplace_back([&, T] {
                TOwned<TActionRequest> Request = NewRequest();
                std::vector<double> Own;
                for (int Round = 0; std::chrono::steady_clock::now() < End; ++Round) {
                    _TTestPartList Change(TTestPart::StaticClass());
                    TOwned<TTestPart> P = New<TTestPart>();
                    P->GUID = RowGUID(Rows == cMostRows ? T : (T + Round) % Rows);
                    P->HRID = "H";
                    P->Name = "Writer " + IntToStr(T);
                    P->Quantity = Round;
                    Change.Add(std::move(P));
                    JRV_EditResultList Result;
                    const auto Start = std::chrono::steady_clock::now();
                    UpdateImplementation(TTestPart::StaticClass(), *Request, Change, Result);
                    Own.push_back(
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count());
                    ++Calls;
                    if (!Result.Success)
                        ++Failed;
                }
                const std::lock_guard Guard(Lock);
                Writes.insert(Writes.end(), Own.begin(), Own.end());
            });
        for (int T = 0; T < cReaders; ++T)
            Threads.emplace_back([&, T] {
                TOwned<TActionRequest> Request = NewRequest();
                for (int Read = 0; std::chrono::steady_clock::now() < End; ++Read) {
                    ++Calls;
                    try {
                        GetSingleObject(*Request, TTestPart::StaticClass(), GUIDFilter(RowGUID((T + Read) % Rows)));
                    } catch (const EActionFailed&) {
                        ++Failed;
                    }
                }
            });
        for (std::thread& T : Threads)
            T.join();
    }
    std::sort(Writes.begin(), Writes.end());
    State.counters["calls"] = static_cast<double>(Calls);
    State.counters["failed"] = static_cast<double>(Failed);
    State.counters["write_p50_ms"] = Percentile(Writes, 0.50);
    State.counters["write_p99_ms"] = Percentile(Writes, 0.99);
}

BENCHMARK(BM_HotRows)->ArgsProduct({{3, cMostRows}, {0, 1}})->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace
