// The price refresh's statements on catalogue tables made by the schema scripts, on embedded
// Firebird and on MariaDB:
// (1) the due-item selection of 500 items from 20,000 and then from 200,000 update-history rows
//     of one supplier, against the same SELECT (values written in) through the database's own
//     client library; goals: within 1.5x of the client, and the 200,000-row time within 2x of
//     the 20,000-row time (the (SupplierGUID, RefreshDate) index works);
// (2) the write road of one changed item (the snapshot with its optimisation row, then three
//     price breaks) and of one unchanged item (its category and item merges that write nothing,
//     the refresh date that moves, the stock and price reads), against the same statements run
//     as bare statements on the data connection. Items per second are the benchmark's rate; on
//     MariaDB the counter "statements" is the server's statement count per item.
// (3) a 500-row page of the 20,000 items served by GetCAT_MItems over JSON and over SOAP through
//     the web method handlers in process (request, session check with the session known, select,
//     records, reply text), against the page's SELECT (the text the data connection builds)
//     through the database's own client library; goals: served / client at most 1.2 on Firebird
//     and 2.0 on MariaDB.
// The Firebird database is made once per run in a test root; the MariaDB runs need the server of
// scripts/services and skip with the reason when it is absent. Sizes only grow, so the 20,000-row
// cases run before the 200,000-row ones.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <ibase.h>
#include <mysql.h>

#include <ombrel/catalogue/CAT_Adapters.h>
#include <ombrel/catalogue/CAT_RequestHandlers.h>
#include <ombrel/runtime/FrameworkUtils.h>
#include <ombrel/ini/IniText.h>
#include <ombrel/catalogue/_CatalogueDatabase.h>
#include <ombrel/api/_jrv_AccessControl_None.h>
#include <ombrel/api/_jrv_ActionRequests.h>
#include <ombrel/api/_jrv_ConnectionManager.h>
#include <ombrel/api/_jrv_DataSource_MySql.h>
#include <ombrel/server/JSONServer.h>
#include <ombrel/server/SoapServer.h>

#include "_API_WebMethods.h"

#include "CatalogueWebMethodCalls.h"
#include "ClientQuery.h"
#include "FirebirdCatalogue.h"
#include "IBOConnection.h"
#include "IBOSession.h"
#include "IBOStatement.h"
#include "MallocThresholds.h"
#include "MariaDbServer.h"

using namespace ombrel;
using namespace ombrel::test;

