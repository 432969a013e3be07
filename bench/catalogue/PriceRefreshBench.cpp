// The background price refresh of PRICE_REFRESH_BENCH_ITEMS due items (10,000 by default) through the
// real Tessaly.so and the stub brands of Supplier_Bench.so (no delay; every item found, three
// breaks), on embedded Firebird (a file) and on MariaDB (the server of scripts/services; skipped
// with the reason without it), with 1 and 4 refresh threads at once, each over its own brand: a
// pass where every price changed (a snapshot per item) and one where nothing changed.
// Beside each, in the same run, on the same database and client library, the peer: the same
// searches, then one item's rows (category, supplier item, snapshot with its optimisation row,
// breaks, refresh date) read and written by statements prepared once on the data connection, one
// transaction per item. Counters: items per second per supplier of the refresh and of the peer,
// their ratio (goal: at least 0.5), and statements and commits per item of each (Firebird: counted
// through the client layer's SQL monitor; MariaDB: the server's Questions and Com_commit).
// Before its first measured pass each brand runs one pass that makes its rows.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <mysql.h>

#include <ole/guid.h>

#include <ombrel/catalogue/CAT_Adapters.h>
#include <ombrel/catalogue/CAT_RequestHandlers.h>
#include <ombrel/runtime/Clock.h>
#include <ombrel/ini/IniText.h>
#include <ombrel/catalogue/SupplierPriceUpdateThread.h>
#include <ombrel/catalogue/SupplierSourceClass.h>
#include <ombrel/catalogue/SupplierSystemOwners.h>
#include <ombrel/firebird/SystemConnectorsIBO.h>
#include <ombrel/catalogue/_RT_Supplier_Procs.h>
#include <ombrel/api/_jrv_AccessControl_None.h>
#include <ombrel/api/_jrv_ActionRequests.h>
#include <ombrel/api/_jrv_CRUDImplementations.h>
#include <ombrel/api/_jrv_ConnectionManager.h>
#include <ombrel/api/_jrv_DataSource_MySql.h>

#include "CatalogueTableCases.h"
#include "FirebirdCatalogue.h"
#include "IBOMonitor.h"
#include "MariaDbServer.h"

using namespace ombrel;
using namespace ombrel::test;

