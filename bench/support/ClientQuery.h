#pragma once
// The yardstick of the database benchmarks: one statement run through a database's own client
// library alone, every column of every row fetched (Firebird: prepared, executed and fetched per
// run in its own read transaction; MariaDB: sent as text and stored per run). Each object holds
// one connection for the benchmark's thread.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <ibase.h>
#include <mysql.h>

#include "FirebirdClient.h"
#include "MariaDbServer.h"

namespace ombrel::bench {

class TFirebirdClientQuery {
public:
    explicit TFirebirdClientQuery(const std::string& DatabasePath) : FDb(AttachFirebird(DatabasePath)) {}
    ~TFirebirdClientQuery() { isc_detach_database(FStatus, &FDb); }
    TFirebirdClientQuery(const TFirebirdClientQuery&) = delete;
    TFirebirdClientQuery& operator=(const TFirebirdClientQuery&) = delete;

    // The number of rows; Sum takes a value of each non-null column.
    std::int64_t Run(const std::string& SQL, std::size_t& Sum) {
        constexpr short cMaxColumns = 64;
        std::vector<char> DaBuf(XSQLDA_LENGTH(cMaxColumns));
        auto* Da = reinterpret_cast<XSQLDA*>(DaBuf.data());
        isc_tr_handle Tr = 0;
        isc_stmt_handle Stmt = 0;
        isc_start_transaction(FStatus, &Tr, 1, &FDb, sizeof cFirebirdReadTpb, cFirebirdReadTpb);
        isc_dsql_allocate_statement(FStatus, &FDb, &Stmt);
        Da->version = SQLDA_VERSION1;
        Da->sqln = cMaxColumns;
        if (isc_dsql_prepare(FStatus, &Tr, &Stmt, 0, SQL.c_str(), SQL_DIALECT_V6, Da) || Da->sqld > cMaxColumns) {
            isc_dsql_free_statement(FStatus, &Stmt, DSQL_drop);
            isc_rollback_transaction(FStatus, &Tr);
            throw std::runtime_error("prepare failed");
        }
        FRow.Bind(*Da);
        isc_dsql_execute(FStatus, &Tr, &Stmt, SQLDA_VERSION1, nullptr);
        std::int64_t Count = 0;
        while (isc_dsql_fetch(FStatus, &Stmt, SQLDA_VERSION1, Da) == 0) {
            ++Count;
            Sum += FRow.Sum(*Da);
        }
        isc_dsql_free_statement(FStatus, &Stmt, DSQL_drop);
        isc_commit_transaction(FStatus, &Tr);
        return Count;
    }

private:
    ISC_STATUS_ARRAY FStatus{};
    isc_db_handle FDb = 0;
    TFirebirdRow FRow;
};

class TMariaDbClientQuery {
public:
    explicit TMariaDbClientQuery(const test::TMariaDbServer& S) : FMy(mysql_init(nullptr)) {
        const std::string Host = S.Location().substr(0, S.Location().find(':'));
        const unsigned Port = static_cast<unsigned>(std::stoi(S.Location().substr(S.Location().find(':') + 1)));
        if (!mysql_real_connect(FMy, Host.c_str(), S.User().c_str(), S.Password().c_str(), S.Database().c_str(), Port,
                                nullptr, 0)) {
            const std::string Error = mysql_error(FMy);
            mysql_close(FMy);
            throw std::runtime_error(Error);
        }
    }
    ~TMariaDbClientQuery() { mysql_close(FMy); }
    TMariaDbClientQuery(const TMariaDbClientQuery&) = delete;
    TMariaDbClientQuery& operator=(const TMariaDbClientQuery&) = delete;

    // The number of rows; Sum takes the length of every column.
    std::int64_t Run(const std::string& SQL, std::size_t& Sum) {
        if (mysql_real_query(FMy, SQL.data(), SQL.size()) != 0)
            throw std::runtime_error(mysql_error(FMy));
        MYSQL_RES* Res = mysql_store_result(FMy);
        std::int64_t Count = 0;
        const unsigned Fields = mysql_num_fields(Res);
        while (MYSQL_ROW Row = mysql_fetch_row(Res)) {
            ++Count;
            const unsigned long* Lengths = mysql_fetch_lengths(Res);
            for (unsigned I = 0; I < Fields; ++I)
                Sum += std::string(Row[I] ? Row[I] : "", Lengths[I]).size();
        }
        mysql_free_result(Res);
        return Count;
    }

private:
    MYSQL* FMy;
};

// Runs SQL through the client library on every iteration; the rows must be Expected.
template <class Client>
void RunClientQuery(benchmark::State& State, Client& Query, const std::string& SQL, std::int64_t Expected) {
    for (auto _ : State) {
        std::size_t Sum = 0;
        std::int64_t Rows = 0;
        try {
            Rows = Query.Run(SQL, Sum);
        } catch (const std::exception& E) {
            State.SkipWithError(E.what());
            break;
        }
        benchmark::DoNotOptimize(Sum);
        if (Rows != Expected) {
            State.SkipWithError(("the query gave " + std::to_string(Rows) + " rows").c_str());
            break;
        }
    }
}

// The yardstick run of a benchmark whose range 1 picks the database (0 embedded Firebird at
// FirebirdPath, 1 the MariaDB Server, skipped with MariaDbWhy when there is none).
inline void RunClientLibrary(benchmark::State& State, const std::string& FirebirdPath,
                             const test::TMariaDbServer* Server, const std::string& MariaDbWhy, const std::string& SQL,
                             std::int64_t Expected) {
    try {
        if (State.range(1) == 0) {
            TFirebirdClientQuery Query(FirebirdPath);
            RunClientQuery(State, Query, SQL, Expected);
        } else if (Server) {
            TMariaDbClientQuery Query(*Server);
            RunClientQuery(State, Query, SQL, Expected);
        } else {
            State.SkipWithError(MariaDbWhy.c_str());
        }
    } catch (const std::exception& E) {
        State.SkipWithError(E.what());
    }
}

} // namespace ombrel::bench