namespace {

// The allocator's thresholds as ombrel-host sets them, so that a page costs here what it costs in
// the serving process.
[[maybe_unused]] const int cHostMalloc =
    mallopt(M_TRIM_THRESHOLD, host::cMallocTrimThreshold) + mallopt(M_MMAP_THRESHOLD, host::cMallocMmapThreshold);

// All rows are due before this time (2025-12-09); the supplier of the update-history rows.
constexpr TDateTime DueBefore = 46000.5;
const std::string Supplier = "{BE0C0000-0000-0000-0000-000000000001}";

const char* const FirebirdIni =
    "[DataSource]\nDataSourceType=Firebird\nDatabaseFile=Data\\catalogue.fdb\nUser=SYSDBA\n";

// One benchmark database per kind, made on first use; Why says why there is none.
struct TBenchDatabase {
    bool Made = false;
    std::unique_ptr<TMariaDbServer> Server;
    std::string Ini, Why;
    std::int64_t Rows = 0;
};

TTestRoot& Root() {
    static TTestRoot R;
    return R;
}

// The Firebird database file: in the catalogue root's "Data" folder, or the private folder's.
std::string FirebirdPath() {
    const std::filesystem::path InRoot = Root().Root() / "Data" / "catalogue.fdb";
    return (std::filesystem::exists(InRoot) ? InRoot : Root().PrivateFolder() / "Data" / "catalogue.fdb").string();
}

// A new data source on the database (not yet in the connection manager).
std::unique_ptr<TDataSource_AbstractDB> NewSource(const TBenchDatabase& D, bool MariaDb) {
    std::unique_ptr<TDataSource_AbstractDB> Source;
    if (MariaDb)
        Source = std::make_unique<TDataSource_MySql>();
    else
        Source = std::make_unique<TDataSource_Firebird>();
    Source->ImportFromIni(TIniText::Parse(D.Ini), "DataSource");
    return Source;
}

TBenchDatabase& Database(bool MariaDb) {
    static TBenchDatabase Firebird, MySql;
    TBenchDatabase& D = MariaDb ? MySql : Firebird;
    if (D.Made)
        return D;
    D.Made = true;
    RegisterAllAdapters();
    RegisterAllRequestHandlers();
    if (!MariaDb) {
        D.Ini = FirebirdIni;
        if (!MakeFirebirdCatalogue(Root(), FB_TEMPLATE))
            D.Why = "the Firebird catalogue could not be made";
        return D;
    }
    D.Server = TMariaDbServer::Create(D.Why);
    if (!D.Server)
        return D;
    CopyCatalogueScripts("MySQL", (Root().PrivateFolder() / "Init").string());
    D.Ini = "[DataSource]\nDataSourceType=MySQL\nDBLocation=" + D.Server->Location() + "\nUser=" + D.Server->User() +
            "\nPassword=" + D.Server->Password() + "\nDatabaseName=" + D.Server->Database() + "\n";
    JRV_Result Result;
    NewSource(D, true)->Initialize(Result);
    if (!Result.Success)
        D.Why = Result.Message.empty() ? "the MariaDB catalogue could not be made" : Result.Message;
    return D;
}

// Grows the supplier's update-history rows (each with its item) to Rows.
void EnsureRows(TBenchDatabase& D, bool MariaDb, std::int64_t Rows) {
    if (D.Rows >= Rows)
        return;
    const std::string From = std::to_string(D.Rows), To = std::to_string(Rows);
    if (MariaDb) {
        const std::string Seq = " from seq_" + From + "_to_" + std::to_string(Rows - 1);
        D.Server->Run("insert into CAT_MItem (GUID, SKU, Name, Description, CreatedAt) select concat('M', lpad(seq, "
                      "35, '0')), concat('SKU', seq), concat('Item ', seq), 'A benchmark item', now()" +
                      Seq);
        D.Server->Run("insert into CAT_MItemUpdateHistory (GUID, SupplierGUID, MItemGUID, RefreshDate, CreatedAt) "
                      "select concat('H', lpad(seq, 35, '0')), '" +
                      Supplier +
                      "', concat('M', lpad(seq, 35, '0')), '2024-01-01 00:00:00' + interval seq second, now()" + Seq);
        D.Server->Run("analyze table CAT_MItem, CAT_MItemUpdateHistory");
    } else {
        // Straight through the client layer: the block's ":i" are its own variables, no parameters.
        TIB_Session Session;
        TIB_Connection Connection(Session);
        Connection.DatabaseName = FirebirdPath();
        Connection.UserName = "SYSDBA";
        Connection.Connect();
        TIB_DSQL Fill(Session);
        Fill.SetConnection(&Connection);
        Fill.SetSQL("execute block as declare i integer = " + From + "; begin while (i < " + To +
                    ") do begin insert into CAT_MItem (GUID, SKU, Name, Description, CreatedAt) values ('M' || "
                    "lpad(:i, 35, '0'), 'SKU' || :i, 'Item ' || :i, 'A benchmark item', current_timestamp); "
                    "insert into CAT_MItemUpdateHistory (GUID, SupplierGUID, MItemGUID, RefreshDate, "
                    "CreatedAt) values ('H' || lpad(:i, 35, '0'), '" +
                    Supplier +
                    "', 'M' || lpad(:i, 35, '0'), dateadd(:i second to timestamp '2024-01-01 00:00:00'), "
                    "current_timestamp); i = i + 1; end end");
        Fill.Execute();
        Fill.SetSQL("set statistics index IX_CAT_MItemUpdHist_SupRefresh");
        Fill.Execute();
        Connection.Disconnect();
    }
    D.Rows = Rows;
}

// The database of the benchmark (range 1: 0 Firebird, 1 MariaDB), grown to Rows update-history
// rows and installed in the connection manager; null after skipping.
TBenchDatabase* Prepared(benchmark::State& State, std::int64_t Rows) {
    const bool MariaDb = State.range(1) == 1;
    TBenchDatabase& D = Database(MariaDb);
    if (!D.Why.empty()) {
        State.SkipWithError(D.Why.c_str());
        return nullptr;
    }
    EnsureRows(D, MariaDb, Rows);
    GetConnectionManager().SetDataSource(NewSource(D, MariaDb));
    return &D;
}

TOwned<TActionRequest> NewRequest() {
    TOwned<TActionRequest> Request = New<TActionRequest>();
    Request->SetAccessControl(std::make_unique<TAccessControl_None>());
    // The request attaches its connection outside the timed loop.
    Request->Connection();
    return Request;
}

// ---------------------------------------------------------------------------------------------
// (1) Due items

void CheckDue(benchmark::State& State, std::int64_t Rows) {
    if (Rows != 500)
        State.SkipWithError(("the selection holds " + std::to_string(Rows) + " items").c_str());
}

void BM_DueItems(benchmark::State& State) {
    if (!Prepared(State, State.range(0)))
        return;
    TOwned<TActionRequest> Request = NewRequest();
    for (auto _ : State) {
        _CAT_MItemList Items(CAT_MItem::StaticClass());
        GetManufactureItemsForPriceUpdate(Request->Connection(), Items, Supplier, 500, 0, 1, DueBefore);
        CheckDue(State, Items.Count());
    }
}

std::string RawDueSQL(bool MariaDb) {
    const std::string Where = " C.RefreshDate AS HistoryDate, M.* FROM CAT_MItemUpdateHistory C JOIN CAT_MItem M ON "
                              "M.GUID = C.MItemGUID WHERE C.SupplierGUID = '" +
                              Supplier + "' AND C.RefreshDate < '2025-12-09 12:00:00' ORDER BY C.RefreshDate ASC";
    return MariaDb ? "SELECT" + Where + " LIMIT 500" : "SELECT FIRST 500" + Where;
}

MYSQL* MariaDbClient(benchmark::State& State, const TMariaDbServer& S) {
    MYSQL* My = mysql_init(nullptr);
    const std::string Host = S.Location().substr(0, S.Location().find(':'));
    const unsigned Port = static_cast<unsigned>(std::stoi(S.Location().substr(S.Location().find(':') + 1)));
    if (!mysql_real_connect(My, Host.c_str(), S.User().c_str(), S.Password().c_str(), S.Database().c_str(), Port,
                            nullptr, 0)) {
        State.SkipWithError(mysql_error(My));
        mysql_close(My);
        return nullptr;
    }
    return My;
}

void BM_DueItemsClientLibrary(benchmark::State& State) {
    TBenchDatabase* D = Prepared(State, State.range(0));
    if (!D)
        return;
    bench::RunClientLibrary(State, FirebirdPath(), D->Server.get(), D->Why, RawDueSQL(State.range(1) == 1), 500);
}

// ---------------------------------------------------------------------------------------------
// (2) Write roads

// The server's statement count, read on a connection of its own; 0 on Firebird.
std::int64_t ServerStatements(benchmark::State& State, const TBenchDatabase& D) {
    if (!D.Server)
        return 0;
    MYSQL* My = MariaDbClient(State, *D.Server);
    if (!My)
        return 0;
    std::int64_t Count = 0;
    if (mysql_query(My, "show global status like 'Questions'") == 0) {
        MYSQL_RES* Res = mysql_store_result(My);
        if (MYSQL_ROW Row = mysql_fetch_row(Res))
            Count = std::stoll(Row[1]);
        mysql_free_result(Res);
    }
    mysql_close(My);
    // This reading's own statement.
    return Count - 1;
}

void CountStatements(benchmark::State& State, const TBenchDatabase& D, std::int64_t Before) {
    if (D.Server && State.iterations() > 0)
        State.counters["statements"] =
            static_cast<double>(ServerStatements(State, D) - Before) / static_cast<double>(State.iterations());
    State.SetItemsProcessed(State.iterations());
}

int NextItem() {
    static int Item = 0;
    return ++Item;
}

// A GUID of the benchmark's own: Kind tells items, snapshots and breaks apart.
std::string SerialGUID(int Kind, int Serial) {
    char Text[40];
    std::snprintf(Text, sizeof Text, "{%08X-0000-0000-0000-%012d}", 0x5E0C0000 + Kind, Serial);
    return Text;
}

std::string ItemGUID(int Item) { return SerialGUID(0, Item); }

void BM_ChangedItem(benchmark::State& State) {
    TBenchDatabase* D = Prepared(State, 20000);
    if (!D)
        return;
    TOwned<TActionRequest> Request = NewRequest();
    const std::int64_t Before = ServerStatements(State, *D);
    for (auto _ : State) {
        CAT_SItemHistory Snapshot;
        Snapshot.SItemGUID = ItemGUID(NextItem() % 1000);
        Snapshot.AvailableQuantity = 100;
        Snapshot.Currency = "EUR";
        JRV_EditResultList Result;
        UpsertSItemHistory(*Request, Snapshot, Result);
        for (std::int32_t Quantity : {1, 10, 100}) {
            CAT_SItemPricing Break;
            Break.SItemHistoryGUID = Snapshot.GUID;
            Break.BreakQuantity = Quantity;
            Break.Price = 2.5 / Quantity;
            UpsertSItemPricing(*Request, Break, Result);
        }
        if (!Result.Success)
            State.SkipWithError(Result.Message.c_str());
    }
    CountStatements(State, *D, Before);
}

// The same writes as bare statements on the data connection: snapshot and optimisation row in
// one transaction, then three breaks.
void BM_ChangedItemRaw(benchmark::State& State) {
    TBenchDatabase* D = Prepared(State, 20000);
    if (!D)
        return;
    TOwned<TActionRequest> Request = NewRequest();
    auto& DB = dynamic_cast<TDataConnection_AbstractDB&>(Request->Connection());
    const std::string Upsert =
        State.range(1) == 1
            ? "INSERT INTO CAT_SItemHistoryOptimization (SItemGUID, HistoryGUID, AvailableQuantity, Currency) VALUES "
              "(:SItemGUID, :HistoryGUID, :AvailableQuantity, :Currency) ON DUPLICATE KEY UPDATE HistoryGUID = "
              "VALUES(HistoryGUID), AvailableQuantity = VALUES(AvailableQuantity), Currency = VALUES(Currency)"
            : "UPDATE OR INSERT INTO CAT_SItemHistoryOptimization(SItemGUID, HistoryGUID, AvailableQuantity, "
              "Currency) VALUES (:SItemGUID, :HistoryGUID, :AvailableQuantity, :Currency)";
    const std::int64_t Before = ServerStatements(State, *D);
    static int Serial = 0, BreakSerial = 0;
    for (auto _ : State) {
        const std::string SItem = ItemGUID(NextItem() % 1000);
        const std::string History = SerialGUID(1, ++Serial);
        DB.StartTransaction();
        auto Insert = DB.CreateRecordSet("insert into CAT_SItemHistory (GUID, CreatedAt, SItemGUID, "
                                         "AvailableQuantity, Currency) values (:GUID, :CreatedAt, :SItemGUID, "
                                         ":AvailableQuantity, :Currency)",
                                         true);
        Insert->Prepare();
        Insert->ParamByName("GUID").SetProperty_AsString(History);
        Insert->ParamByName("CreatedAt").SetProperty_AsDateTime(DueBefore);
        Insert->ParamByName("SItemGUID").SetProperty_AsString(SItem);
        Insert->ParamByName("AvailableQuantity").SetProperty_AsInteger(100);
        Insert->ParamByName("Currency").SetProperty_AsString("EUR");
        Insert->Execute();
        auto Latest = DB.CreateRecordSet(Upsert, true);
        Latest->Prepare();
        Latest->ParamByName("SItemGUID").SetProperty_AsString(SItem);
        Latest->ParamByName("HistoryGUID").SetProperty_AsString(History);
        Latest->ParamByName("AvailableQuantity").SetProperty_AsInteger(100);
        Latest->ParamByName("Currency").SetProperty_AsString("EUR");
        Latest->Execute();
        DB.CommitTransaction();
        for (std::int32_t Quantity : {1, 10, 100}) {
            DB.StartTransaction();
            auto Break = DB.CreateRecordSet("insert into CAT_SItemPricing (GUID, CreatedAt, SItemHistoryGUID, "
                                            "BreakQuantity, Price) values (:GUID, :CreatedAt, :SItemHistoryGUID, "
                                            ":BreakQuantity, :Price)",
                                            true);
            Break->Prepare();
            Break->ParamByName("GUID").SetProperty_AsString(SerialGUID(2, ++BreakSerial));
            Break->ParamByName("CreatedAt").SetProperty_AsDateTime(DueBefore);
            Break->ParamByName("SItemHistoryGUID").SetProperty_AsString(History);
            Break->ParamByName("BreakQuantity").SetProperty_AsInteger(Quantity);
            Break->ParamByName("Price").SetProperty_AsFloat(2.5 / Quantity);
            Break->Execute();
            DB.CommitTransaction();
        }
    }
    CountStatements(State, *D, Before);
}

// A supplier item whose category and values the refresh sees again unchanged.
struct TUnchangedItem {
    std::string Org, Category, MItem;
};

TUnchangedItem MakeUnchangedItem(TActionRequest& Request) {
    TUnchangedItem Item;
    CAT_SOrganization Organization;
    Organization.HRID = "bench seller";
    JRV_EditResultList Result;
    UpsertSOrganization(Request, Organization, Result, true);
    Item.Org = Organization.GUID;
    CAT_SItemCategory Category;
    Category.HRID = "bench parts";
    Category.SOrganizationGUID = Item.Org;
    UpsertSItemCategory(Request, Category, Result);
    Item.Category = Category.GUID;
    // The first item of the update-history rows.
    Item.MItem = "M" + std::string(35, '0');
    return Item;
}

void MergeUnchanged(TActionRequest& Request, const TUnchangedItem& Keys, TDateTime RefreshDate,
                    benchmark::State& State) {
    CAT_SItemCategory Category;
    Category.HRID = "bench parts";
    Category.SOrganizationGUID = Keys.Org;
    JRV_EditResultList Result;
    UpsertSItemCategory(Request, Category, Result);
    CAT_SItem Item;
    Item.SKU = "BENCH-1";
    Item.MItemGUID = Keys.MItem;
    Item.SItemCategoryGUID = Keys.Category;
    Item.Description = "An item the refresh sees unchanged";
    UpsertSItem(Request, Item, Keys.Org, Result);
    CAT_MItemUpdateHistory History;
    History.SupplierGUID = Supplier;
    History.MItemGUID = Keys.MItem;
    History.RefreshDate = RefreshDate;
    UpsertCATMItemUpdateHistroy(Request, History, Result);
    if (!Result.Success)
        State.SkipWithError(Result.Message.c_str());
    std::vector<TPriceQuantity> Prices;
    benchmark::DoNotOptimize(IsItemQuantityChanged(Request.Connection(), Item.GUID, 100));
    benchmark::DoNotOptimize(Find_LastestSItemPricing(Request.Connection(), Item.GUID, Prices));
}

void BM_UnchangedItem(benchmark::State& State) {
    TBenchDatabase* D = Prepared(State, 20000);
    if (!D)
        return;
    TOwned<TActionRequest> Request = NewRequest();
    const TUnchangedItem Keys = MakeUnchangedItem(*Request);
    MergeUnchanged(*Request, Keys, DueBefore, State);
    const std::int64_t Before = ServerStatements(State, *D);
    int Pass = 0;
    for (auto _ : State)
        MergeUnchanged(*Request, Keys, DueBefore + ++Pass / 86400.0, State);
    CountStatements(State, *D, Before);
}

// ---------------------------------------------------------------------------------------------
// (3) A page served

// The in-process calls of the web method tests, with the session double of their identity client.
struct TPageCalls : test::TWebMethodCalls {
    using test::TWebMethodCalls::Post;
    static void Serve() {
        static const bool Registered = [] {
            Initialize_API_WebMethods();
            ISClientClass = test::MakeOneSessionClient;
            cAdministratorAccountID = test::cAdministratorsAccount;
            return true;
        }();
        benchmark::DoNotOptimize(Registered);
    }
};

std::size_t Occurrences(const std::string& Text, const std::string& Part) {
    std::size_t Count = 0;
    for (std::size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + Part.size()))
        ++Count;
    return Count;
}