namespace {

// How many brands the catalogue and the plugin are given. The suppliers argument indexes vectors
// filled up to this count, so it must not exceed it.
constexpr int cBrands = 4;

// A missing, non-numeric, zero or negative value gives 10000. The value must not change during a
// run, because the items are inserted once and PeerPass checks its total against it. AddItems can
// make at most 1,000,000 items, the number of six-digit SKUs.
int ItemCount() {
    const char* Text = std::getenv("PRICE_REFRESH_BENCH_ITEMS");
    return Text && std::atoi(Text) > 0 ? std::atoi(Text) : 10000;
}

// Index 0 gives "Bench1". The same name serves as the supplier's, as that of one of its
// organisations and as the brand handed to the plugin, so these have to stay equal.
std::string Brand(int Index) { return "Bench" + std::to_string(Index + 1); }
std::string PeerOrganization(int Index) { return "Peer" + std::to_string(Index + 1); }

// The stub's options: every item with three breaks whose prices Generation moves.
std::string StubOptions(int Items, int Generation) {
    std::string Text;
    Text.reserve(static_cast<std::size_t>(Items) * 80);
    // The result has two digits, 10 to 59, and two generations in a row differ. Generation 0 gives
    // the prices 0.10, 0.019 and 0.018; generation 7 gives 0.17, 0.019 and 0.018. The first break
    // thus moves at every step, the other two only when the tens digit changes, and the prices
    // repeat after 50 generations.
    const std::string Cents = std::to_string(10 + Generation % 50);
    for (int I = 0; I < Items; ++I) {
        char SKU[16];
        std::snprintf(SKU, sizeof SKU, "BENCH%06d", I);
        Text += "item=" + std::string(SKU) + "|S" + SKU + "|Maker|Bench part|100|0." + Cents + "@1,0.0" +
                Cents.substr(0, 1) + "9@10,0.0" + Cents.substr(0, 1) + "8@100|\n";
    }
    return Text;
}

// Counts the statements and commits of the process's data connections (Firebird).
class TStatementCounter : public TIB_Monitor {
public:
    // Making the object installs it as the monitor, after its groups and handler are set;
    // destroying it removes it again, so no monitor pointer outlives the object.
    TStatementCounter() {
        SetMonitorGroups(mgStatement | mgTransaction);
        SetStatementGroups(sgExecute);
        // Events are told apart by the prefix of the monitor's text. Transaction events other than
        // a commit, such as a start or a rollback, match neither prefix and are not counted.
        OnMonitorOutput = [this](TIB_Monitor&, std::string_view Text) {
            if (Text.starts_with("[Transaction] Commit"))
                ++Commits;
            else if (Text.starts_with("[Statement]"))
                ++Statements;
        };
        SetEnabled(true);
        SetIBMonitor(this);
    }
    ~TStatementCounter() override { SetIBMonitor(nullptr); }
    // Atomic, because the work being counted runs on up to four threads at once.
    std::atomic<std::int64_t> Statements{0}, Commits{0};
};

struct TCounts {
    std::int64_t Statements = 0, Commits = 0;
};

// One catalogue per database kind, made on first use; Why says why there is none.
struct TBenchCatalogue {
    // Set before the catalogue is built, so a failed attempt is not repeated by the next benchmark
    // case.
    bool Made = false;
    // Set only for MariaDB. MakeDue and Timed use its presence to choose the SQL dialect and the
    // way of counting.
    std::unique_ptr<TMariaDbServer> Server;
    std::string Ini, Why;
    // Both are indexed by brand. Organizations holds the peers' organisations only.
    std::vector<std::string> Suppliers, Organizations;
    // The brands that already have their rows, as "ours0" for the refresh and "peer0" for the
    // peer.
    std::set<std::string> Warm;
    // The generation of the options now in force. It lives here and not in the benchmark function,
    // so that each changed pass differs from the one before it, even in another case.
    int Generation = 0;
};

// The one catalogue root of the process (both kinds read their files from it).
TTestRoot& Root() {
    static TTestRoot R;
    return R;
}

// Ini must be filled before this is called. The caller owns the new source.
std::unique_ptr<TDataSource_AbstractDB> NewSource(const TBenchCatalogue& C, bool MariaDb) {
    std::unique_ptr<TDataSource_AbstractDB> Source;
    if (MariaDb)
        Source = std::make_unique<TDataSource_MySql>();
    else
        Source = std::make_unique<TDataSource_Firebird>();
    Source->ImportFromIni(TIniText::Parse(C.Ini), "DataSource");
    return Source;
}

std::string Add(CAT_Record& Record) {
    std::string Message;
    // An empty GUID means that the insert failed; its message becomes an exception, which
    // Catalogue turns into the reason for skipping.
    const std::string GUID = AddThroughGenericAdd(Record, Message);
    if (GUID.empty())
        throw std::runtime_error(Message);
    return GUID;
}

TDataConnection_AbstractDB& DB(TActionRequest& Request) {
    // The connection is reached through the request, so the request must be kept alive as long as
    // the reference is used. A connection of another kind makes the cast throw std::bad_cast.
    return dynamic_cast<TDataConnection_AbstractDB&>(Request.Connection());
}

void Execute(const std::string& SQL) {
    auto Request = InternalRequest();
    try {
        DB(*Request).ExecuteStatement(SQL);
    } catch (const std::exception& E) {
        // The statement is added to the message because the driver's text alone may not tell which
        // one failed.
        throw std::runtime_error(E.what() + std::string(": ") + SQL);
    }
}

// Items BENCH000000.. through one INSERT ... SELECT over a table of digits.
void AddItems(bool MariaDb, int Items) {
    // Ten one-row selects joined into a table with the single column D. Firebird needs a FROM in
    // each of them, hence RDB$DATABASE, which has one row.
    std::string Digits;
    for (int D = 0; D < 10; ++D)
        Digits += (D ? " UNION ALL SELECT " : "SELECT ") + std::to_string(D) + " AS D" +
                  (MariaDb ? "" : " FROM RDB$DATABASE");
    // Six copies of the digits table, one per decimal place, give each number from 0 to 999999
    // once. The digits 0, 0, 0, 0, 4, 2 make 42, so SKU BENCH000042 and GUID {BENCH-ITEM-000042}.
    // The WHERE clause of the insert keeps the numbers below Items.
    const std::string N = "(A.D * 100000 + B.D * 10000 + C.D * 1000 + E.D * 100 + F.D * 10 + G.D)";
    const std::string Padded = MariaDb ? "LPAD(" + N + ", 6, '0')" : "LPAD(CAST(" + N + " AS VARCHAR(6)), 6, '0')";
    const std::string Text = MariaDb ? "CONCAT('BENCH', " + Padded + ")" : "'BENCH' || " + Padded;
    // The peer's history insert finds the items by this GUID prefix, so the two must change
    // together.
    const std::string GUID =
        MariaDb ? "CONCAT('{BENCH-ITEM-', " + Padded + ", '}')" : "'{BENCH-ITEM-' || " + Padded + " || '}'";
    std::string From;
    for (const char* Alias : {"A", "B", "C", "E", "F", "G"})
        From += std::string(From.empty() ? "" : " CROSS JOIN ") + "(" + Digits + ") " + Alias;
    Execute("INSERT INTO CAT_MItem (GUID, HRID, Name, SKU, Description, CreatedAt) SELECT " + GUID + ", " + Text +
            ", " + Text + ", " + Text + ", 'A benchmark item', CURRENT_TIMESTAMP FROM " + From + " WHERE " + N + " < " +
            std::to_string(Items));
}

// Builds the catalogue of one database kind on the first call and returns the same object
// afterwards. Failures do not leave as exceptions from the filling step; they end in Why, which
// the caller has to check before it uses the rest.
TBenchCatalogue& Catalogue(bool MariaDb) {
    static TBenchCatalogue Firebird, MySql;
    TBenchCatalogue& C = MariaDb ? MySql : Firebird;
    if (C.Made)
        return C;
    C.Made = true;
    RegisterAllAdapters();
    RegisterAllRequestHandlers();
    if (!MariaDb) {
        C.Ini = "[DataSource]\nDataSourceType=Firebird\nDatabaseFile=Data\\catalogue.fdb\nUser=SYSDBA\n";
        if (!MakeFirebirdCatalogue(Root(), OMBREL_FB_TEMPLATE)) {
            C.Why = "the Firebird catalogue could not be made";
            return C;
        }
    } else {
        // Create is given Why to fill with the reason when there is no server.
        C.Server = TMariaDbServer::Create(C.Why);
        if (!C.Server)
            return C;
        CopyCatalogueScripts("MySQL", (Root().PrivateFolder() / "Init").string());
        C.Ini = "[DataSource]\nDataSourceType=MySQL\nDBLocation=" + C.Server->Location() +
                "\nUser=" + C.Server->User() + "\nPassword=" + C.Server->Password() +
                "\nDatabaseName=" + C.Server->Database() + "\n";
        // Why must not stay empty after a failure, since an empty Why is read as success; hence
        // the fixed text when Result brings no message.
        JRV_Result Result;
        NewSource(C, true)->Initialize(Result);
        if (!Result.Success) {
            C.Why = Result.Message.empty() ? "the MariaDB catalogue could not be made" : Result.Message;
            return C;
        }
    }
    // The data source has to be in place before the first insert, which reaches the database
    // through an internal request.
    GetConnectionManager().SetDataSource(NewSource(C, MariaDb));
    try {
        AddItems(MariaDb, ItemCount());
        for (int I = 0; I < cBrands; ++I) {
            TOwned<CAT_Supplier> Supplier = New<CAT_Supplier>();
            Supplier->HRID = Supplier->Name = Brand(I);
            Supplier->IsActive = 1;
            C.Suppliers.push_back(Add(*Supplier));
            TOwned<CAT_SupplierOptions> Options = New<CAT_SupplierOptions>();
            Options->SupplierGUID = C.Suppliers.back();
            // Generation 0 here matches the initial TBenchCatalogue::Generation, so refresh and
            // peer begin with the same prices.
            Options->Data = StubOptions(ItemCount(), 0);
            Options->Interval = 86400;
            Add(*Options);
            // The refresh and the peer each get an organisation, so that their categories and
            // items do not mix. Only the peer's GUID is kept, as TPeer writes it into its rows
            // itself.
            for (const std::string& Name : {Brand(I), PeerOrganization(I)}) {
                TOwned<CAT_SOrganization> Organization = New<CAT_SOrganization>();
                Organization->HRID = Organization->Name = Name;
                const std::string GUID = Add(*Organization);
                if (Name == PeerOrganization(I))
                    C.Organizations.push_back(GUID);
            }
        }
    } catch (const std::exception& E) {
        // The vectors may be only partly filled at this point; the non-empty Why keeps the
        // benchmark from indexing them.
        C.Why = E.what();
    }
    return C;
}

// The supplier system over the built Tessaly.so, installed once for the process.
const std::string& SupplierSystemWhy() {
    static std::unique_ptr<ISupplierSystem> System;
    // A static initialiser, so the library is loaded once and a failure is remembered as well. An
    // empty string means that the system is installed.
    static std::string Why = [] {
        // Set before the library is loaded, so that the number of brands is already in the
        // environment by then.
        setenv("TESSALY_BENCH_BRANDS", std::to_string(cBrands).c_str(), 1);
        try {
            System = LoadSupplierSystem(TESSALY_LIBRARY);
            SetSupplierSystem(System.get());
            return std::string();
        } catch (const std::exception& E) {
            return std::string(E.what());
        }
    }();
    return Why;
}

void MakeDue(const TBenchCatalogue& C) {
    // There is no WHERE clause: the rows of all suppliers, the peer's among them, go back 400
    // days, far beyond the one-day limit of TPeer::Pass. On an empty table this changes nothing.
    Execute("UPDATE CAT_MItemUpdateHistory SET RefreshDate = " +
            std::string(C.Server ? "CURRENT_TIMESTAMP - INTERVAL 400 DAY" : "DATEADD(-400 DAY TO CURRENT_TIMESTAMP)"));
}

// Gives every supplier the same new text. It is bound as a parameter and not put into the SQL,
// since it grows with the item count: up to about 80 bytes per item, so some 800 KB for 10,000
// items.
void SetOptions(int Generation) {
    auto Request = InternalRequest();
    auto Update = DB(*Request).CreateRecordSet("UPDATE CAT_SupplierOptions SET Data = :Data", true);
    Update->Prepare();
    Update->ParamByName("Data").SetProperty_AsString(StubOptions(ItemCount(), Generation));
    DB(*Request).StartTransaction();
    Update->Execute();
    DB(*Request).CommitTransaction();
}

// The peer's supplier GUID of brand Index: update-history rows of its own.
std::string PeerSupplier(int Index) { return "{BENCH-PEER-SUPPLIER-" + std::to_string(Index) + "}"; }

// The peer of one brand: statements prepared once on its own data connection, all run in one
// transaction object of its own, started and committed per item.
class TPeer {
public:
    // FRequest has to come first, as FDB refers to its connection and FTransaction is made from
    // that. FBrand is still empty while the initialisers run, so the manager is given Brand(Index)
    // instead.
    TPeer(const TBenchCatalogue& C, int Index, bool MariaDb)
        : FRequest(InternalRequest()), FDB(DB(*FRequest)), FTransaction(FDB.Connection().CreateDBTransaction()),
          FSupplier(PeerSupplier(Index)), FOrganization(C.Organizations[Index]),
          FManager(TSupplierManagerOwner::Single(SupplierSystem(), SUPPLIER_BENCH_PLUGIN, Brand(Index))) {
        if (!MariaDb)
            SetFirebirdReadCommittedLockWait(*FTransaction);
        // Statements are prepared inside a transaction, which a Firebird statement needs.
        FTransaction->StartTransaction();
        // At most 500 rows, oldest first, the same batch size that RefreshPass gives the refresh
        // threads. The two texts differ only in how each database limits a select.
        FDue = Prepared(MariaDb ? "SELECT M.GUID, M.SKU FROM CAT_MItemUpdateHistory C JOIN CAT_MItem M ON M.GUID = "
                                  "C.MItemGUID WHERE C.SupplierGUID = :S AND C.RefreshDate < :D ORDER BY "
                                  "C.RefreshDate LIMIT 500"
                                : "SELECT FIRST 500 M.GUID, M.SKU FROM CAT_MItemUpdateHistory C JOIN CAT_MItem M ON "
                                  "M.GUID = C.MItemGUID WHERE C.SupplierGUID = :S AND C.RefreshDate < :D ORDER BY "
                                  "C.RefreshDate");
        FCategory = Prepared("SELECT GUID FROM CAT_SItemCategory WHERE SOrganizationGUID = :O AND HRID = :H");
        // The category name goes into both HRID and Name, through two parameters of its own.
        FAddCategory = Prepared("INSERT INTO CAT_SItemCategory (GUID, HRID, Name, SOrganizationGUID, CreatedAt) "
                                "VALUES (:G, :H, :H2, :O, :T)");
        FItem = Prepared("SELECT GUID FROM CAT_SItem WHERE SItemCategoryGUID = :C AND SKU = :S");
        FAddItem = Prepared("INSERT INTO CAT_SItem (GUID, SKU, Description, MItemGUID, SItemCategoryGUID, "
                            "CreatedAt) VALUES (:G, :S, :D, :M, :C, :T)");
        // Gives one row per price break of the item's latest snapshot, each repeating the stock,
        // and no row for an item that has no snapshot yet.
        FLatest = Prepared("SELECT O.AvailableQuantity, P.BreakQuantity, P.Price FROM CAT_SItemHistoryOptimization O "
                           "LEFT JOIN CAT_SItemPricing P ON P.SItemHistoryGUID = O.HistoryGUID WHERE O.SItemGUID = :S");
        FAddSnapshot = Prepared("INSERT INTO CAT_SItemHistory (GUID, SItemGUID, AvailableQuantity, Currency, "
                                "CreatedAt) VALUES (:G, :S, :Q, :C, :T)");
        // Keeps one row per item that points to its newest snapshot. Both forms depend on a key of
        // the table over SItemGUID: without it they would add a row each time, and FLatest would
        // mix old breaks with new ones.
        FLatestRow = Prepared(
            MariaDb ? "INSERT INTO CAT_SItemHistoryOptimization (SItemGUID, HistoryGUID, AvailableQuantity, Currency) "
                      "VALUES (:S, :H, :Q, :C) ON DUPLICATE KEY UPDATE HistoryGUID = VALUES(HistoryGUID), "
                      "AvailableQuantity = VALUES(AvailableQuantity), Currency = VALUES(Currency)"
                    : "UPDATE OR INSERT INTO CAT_SItemHistoryOptimization (SItemGUID, HistoryGUID, AvailableQuantity, "
                      "Currency) VALUES (:S, :H, :Q, :C)");
        FAddBreak = Prepared("INSERT INTO CAT_SItemPricing (GUID, SItemHistoryGUID, BreakQuantity, Price, CreatedAt) "
                             "VALUES (:G, :H, :Q, :P, :T)");
        FRefreshed = Prepared("UPDATE CAT_MItemUpdateHistory SET RefreshDate = :D WHERE SupplierGUID = :S AND "
                              "MItemGUID = :M");
        // Update-history rows of the peer's own supplier, their GUIDs the items' with a prefix.
        FAddHistory = Prepared("INSERT INTO CAT_MItemUpdateHistory (GUID, SupplierGUID, MItemGUID, RefreshDate, "
                               "CreatedAt) SELECT " +
                               std::string(MariaDb ? "CONCAT(:P, GUID)" : "CAST(:P AS VARCHAR(8)) || GUID") +
                               ", :S, GUID, :D, :T FROM CAT_MItem WHERE GUID LIKE '{BENCH-ITEM-%'");
        FBrand = Brand(Index);
        FIndex = Index;
        // Ends the transaction that was open for preparing. The statements stay prepared and run
        // in later transactions of the same object.
        FTransaction->Commit();
    }

