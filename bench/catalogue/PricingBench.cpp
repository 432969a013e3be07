// GETCAT_PricingDetails' body, FindPricingDetails_For_MItemGUIDs (its stored part: ordinary
// suppliers' latest snapshots; no live-mode supplier), for 1, 20, 50 and 500 manufactured items
// out of 100,000, each offered by two suppliers with a two-break snapshot, on embedded Firebird
// and on MariaDB, against the same statements (the ordinary suppliers, the pricing rows with the
// GUIDs written in, the live-mode suppliers) run through the database's own client library
// (prepared, executed and every column of every row fetched per query). Goal: at most 1.5x the
// client's time.
// The Firebird catalogue is made once in <build>/bench-data; the MariaDB runs need the server of
// scripts/services and skip with the reason when it is absent.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <ombrel/server/Catalog.h>
#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/server/XApp.h>
#include <ombrel/catalogue/_CatalogueDatabasePricing.h>
#include <ombrel/catalogue/_SupplierCache.h>
#include <ombrel/api/_jrv_DataSource_Firebird.h>
#include <ombrel/api/_jrv_DataSource_MySql.h>
#include <ombrel/api/_jrv_Utilities.h>

#include "ClientQuery.h"
#include "FirebirdBenchDatabase.h"
#include "MariaDbServer.h"

using namespace ombrel;
using namespace ombrel::test;

