// The engine's side of a served form: the statements the form runs per request (one a line, as
// form-statements writes them) run on embedded Firebird through the bare client library at the
// served form's concurrency. Each of THREADS threads attaches on its own as USER and prepares each
// statement once; then, for SECONDS, each repeats a request: one read-only read-committed
// transaction in which each statement is executed, every column of every row fetched and its
// cursor closed. Prints "REQUESTS-PER-SECOND P99-MS" as the wrk runs of bench/server/wrk-common.sh
// do (every thread's requests over the time from the start to the end of the last one, the
// detaches left out); exit status 1 when a statement fails.
//   FIREBIRD_LOCK=<folder> form-engine-load DATABASE USER STATEMENTS-FILE THREADS SECONDS

#include "FirebirdClient.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <latch>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ombrel::bench;
using Clock = std::chrono::steady_clock;

// One statement prepared on an attachment, with its output buffers.
class TPreparedRead {
public:
    TPreparedRead(isc_db_handle& Db, const std::string& SQL) : FDa(XSQLDA_LENGTH(cMaxColumns)) {
        ISC_STATUS_ARRAY Status{};
        isc_tr_handle Tr = 0;
        isc_start_transaction(Status, &Tr, 1, &Db, sizeof cFirebirdReadTpb, cFirebirdReadTpb);
        CheckFirebird(Status, "start failed");
        isc_dsql_allocate_statement(Status, &Db, &FStmt);
        CheckFirebird(Status, "allocate failed");
        Da()->version = SQLDA_VERSION1;
        Da()->sqln = cMaxColumns;
        isc_dsql_prepare(Status, &Tr, &FStmt, 0, SQL.c_str(), SQL_DIALECT_V6, Da());
        CheckFirebird(Status, ("prepare failed: " + SQL).c_str());
        if (Da()->sqld > cMaxColumns)
            throw std::runtime_error("too many columns: " + SQL);
        FRow.Bind(*Da());
        isc_commit_transaction(Status, &Tr);
        CheckFirebird(Status, "commit failed");
    }
    ~TPreparedRead() {
        ISC_STATUS_ARRAY Status{};
        isc_dsql_free_statement(Status, &FStmt, DSQL_drop);
    }
    TPreparedRead(const TPreparedRead&) = delete;
    TPreparedRead& operator=(const TPreparedRead&) = delete;

    // Executes in Tr and fetches every row; a value of each column goes into Sum.
    void Run(isc_tr_handle& Tr, std::size_t& Sum) {
        ISC_STATUS_ARRAY Status{};
        isc_dsql_execute(Status, &Tr, &FStmt, SQLDA_VERSION1, nullptr);
        CheckFirebird(Status, "execute failed");
        ISC_STATUS Rc;
        while ((Rc = isc_dsql_fetch(Status, &FStmt, SQLDA_VERSION1, Da())) == 0)
            Sum += FRow.Sum(*Da());
        if (Rc != 100)
            CheckFirebird(Status, "fetch failed");
        isc_dsql_free_statement(Status, &FStmt, DSQL_close);
        CheckFirebird(Status, "close failed");
    }

private:
    static constexpr short cMaxColumns = 64;
    XSQLDA* Da() { return reinterpret_cast<XSQLDA*>(FDa.data()); }

    std::vector<char> FDa;
    isc_stmt_handle FStmt = 0;
    TFirebirdRow FRow;
};

struct TLoad {
    std::string Database, User;
    std::vector<std::string> Statements;
    Clock::duration Length;
    std::latch Ready;
    Clock::time_point End;
    std::atomic<bool> Started{false};
    std::mutex Lock; // guards what the threads hand back
    std::vector<std::uint32_t> Micros;
    Clock::time_point LastDone; // the end of the last request of any thread
    std::string Error;

    explicit TLoad(std::ptrdiff_t Threads) : Ready(Threads + 1) {}
};