    // Gives the brand its options and its peer rows their update history on first use.
    void Begin(const std::string& Options, bool First) {
        // Needed before every pass, not only the first, so that the peer's searches return the
        // prices of the current generation. PeerPass calls this before the clock starts.
        SupplierSystem().Suppliers_Set_Info(FManager.Handle(), FBrand, Options);
        // The history rows exist after the first use; inserting them again would repeat the same
        // GUIDs.
        if (!First)
            return;
        FTransaction->StartTransaction();
        // The prefix, such as "P0" for the first brand, keeps the GUIDs of the peers apart, since
        // each of them derives its rows from the same items.
        FAddHistory->ParamByName("P").SetProperty_AsString("P" + std::to_string(FIndex));
        FAddHistory->ParamByName("S").SetProperty_AsString(FSupplier);
        FAddHistory->ParamByName("D").SetProperty_AsDateTime(LocalNow() - 400);
        FAddHistory->ParamByName("T").SetProperty_AsDateTime(LocalNow());
        FAddHistory->Execute();
        FTransaction->Commit();
    }

    // One pass over every due item; the items refreshed.
    int Pass() {
        // Fixed once for the whole pass. Refresh sets an item's date to the present, which is
        // later than this limit, so the item drops out of the next select; that is what ends the
        // loop. With 10,000 items there are 20 batches of 500 and a last, empty select.
        const TDateTime DueBefore = LocalNow() - 1;
        int Done = 0;
        for (;;) {
            // The batch is read completely and the cursor closed before any item is refreshed,
            // because Refresh changes the very dates that the select filters and sorts by.
            std::vector<std::pair<std::string, std::string>> Items;
            FTransaction->StartTransaction();
            FDue->ParamByName("S").SetProperty_AsString(FSupplier);
            FDue->ParamByName("D").SetProperty_AsDateTime(DueBefore);
            FDue->Open();
            for (; !FDue->EOF_(); FDue->Next())
                Items.emplace_back(FDue->FieldByName("GUID").GetProperty_AsString(),
                                   FDue->FieldByName("SKU").GetProperty_AsString());
            FDue->Close();
            if (Items.empty())
                return Done;
            for (const auto& [MItem, SKU] : Items)
                Refresh(MItem, SKU);
            Done += static_cast<int>(Items.size());
        }
    }

private:
    std::unique_ptr<TAnyDBRecordset> Prepared(const std::string& SQL) {
        // A select reads rows through a cursor; everything else runs as a command.
        auto Query = FDB.CreateRecordSet(SQL, !SQL.starts_with("SELECT"));
        // All statements share the peer's one transaction, so whatever Refresh writes for an item
        // is committed or rolled back together.
        Query->SetProperty_Transaction(FTransaction.get());
        Query->Prepare();
        return Query;
    }