namespace {

constexpr int cItems = 100000;

std::string ItemGUID(int I) {
    const std::string N = std::to_string(I);
    return "{M" + std::string(35 - N.size(), '0') + N + "}";
}

// The seeding statements, per kind: a maker and its category, two suppliers with their
// organisations and categories, the items, and for each item and supplier a supplier item, its
// latest snapshot and two price breaks. Row GUIDs are 38 characters: "{", a prefix, the row
// number padded with zeros, "}".
std::vector<std::string> SeedStatements(bool MySQL) {
    const std::string Row = MySQL ? "seq" : ":i";
    auto Guid = [&](const std::string& Prefix) {
        const std::string Pad = "lpad(" + Row + ", " + std::to_string(36 - Prefix.size()) + ", '0')";
        return MySQL ? "concat('{" + Prefix + "', " + Pad + ", '}')" : "'{" + Prefix + "' || " + Pad + " || '}'";
    };
    auto Text = [&](const std::string& Prefix) {
        return MySQL ? "concat('" + Prefix + "', seq)" : "'" + Prefix + "' || :i";
    };
    // One row per item number: MySQL selects from its sequence table, Firebird loops.
    auto PerItem = [&](const std::string& Into, const std::string& Values) {
        if (MySQL)
            return Into + " select " + Values + " from seq_0_to_" + std::to_string(cItems - 1);
        return "execute block as declare i integer = 0; begin while (i < " + std::to_string(cItems) + ") do begin " +
               Into + " values (" + Values + "); i = i + 1; end end";
    };
    std::vector<std::string> S{
        "insert into CAT_MOrganization (GUID, Name) values ('{MO}', 'Maker')",
        "insert into CAT_MItemCategory (GUID, Name, OrganizationGUID) values ('{MC}', 'Parts', '{MO}')",
        PerItem("insert into CAT_MItem (GUID, Name, SKU, Description, MItemCategoryGUID)",
                Guid("M") + ", " + Text("Item ") + ", " + Text("PN-") + ", " + Text("About item ") + ", '{MC}'")};
    for (const std::string X : {"A", "B"}) {
        S.push_back("insert into CAT_Supplier (GUID, Name, IsActive) values ('{SUP" + X + "}', 'Supplier " + X +
                    "', 1)");
        S.push_back("insert into CAT_SupplierOptions (GUID, SupplierGUID, Data, " +
                    std::string(MySQL ? "`Interval`" : "Interval") + ") values ('{OPT" + X + "}', '{SUP" + X +
                    "}', '', 86400)");
        S.push_back("insert into CAT_SOrganization (GUID, SupplierGUID, Name) values ('{SO" + X + "}', '{SUP" + X +
                    "}', 'Org " + X + "')");
        S.push_back("insert into CAT_SItemCategory (GUID, Name, SOrganizationGUID) values ('{SC" + X + "}', 'Cat " + X +
                    "', '{SO" + X + "}')");
        S.push_back(PerItem("insert into CAT_SItem (GUID, SKU, Description, URL, MItemGUID, SItemCategoryGUID)",
                            Guid(X) + ", " + Text(X + "-") + ", " + Text("Offer of ") + ", 'http://127.0.0.1/', " +
                                Guid("M") + ", '{SC" + X + "}'"));
        S.push_back(
            PerItem("insert into CAT_SItemHistoryOptimization (SItemGUID, HistoryGUID, AvailableQuantity, Currency)",
                    Guid(X) + ", " + Guid("H" + X) + ", 100, 'USD'"));
        S.push_back(PerItem("insert into CAT_SItemPricing (GUID, SItemHistoryGUID, BreakQuantity, Price)",
                            Guid("P1" + X) + ", " + Guid("H" + X) + ", 1, 1.5"));
        S.push_back(PerItem("insert into CAT_SItemPricing (GUID, SItemHistoryGUID, BreakQuantity, Price)",
                            Guid("P2" + X) + ", " + Guid("H" + X) + ", 100, 0.75"));
    }
    return S;
}

// MariaDB through the connector; Firebird through the client layer, which leaves the
// execute blocks' variables alone (the connector would take them for parameters).
void Seed(TDataSource_AbstractDB& Source, bool MySQL, const std::string& FirebirdPath) {
    if (MySQL) {
        auto Connection = Source.CreateDBConnection();
        std::vector<std::string> Statements = SeedStatements(true);
        // Index statistics of the seeded rows, so the server plans as on a catalogue in use.
        Statements.push_back("analyze table CAT_MItem, CAT_SItem, CAT_SItemHistoryOptimization, CAT_SItemPricing, "
                             "CAT_SItemCategory, CAT_SOrganization, CAT_MItemCategory, CAT_MOrganization, "
                             "CAT_Supplier, CAT_SupplierOptions");
        for (const std::string& SQL : Statements) {
            try {
                Connection->ExecuteStatement(SQL);
            } catch (const std::exception& E) {
                throw std::runtime_error(E.what() + std::string("\n") + SQL);
            }
        }
        return;
    }
    bench::RunFirebirdStatements(FirebirdPath, SeedStatements(false));
}

// A catalogue root for the schema scripts, the template and the Firebird database.
std::string PrepareRoot() {
    const std::filesystem::path Dir = std::filesystem::path(OMBREL_BENCH_DATA_DIR) / "pricing-root";
    std::filesystem::create_directories(Dir);
    bench::UseBenchFirebirdLocks();
    setenv("OMBREL_ROOT_DIRECTORY", Dir.c_str(), 1);
    FreeXApp();
    FreeCatalog();
    const std::filesystem::path Init = std::filesystem::path(GetPrivateFolder()) / "Init";
    std::filesystem::create_directories(Init);
    for (const char* Script : {"Firebird_CreateTables.sql", "MySQL_CreateTables.sql"})
        std::filesystem::copy_file(std::filesystem::path(OMBREL_CATALOGUE_SCHEMA_DIR) / Script, Init / Script,
                                   std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(OMBREL_FB_TEMPLATE, std::filesystem::path(GetPrivateFolder()) / "FirebirdDbTemplate.fdb",
                               std::filesystem::copy_options::overwrite_existing);
    return (Dir / "Data" / "pricing.fdb").string();
}

struct TBenchDatabases {
    std::unique_ptr<TDataSource_Firebird> Firebird;
    std::string FirebirdPath;
    std::unique_ptr<TMariaDbServer> Server;
    std::unique_ptr<TDataSource_MySql> MySql;
    std::string MariaDbWhy;
};

TBenchDatabases& Databases() {
    static TBenchDatabases D = [] {
        TBenchDatabases R;
        R.FirebirdPath = PrepareRoot();
        const bool Made = std::filesystem::exists(R.FirebirdPath);
        R.Firebird = std::make_unique<TDataSource_Firebird>();
        R.Firebird->SetDatabaseFile(R.FirebirdPath);
        if (!Made) {
            JRV_Result Result;
            R.Firebird->Initialize(Result);
            if (!Result.Success)
                throw std::runtime_error(Result.Message);
            Seed(*R.Firebird, false, R.FirebirdPath);
        }
        R.Server = TMariaDbServer::Create(R.MariaDbWhy);
        if (R.Server) {
            R.MySql = std::make_unique<TDataSource_MySql>();
            R.MySql->Connector().DBLocation = R.Server->Location();
            R.MySql->Connector().DBUserID = R.Server->User();
            R.MySql->Connector().DBPassword = R.Server->Password();
            R.MySql->Connector().DBName = R.Server->Database();
            JRV_Result Result;
            R.MySql->Initialize(Result);
            if (!Result.Success)
                throw std::runtime_error(Result.Message);
            Seed(*R.MySql, true, {});
        }
        return R;
    }();
    return D;
}

// Range 0: the number of GUIDs, spread over the table.
std::vector<std::string> Requested(benchmark::State& State) {
    std::vector<std::string> GUIDs;
    const int Count = static_cast<int>(State.range(0));
    for (int I = 0; I < Count; ++I)
        GUIDs.push_back(ItemGUID(I * (cItems / Count)));
    return GUIDs;
}

TDataSource_AbstractDB* SourceOf(benchmark::State& State) {
    TBenchDatabases& D = Databases();
    if (State.range(1) == 0)
        return D.Firebird.get();
    if (!D.MySql)
        State.SkipWithError(D.MariaDbWhy.c_str());
    return D.MySql.get();
}

void CheckRows(benchmark::State& State, std::int64_t Rows) {
    if (Rows != State.range(0) * 4)
        State.SkipWithError(("the query gave " + std::to_string(Rows) + " rows").c_str());
}

void BM_FindPricingDetails(benchmark::State& State) {
    TDataSource_AbstractDB* Source = SourceOf(State);
    if (!Source)
        return;
    auto Connection = Source->CreateDBConnection();
    TOwned<_StringList> GUIDs = New<_StringList>();
    for (const std::string& G : Requested(State))
        GUIDs->Add(G);
    for (auto _ : State) {
        _CAT_PricingDetailList Details(CAT_PricingDetail::StaticClass());
        FindPricingDetails_For_MItemGUIDs(*Connection, *GUIDs, Details);
        CheckRows(State, Details.Count());
    }
}

// The stored part's statement with the item and supplier GUIDs written in; MariaDB orders the
// rows in the statement, Firebird's are ordered after reading.
std::string LiteralStatement(benchmark::State& State) {
    std::string List;
    for (const std::string& G : Requested(State))
        List += (List.empty() ? "'" : ", '") + G + "'";
    return "SELECT M.GUID AS MItem_GUID, M.Name AS MItem_Name, M.SKU AS MItem_SKU, M.Description AS "
           "MItem_Description, CAT_MOrganization.GUID AS MOrganization_GUID, CAT_MOrganization.Name AS "
           "MOrganization_Name, CAT_MItemCategory.GUID AS MItemCategory_GUID, CAT_MItemCategory.Name AS "
           "MItemCategory_Name, CAT_MItemCategory.Description AS MItemCategory_Description, S.GUID AS SItem_GUID, "
           "S.SKU AS SItem_SKU, S.Description AS SItem_Description, S.URL AS SItem_URL, S.PricingLastCheckedAt AS "
           "SItem_PricingLastCheckedAt, CAT_SItemCategory.GUID AS SItemCategory_GUID, CAT_SItemCategory.Name AS "
           "SItemCategory_Name, CAT_SItemCategory.Description AS SItemCategory_Description, CAT_SOrganization.GUID "
           "AS SOrganization_GUID, CAT_SOrganization.Name AS SOrganization_Name, HO.HistoryGUID AS "
           "SItemHistory_GUID, CURRENT_TIMESTAMP AS SItemHistory_CreatedAt, CURRENT_TIMESTAMP AS "
           "SItemHistory_LastModifiedAt, HO.AvailableQuantity AS SItemHistory_AvailableQuantity, HO.Currency AS "
           "SItemHistory_Currency, CAT_SItemPricing.GUID AS SItemPricing_GUID, CAT_SItemPricing.BreakQuantity AS "
           "SItemPricing_BreakQuantity, CAT_SItemPricing.Price AS SItemPricing_Price, CAT_Supplier.GUID AS "
           "SItemSupplierGUID, CAT_Supplier.Name AS SItemSupplierName FROM CAT_MItem M LEFT JOIN CAT_SItem S ON "
           "S.MItemGUID = M.GUID LEFT JOIN CAT_SItemHistoryOptimization HO ON HO.SItemGUID = S.GUID LEFT JOIN "
           "CAT_SItemPricing ON CAT_SItemPricing.SItemHistoryGUID = HO.HistoryGUID LEFT JOIN CAT_SItemCategory ON "
           "CAT_SItemCategory.GUID = S.SItemCategoryGUID LEFT JOIN CAT_SOrganization ON CAT_SOrganization.GUID = "
           "CAT_SItemCategory.SOrganizationGUID LEFT JOIN CAT_MItemCategory ON M.MItemCategoryGUID = "
           "CAT_MItemCategory.GUID LEFT JOIN CAT_MOrganization ON CAT_MOrganization.GUID = "
           "CAT_MItemCategory.OrganizationGUID LEFT JOIN CAT_Supplier ON CAT_SOrganization.SupplierGUID = "
           "CAT_Supplier.GUID WHERE M.GUID IN (" +
           List + ") AND CAT_SOrganization.SupplierGUID IN ('{SUPA}', '{SUPB}')" +
           (State.range(1) == 1 ? " ORDER BY CAT_Supplier.Name, S.SKU, CAT_SItemPricing.BreakQuantity" : "");
}

// The supplier statements of the finder with the live-mode interval written in.
std::string SuppliersStatement(bool LiveMode) {
    const std::string Interval = std::to_string(cLiveModeInterval);
    return "SELECT S.GUID AS SupplierGUID FROM CAT_Supplier S LEFT JOIN CAT_SupplierOptions SO ON S.GUID = "
           "SO.SupplierGUID WHERE S.IsActive = 1" +
           (LiveMode ? " AND SO.Interval = " + Interval
                     : " AND (SO.Interval <> " + Interval + " OR SO.Interval IS NULL)");
}

// The finder's three statements through the client library on every iteration.
template <class Client>
void RunFinderStatements(benchmark::State& State, Client& Query) {
    const std::string Ordinary = SuppliersStatement(false), Pricing = LiteralStatement(State),
                      Live = SuppliersStatement(true);
    for (auto _ : State) {
        std::size_t Sum = 0;
        std::int64_t Rows = 0;
        try {
            if (Query.Run(Ordinary, Sum) != 2)
                throw std::runtime_error("the ordinary suppliers are not the two seeded ones");
            Rows = Query.Run(Pricing, Sum);
            Query.Run(Live, Sum);
        } catch (const std::exception& E) {
            State.SkipWithError(E.what());
            break;
        }
        benchmark::DoNotOptimize(Sum);
        if (Rows != State.range(0) * 4) {
            State.SkipWithError(("the query gave " + std::to_string(Rows) + " rows").c_str());
            break;
        }
    }
}

void BM_ClientLibrary(benchmark::State& State) {
    TBenchDatabases& D = Databases();
    try {
        if (State.range(1) == 0) {
            bench::TFirebirdClientQuery Query(D.FirebirdPath);
            RunFinderStatements(State, Query);
        } else if (D.Server) {
            bench::TMariaDbClientQuery Query(*D.Server);
            RunFinderStatements(State, Query);
        } else
            State.SkipWithError(D.MariaDbWhy.c_str());
    } catch (const std::exception& E) {
        State.SkipWithError(E.what());
    }
}

// Args: GUIDs, database (0 Firebird, 1 MariaDB).
void Lists(benchmark::internal::Benchmark* B) {
    B->ArgNames({"guids", "mariadb"});
    for (int Db : {0, 1})
        for (int Count : {1, 20, 50, 500})
            B->Args({Count, Db});
    B->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_FindPricingDetails)->Apply(Lists);
BENCHMARK(BM_ClientLibrary)->Apply(Lists);

} // namespace