void Record(TLoad& Load, const std::exception& E) {
    const std::lock_guard Guard(Load.Lock);
    Load.Error = E.what();
}

// One thread's attachment and statements, then its requests until the load's end.
void RunThread(TLoad& Load) {
    isc_db_handle Db = 0;
    std::vector<std::unique_ptr<TPreparedRead>> Reads;
    bool Prepared = false;
    try {
        Db = AttachFirebird(Load.Database, Load.User);
        for (const std::string& SQL : Load.Statements)
            Reads.push_back(std::make_unique<TPreparedRead>(Db, SQL));
        Prepared = true;
    } catch (const std::exception& E) {
        Record(Load, E);
    }
    Load.Ready.arrive_and_wait();
    Load.Started.wait(false);
    std::vector<std::uint32_t> Micros;
    Clock::time_point LastDone;
    try {
        std::size_t Sum = 0;
        ISC_STATUS_ARRAY Status{};
        for (Clock::time_point Now = Clock::now(); Prepared && Now < Load.End;) {
            isc_tr_handle Tr = 0;
            isc_start_transaction(Status, &Tr, 1, &Db, sizeof cFirebirdReadTpb, cFirebirdReadTpb);
            CheckFirebird(Status, "start failed");
            for (auto& Read : Reads)
                Read->Run(Tr, Sum);
            isc_commit_transaction(Status, &Tr);
            CheckFirebird(Status, "commit failed");
            const Clock::time_point Done = Clock::now();
            Micros.push_back(
                static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(Done - Now).count()));
            Now = LastDone = Done;
        }
        if (Prepared && Sum == 0)
            throw std::runtime_error("the statements gave no rows");
    } catch (const std::exception& E) {
        Record(Load, E);
    }
    Reads.clear();
    if (Db) {
        ISC_STATUS_ARRAY Status{};
        isc_detach_database(Status, &Db);
    }
    const std::lock_guard Guard(Load.Lock);
    Load.Micros.insert(Load.Micros.end(), Micros.begin(), Micros.end());
    Load.LastDone = std::max(Load.LastDone, LastDone);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::cerr << "usage: form-engine-load DATABASE USER STATEMENTS-FILE THREADS SECONDS\n";
        return 2;
    }
    const int Threads = std::max(1, std::atoi(argv[4]));
    TLoad Load(Threads);
    Load.Database = argv[1];
    Load.User = argv[2];
    Load.Length = std::chrono::seconds(std::max(1, std::atoi(argv[5])));
    std::ifstream In(argv[3]);
    for (std::string Line; std::getline(In, Line);)
        if (!Line.empty())
            Load.Statements.push_back(Line);
    if (Load.Statements.empty()) {
        std::cerr << "form-engine-load: no statements in " << argv[3] << "\n";
        return 1;
    }

    std::vector<std::thread> Running;
    for (int I = 0; I < Threads; ++I)
        Running.emplace_back(RunThread, std::ref(Load));
    Load.Ready.arrive_and_wait();
    const Clock::time_point Start = Clock::now();
    // A thread that could not prepare ends the load before it starts.
    Load.End = Load.Error.empty() ? Start + Load.Length : Start;
    Load.Started = true;
    Load.Started.notify_all();
    for (auto& T : Running)
        T.join();
    const double Seconds = std::chrono::duration<double>(Load.LastDone - Start).count();

    if (!Load.Error.empty() || Load.Micros.empty()) {
        std::cerr << "form-engine-load: " << (Load.Error.empty() ? "no request ran" : Load.Error) << "\n";
        return 1;
    }
    auto P99 = Load.Micros.begin() + static_cast<std::ptrdiff_t>(Load.Micros.size() * 99 / 100);
    std::nth_element(Load.Micros.begin(), P99, Load.Micros.end());
    std::printf("%.2f %.3f\n", static_cast<double>(Load.Micros.size()) / Seconds, *P99 / 1000.0);
    return 0;
}