    void Refresh(const std::string& MItem, const std::string& SKU) {
        TSupplierResultListOwner Results =
            TSupplierResultListOwner::SearchByManufacturePartNumber(SupplierSystem(), FManager.Handle(), SKU);
        std::vector<TOwned<TSupplierSourceClass>> Found;
        while (const TSupplierSourceRecord* Raw = Results.Next()) {
            TOwned<TSupplierSourceClass> Record = TSupplierSourceClass::CreateFromRecord(*Raw);
            // Only an exact match of the part number is written; other records that the search may
            // return are passed over.
            if (Record->ManufacturerPartNumber == SKU)
                Found.push_back(std::move(Record));
        }
        Results.Finalize();
        // One time for all rows of the item, the refresh date included.
        const TDateTime Now = LocalNow();
        FTransaction->StartTransaction();
        try {
            for (const TOwned<TSupplierSourceClass>& Record : Found)
                Write(*Record, MItem, Now);
            // The date is written even when the search found nothing; otherwise the item would
            // stay due and Pass would never end.
            FRefreshed->ParamByName("D").SetProperty_AsDateTime(Now);
            FRefreshed->ParamByName("S").SetProperty_AsString(FSupplier);
            FRefreshed->ParamByName("M").SetProperty_AsString(MItem);
            FRefreshed->Execute();
        } catch (...) {
            // Undoes the item's partial rows; the exception then goes on to Timed, which reports
            // it after all threads have ended.
            FTransaction->RollBack();
            throw;
        }
        FTransaction->Commit();
    }

