#pragma once
// The two databases a data-layer benchmark compares, made once by the benchmark: an embedded
// Firebird file and the MariaDB server of scripts/services (null, with the reason, when there is
// none), and a data source on either.

#include <cstdint>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include <ombrel/api/_jrv_DataSource_Firebird.h>
#include <ombrel/api/_jrv_DataSource_MySql.h>

#include "MariaDbServer.h"

namespace ombrel::bench {

struct TBenchDatabases {
    std::string FirebirdPath, MariaDbWhy;
    std::unique_ptr<test::TMariaDbServer> Server;
};

// A data source on the Firebird file (Database 0) or on the MariaDB server (1); null after marking
// State skipped when there is no server.
inline std::unique_ptr<TDataSource_Abstract> BenchDataSource(benchmark::State& State, const TBenchDatabases& D,
                                                             std::int64_t Database) {
    if (Database == 0) {
        auto Fb = std::make_unique<TDataSource_Firebird>();
        Fb->SetDatabaseFile(D.FirebirdPath);
        return Fb;
    }
    if (!D.Server) {
        State.SkipWithError(D.MariaDbWhy.c_str());
        return nullptr;
    }
    auto My = std::make_unique<TDataSource_MySql>();
    My->Connector().DBLocation = D.Server->Location();
    My->Connector().DBUserID = D.Server->User();
    My->Connector().DBPassword = D.Server->Password();
    My->Connector().DBName = D.Server->Database();
    return My;
}

} // namespace ombrel::bench