// Range 0: the form (0 JSON, 1 SOAP).
void BM_PageServed(benchmark::State& State) {
    if (!Prepared(State, 20000))
        return;
    TPageCalls::Serve();
    const bool Soap = State.range(0) == 1;
    const std::string Session = test::cSession;
    const std::string Query = Soap ? "cls=soap" : "cls=json&jsonmethod=GetCAT_MItems";
    const std::string Body =
        Soap ? "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
               "<soap:Header><SessionID>" +
                   Session +
                   "</SessionID></soap:Header><soap:Body><GetCAT_MItems><InputCursor></InputCursor>"
                   "</GetCAT_MItems></soap:Body></soap:Envelope>"
             : "{\"SessionID\":\"" + Session + "\"}";
    const std::string Key = Soap ? "<HRID" : "\"HRID\":";
    std::size_t Bytes = 0;
    for (auto _ : State) {
        const std::string Reply =
            Soap ? TPageCalls::Post<TSoapServer>(Query, Body) : TPageCalls::Post<TJSONServer>(Query, Body);
        // The check reads the whole reply; it is not part of serving it.
        State.PauseTiming();
        Bytes = Reply.size();
        const bool Whole = Occurrences(Reply, Key) == 500;
        State.ResumeTiming();
        if (!Whole) {
            State.SkipWithError(("the page holds no 500 records: " + Reply.substr(0, 300)).c_str());
            break;
        }
    }
    State.counters["bytes"] = static_cast<double>(Bytes);
}