    // Finds or makes the category and the item, then adds a snapshot only if stock or prices
    // differ from the latest one. For one record with three breaks whose category and item exist,
    // Refresh runs nine statements when a price changed (three selects, five inserts, the date)
    // and four when nothing did.
    void Write(const TSupplierSourceClass& Record, const std::string& MItem, TDateTime Now) {
        // A record without a category is filed under the brand's name.
        const std::string& Category = Record.Category.empty() ? FBrand : Record.Category;
        std::string CategoryGUID = Single(*FCategory, {{"O", FOrganization}, {"H", Category}});
        if (CategoryGUID.empty()) {
            CategoryGUID = ole::FormatGuid(ole::NewGuid());
            Run(*FAddCategory, {{"G", CategoryGUID}, {"H", Category}, {"H2", Category}, {"O", FOrganization}}, Now);
        }
        std::string ItemGUID = Single(*FItem, {{"C", CategoryGUID}, {"S", Record.SupplierPartNumber}});
        if (ItemGUID.empty()) {
            ItemGUID = ole::FormatGuid(ole::NewGuid());
            Run(*FAddItem,
                {{"G", ItemGUID},
                 {"S", Record.SupplierPartNumber},
                 {"D", Record.Description},
                 {"M", MItem},
                 {"C", CategoryGUID}},
                Now);
        }
        // Keyed by quantity, so the order of the breaks does not matter for the comparison below,
        // and the last price wins if a quantity occurs twice. The loop stops at the shorter of the
        // record's count and its price list.
        std::map<std::int32_t, double> Breaks;
        for (std::int32_t I = 0; I < Record.UnitPriceCount && I < Record.Pricing.Count(); ++I)
            Breaks[Record.BreakQuantity.GetItems(I)->Value] = std::strtod(Record.Pricing.Strings(I).c_str(), nullptr);
        std::map<std::int32_t, double> Stored;
        // Stays -1 when no snapshot is stored. An item without any breaks then still gets its
        // first snapshot, although both maps are empty.
        std::int32_t Stock = -1;
        FLatest->ParamByName("S").SetProperty_AsString(ItemGUID);
        FLatest->Open();
        for (; !FLatest->EOF_(); FLatest->Next()) {
            Stock = FLatest->FieldByName("AvailableQuantity").GetProperty_AsInteger();
            Stored[FLatest->FieldByName("BreakQuantity").GetProperty_AsInteger()] =
                FLatest->FieldByName("Price").GetProperty_AsFloat();
        }
        FLatest->Close();
        // Prices are compared exactly, so a value that the database returned even slightly altered
        // would count as a change.
        if (Stored == Breaks && Stock == Record.QuantityInStock)
            return;
        const std::string Snapshot = ole::FormatGuid(ole::NewGuid());
        // Run binds strings and the time only, so integers and prices are set on the statement
        // before it is called, here and below.
        FAddSnapshot->ParamByName("Q").SetProperty_AsInteger(Record.QuantityInStock);
        Run(*FAddSnapshot, {{"G", Snapshot}, {"S", ItemGUID}, {"C", Record.Currency}}, Now);
        FLatestRow->ParamByName("Q").SetProperty_AsInteger(Record.QuantityInStock);
        // No time is passed, because this statement has no parameter T.
        Run(*FLatestRow, {{"S", ItemGUID}, {"H", Snapshot}, {"C", Record.Currency}});
        for (const auto& [Quantity, Price] : Breaks) {
            FAddBreak->ParamByName("Q").SetProperty_AsInteger(Quantity);
            FAddBreak->ParamByName("P").SetProperty_AsFloat(Price);
            Run(*FAddBreak, {{"G", ole::FormatGuid(ole::NewGuid())}, {"H", Snapshot}}, Now);
        }
    }

    using TParams = std::vector<std::pair<const char*, std::string>>;
    static void Bind(TAnyDBRecordset& Query, const TParams& Params) {
        for (const auto& [Name, Value] : Params)
            Query.ParamByName(Name).SetProperty_AsString(Value);
    }
    // A Now of 0 means that the statement has no parameter T.
    static void Run(TAnyDBRecordset& Query, const TParams& Params, TDateTime Now = 0) {
        Bind(Query, Params);
        if (Now != 0)
            Query.ParamByName("T").SetProperty_AsDateTime(Now);
        Query.Execute();
    }
    // Returns the GUID of the first row, or an empty string if there is none, which Write takes as
    // the sign to insert. The query is closed so that it can be opened again with other values.
    static std::string Single(TAnyDBRecordset& Query, const TParams& Params) {
        Bind(Query, Params);
        Query.Open();
        std::string GUID = Query.EOF_() ? std::string() : Query.FieldByName("GUID").GetProperty_AsString();
        Query.Close();
        return GUID;
    }

    // The order matters: members are destroyed from the last to the first, so the statements go
    // before the transaction they use, and the request with its connection goes last.
    std::unique_ptr<TActionRequest> FRequest;
    TDataConnection_AbstractDB& FDB;
    std::unique_ptr<TAnyDBTransaction> FTransaction;
    std::string FSupplier, FOrganization, FBrand;
    TSupplierManagerOwner FManager;
    int FIndex = 0;
    std::unique_ptr<TAnyDBRecordset> FDue, FCategory, FAddCategory, FItem, FAddItem, FLatest, FAddSnapshot, FLatestRow,
        FAddBreak, FRefreshed, FAddHistory;
};

// The server's statement and commit counts (MariaDB), read on a connection of its own.
TCounts ServerCounts(const TMariaDbServer& S) {
    // The figures are totals for the whole server since its start, over all connections. Timed
    // therefore uses the difference of two readings, and other clients of the server at that time
    // would be counted too. If the connection fails, no figures are read.
    TCounts Counts;
    MYSQL* My = mysql_init(nullptr);
    // Location is split at its first colon into host and port.
    const std::string Host = S.Location().substr(0, S.Location().find(':'));
    const unsigned Port = static_cast<unsigned>(std::stoi(S.Location().substr(S.Location().find(':') + 1)));
    if (mysql_real_connect(My, Host.c_str(), S.User().c_str(), S.Password().c_str(), S.Database().c_str(), Port,
                           nullptr, 0) &&
        mysql_query(My, "show global status where Variable_name in ('Questions', 'Com_commit')") == 0) {
        MYSQL_RES* Res = mysql_store_result(My);
        while (MYSQL_ROW Row = mysql_fetch_row(Res))
            (std::string(Row[0]) == "Questions" ? Counts.Statements : Counts.Commits) = std::stoll(Row[1]);
        mysql_free_result(Res);
        // This reading's own statement.
        --Counts.Statements;
    }
    mysql_close(My);
    return Counts;
}

// Runs Work on one thread per brand at once; the seconds from the start to the last one's end
// and the statements and commits made meanwhile.
template <class TWork>
double Timed(const TBenchCatalogue& C, int Suppliers, TWork Work, TCounts& Counts) {
    // Made for both databases, but its figures are used only without a server. It is gone when
    // Timed returns, so the set-up between passes is not counted.
    TStatementCounter Counter;
    const TCounts Before = C.Server ? ServerCounts(*C.Server) : TCounts{};
    std::vector<std::thread> Threads;
    std::mutex Lock;
    std::string Failure;
    // The callers build their refresh threads and peers beforehand, so the time covers the
    // starting of the threads and their work, not the preparation.
    const auto Start = std::chrono::steady_clock::now();
    for (int I = 0; I < Suppliers; ++I)
        Threads.emplace_back([&, I] {
            try {
                Work(I);
            } catch (const std::exception& E) {
                // An exception that left a std::thread would end the process, so its text is kept
                // and thrown again after the join. If several threads fail, the last message
                // remains.
                std::lock_guard Guard(Lock);
                Failure = E.what();
            }
        });
    // Every thread is joined before a failure is thrown, since the threads use local variables of
    // this function by reference.
    for (std::thread& Thread : Threads)
        Thread.join();
    const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    if (!Failure.empty())
        throw std::runtime_error(Failure);
    if (C.Server) {
        const TCounts After = ServerCounts(*C.Server);
        Counts = {After.Statements - Before.Statements, After.Commits - Before.Commits};
    } else {
        Counts = {Counter.Statements.load(), Counter.Commits.load()};
    }
    return Seconds;
}

// The refresh threads' pass over every brand, and the peer's.
double RefreshPass(const TBenchCatalogue& C, int Suppliers, TCounts& Counts) {
    TPriceRefreshSettings Settings = PriceRefreshSettings();
    Settings.BatchSize = 500;
    // No history clean-up in the pass.
    Settings.CleanUpFirstHour = 25;
    std::vector<std::unique_ptr<TSupplierPriceUpdateThread>> Threads;
    for (int I = 0; I < Suppliers; ++I)
        Threads.push_back(
            std::make_unique<TSupplierPriceUpdateThread>(C.Suppliers[I], SUPPLIER_BENCH_PLUGIN, Brand(I), Settings));
    // DoWork is called directly on the threads of Timed, one object per brand.
    return Timed(
        C, Suppliers, [&](int I) { Threads[I]->DoWork(); }, Counts);
}

double PeerPass(const TBenchCatalogue& C, int Suppliers, bool MariaDb, TCounts& Counts, int Generation,
                std::set<std::string>& Warm) {
    std::vector<std::unique_ptr<TPeer>> Peers;
    const std::string Options = StubOptions(ItemCount(), Generation);
    for (int I = 0; I < Suppliers; ++I) {
        Peers.push_back(std::make_unique<TPeer>(C, I, MariaDb));
        // insert(...).second is true only the first time a brand is seen, which tells Begin to
        // make its history rows.
        Peers.back()->Begin(Options, Warm.insert("peer" + std::to_string(I)).second);
    }
    std::atomic<int> Done{0};
    const double Seconds = Timed(
        C, Suppliers, [&](int I) { Done += Peers[I]->Pass(); }, Counts);
    // Guards the comparison: a peer that skipped items would look too fast. Four suppliers with
    // 10,000 items each must give 40,000.
    if (Done != Suppliers * ItemCount())
        throw std::runtime_error("the peer refreshed " + std::to_string(Done.load()) + " items");
    return Seconds;
}

// Args: database (0 embedded Firebird, 1 MariaDB), suppliers at once, prices changed (1) or not.
void BM_PriceRefreshPass(benchmark::State& State) {
    const bool MariaDb = State.range(0) == 1;
    const int Suppliers = static_cast<int>(State.range(1));
    const bool Changed = State.range(2) == 1;
    if (!SupplierSystemWhy().empty()) {
        State.SkipWithError(SupplierSystemWhy().c_str());
        return;
    }
    TBenchCatalogue& C = Catalogue(MariaDb);
    if (!C.Why.empty()) {
        State.SkipWithError(C.Why.c_str());
        return;
    }
    // The process has one connection manager, and the case before may have left the other database
    // in it.
    GetConnectionManager().SetDataSource(NewSource(C, MariaDb));
    const double Items = static_cast<double>(ItemCount());
    double Ours = 0, Peer = 0;
    TCounts OurCounts, PeerCounts;
    try {
        for (auto _ : State) {
            // A first pass makes the rows of brands not yet refreshed.
            bool Cold = false;
            // The insert stands before the ||, so it runs for every brand. The other way round,
            // the first cold brand would keep the later ones from being recorded.
            for (int I = 0; I < Suppliers; ++I)
                Cold = C.Warm.insert("ours" + std::to_string(I)).second || Cold;
            // One cold brand is enough to run the extra pass over all brands of the case. After a
            // case with one supplier, a case with four finds brand 0 warm and the other three
            // cold.
            if (Cold) {
                MakeDue(C);
                TCounts Ignored;
                RefreshPass(C, Suppliers, Ignored);
                PeerPass(C, Suppliers, MariaDb, Ignored, C.Generation, C.Warm);
            }
            // Without this step the stored prices match only if these brands last ran at the
            // current generation. A changed pass over fewer brands must therefore not come between
            // a changed and an unchanged pass over more.
            if (Changed)
                SetOptions(++C.Generation);
            MakeDue(C);
            Ours = RefreshPass(C, Suppliers, OurCounts);
            MakeDue(C);
            Peer = PeerPass(C, Suppliers, MariaDb, PeerCounts, C.Generation, C.Warm);
            // Only the refresh counts as the benchmark's time; the updates between passes and the
            // peer are left out.
            State.SetIterationTime(Ours);
        }
    } catch (const std::exception& E) {
        State.SkipWithError(E.what());
        return;
    }
    const double Refreshed = Items * Suppliers;
    // The suppliers run at the same time, so the items of one are divided by the time of the whole
    // pass: 10,000 items in 20 seconds give 500, with one supplier or with four.
    State.counters["items_s_per_supplier"] = Items / Ours;
    State.counters["peer_items_s_per_supplier"] = Items / Peer;
    // The quotient of the times is the inverse of that of the speeds: 10 seconds for the peer and
    // 20 for the refresh give 0.5, half the peer's speed.
    State.counters["ratio"] = Peer / Ours;
    State.counters["statements_per_item"] = static_cast<double>(OurCounts.Statements) / Refreshed;
    State.counters["peer_statements_per_item"] = static_cast<double>(PeerCounts.Statements) / Refreshed;
    State.counters["commits_per_item"] = static_cast<double>(OurCounts.Commits) / Refreshed;
    State.counters["peer_commits_per_item"] = static_cast<double>(PeerCounts.Commits) / Refreshed;
}

// Eight cases of one iteration each. With more iterations the counters would describe only the
// last one, because each pass overwrites the times and counts of the one before.
BENCHMARK(BM_PriceRefreshPass)
    ->ArgNames({"mariadb", "suppliers", "changed"})
    ->ArgsProduct({{0, 1}, {1, 4}, {1, 0}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