void BM_PageClientLibrary(benchmark::State& State) {
    TBenchDatabase* D = Prepared(State, 20000);
    if (!D)
        return;
    TOwned<TActionRequest> Request = NewRequest();
    auto& DB = dynamic_cast<TDataConnection_AbstractDB&>(Request->Connection());
    const std::string Table = GetAdapterManager().GetAdapterByClass(CAT_MItem::StaticClass())->GetTableName();
    const std::string SQL = DB.ConstructSelectStatement(Table, "", std::string::npos, 500, 0);
    bench::RunClientLibrary(State, FirebirdPath(), D->Server.get(), D->Why, SQL, 500);
    State.SetLabel(SQL);
}

// Args: update-history rows, database (0 Firebird, 1 MariaDB).
void DueSizes(benchmark::internal::Benchmark* B) {
    B->ArgNames({"rows", "mariadb"});
    B->Unit(benchmark::kMillisecond);
}

void Kinds(benchmark::internal::Benchmark* B) {
    B->ArgNames({"", "mariadb"});
    for (int Db : {0, 1})
        B->Args({0, Db});
    B->Unit(benchmark::kMicrosecond);
}

// Args: form (0 JSON, 1 SOAP; none for the client), database (0 Firebird, 1 MariaDB).
void Pages(benchmark::internal::Benchmark* B) {
    B->ArgNames({"soap", "mariadb"});
    B->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_DueItems)->Apply(DueSizes)->Args({20000, 0})->Args({20000, 1});
BENCHMARK(BM_DueItemsClientLibrary)->Apply(DueSizes)->Args({20000, 0})->Args({20000, 1});
BENCHMARK(BM_ChangedItem)->Apply(Kinds);
BENCHMARK(BM_ChangedItemRaw)->Apply(Kinds);
BENCHMARK(BM_UnchangedItem)->Apply(Kinds);
BENCHMARK(BM_PageServed)->Apply(Pages)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1});
BENCHMARK(BM_PageClientLibrary)->Apply(Pages)->Args({0, 0})->Args({0, 1});
BENCHMARK(BM_DueItems)->Apply(DueSizes)->Args({200000, 0})->Args({200000, 1});
BENCHMARK(BM_DueItemsClientLibrary)->Apply(DueSizes)->Args({200000, 0})->Args({200000, 1});

} // namespace
