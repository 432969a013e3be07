// The catalogue road's statements through the embedded engine alone, at a given number of threads:
// the figure the served road is held against. The road's mix alternates a pricing request for 20
// parts (the stored and the live suppliers' selects and the stored-pricing join over the parts and
// three suppliers) with a filtered GetCAT_MItems page (the 37 parts whose SKU starts with
// "LOAD-00"); here each thread runs the same statements, with the same texts and parameters, on an
// attachment of its own, reading every column of every row as text, as the record sets do.
//
//   bench_firebird_road [--threads N] [--seconds S] [--gate N] [--attachments N] [--server HOST/PORT:FILE]
//
// Pin it with taskset -c CORES. --gate sets the engine's gate (EngineRequests; default 0: one per
// processor the process may run on). --attachments N lets the threads share N attachments, each
// request taking a free one (default 0: an attachment of its own per thread, as a host's workers
// keep them): the engine's cost of many attachments against few, side by side. Prints "threads=N requests=R seconds=S cpu_ms=C rps=X": the
// requests of the mix per second (a pricing or a page each) and the process's CPU per request, in a
// form interleave --figure 'rps=([0-9.]+)' reads. The database (the catalogue's schema, 40 parts,
// three suppliers) is made once in <build>/bench-data, or with --server once at FILE on a Firebird
// server (a server's database: the client library takes the password from ISC_PASSWORD).

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <ombrel/firebird/SystemConnectorsIBO.h>

#include "FirebirdBenchDatabase.h"
#include "IBOConnection.h"
#include "IBOSession.h"
#include "IBOStatement.h"

using namespace ombrel;

namespace {

// The schema's statements, one per ";".
std::vector<std::string> SchemaStatements() {
    std::ifstream In(std::string(OMBREL_SOURCE_DIR) + "/catalogue/service/schema/Firebird_CreateTables.sql");
    std::stringstream Text;
    Text << In.rdbuf();
    std::vector<std::string> Statements;
    std::string Statement;
    while (std::getline(Text, Statement, ';'))
        if (Statement.find_first_not_of(" \r\n\t") != std::string::npos)
            Statements.push_back(Statement);
    return Statements;
}

std::string PartGUID(int I) {
    char GUID[40];
    std::snprintf(GUID, sizeof GUID, "00000000-0000-4000-8000-%012d", I);
    return GUID;
}

std::string SupplierGUID(int I) { return PartGUID(1000 + I); }

std::vector<std::string> DatabaseStatements() {
    std::vector<std::string> Statements = SchemaStatements();
    Statements.push_back("insert into CAT_MOrganization (GUID, HRID, Name) values ('" + PartGUID(900) +
                         "', 'Texas Instruments', 'Texas Instruments')");
    Statements.push_back("insert into CAT_MItemCategory (GUID, HRID, Name, OrganizationGUID) values ('" +
                         PartGUID(901) + "', 'Amplifiers', 'Amplifiers', '" + PartGUID(900) + "')");
    for (int I = 1; I <= 40; ++I) {
        char SKU[16];
        std::snprintf(SKU, sizeof SKU, "LOAD-%04d", I);
        Statements.push_back("insert into CAT_MItem (GUID, CreatedAt, LastModifiedAt, CreatedByGUID, "
                             "LastModifiedByGUID, SKU, Description, MItemCategoryGUID) values ('" +
                             PartGUID(I) + "', current_timestamp, current_timestamp, '" + PartGUID(902) + "', '" +
                             PartGUID(902) + "', '" + SKU + "', 'load part " + SKU + "', '" + PartGUID(901) + "')");
    }
    for (int I = 0; I < 3; ++I) {
        const std::string Name = "Supplier" + std::to_string(I);
        Statements.push_back("insert into CAT_Supplier (GUID, HRID, Name, IsActive) values ('" + SupplierGUID(I) +
                             "', '" + Name + "', '" + Name + "', 1)");
        Statements.push_back("insert into CAT_SOrganization (GUID, HRID, Name, SupplierGUID) values ('" +
                             PartGUID(1100 + I) + "', '" + Name + "', '" + Name + "', '" + SupplierGUID(I) + "')");
        Statements.push_back("insert into CAT_SupplierOptions (GUID, SupplierGUID, FileName) values ('" +
                             PartGUID(1200 + I) + "', '" + SupplierGUID(I) + "', 'Supplier_Stub.so')");
    }
    return Statements;
}

// The embedded database, or the one on Server, made when it is not there yet.
std::string Database(const std::string& Server) {
    if (Server.empty())
        return bench::FirebirdBenchDatabase("firebird-road.fdb", DatabaseStatements());
    bool Made = false;
    try {
        CreateFirebirdDatabase(Server);
        Made = true;
    } catch (const std::exception&) {
        // there already: used as it is
    }
    if (Made)
        bench::RunFirebirdStatements(Server, DatabaseStatements());
    return Server;
}

// "A AS A_" for each of the stored-pricing join's columns, as the road's statement names them.
std::string StoredPricingSQL() {
    const char* const Columns[][2] = {
        {"M.GUID", "MItem_GUID"},
        {"M.Name", "MItem_Name"},
        {"M.SKU", "MItem_SKU"},
        {"M.Description", "MItem_Description"},
        {"CAT_MOrganization.GUID", "MOrganization_GUID"},
        {"CAT_MOrganization.Name", "MOrganization_Name"},
        {"CAT_MItemCategory.GUID", "MItemCategory_GUID"},
        {"CAT_MItemCategory.Name", "MItemCategory_Name"},
        {"CAT_MItemCategory.Description", "MItemCategory_Description"},
        {"S.GUID", "SItem_GUID"},
        {"S.SKU", "SItem_SKU"},
        {"S.Description", "SItem_Description"},
        {"S.URL", "SItem_URL"},
        {"S.PricingLastCheckedAt", "SItem_PricingLastCheckedAt"},
        {"CAT_SItemCategory.GUID", "SItemCategory_GUID"},
        {"CAT_SItemCategory.Name", "SItemCategory_Name"},
        {"CAT_SItemCategory.Description", "SItemCategory_Description"},
        {"CAT_SOrganization.GUID", "SOrganization_GUID"},
        {"CAT_SOrganization.Name", "SOrganization_Name"},
        {"HO.HistoryGUID", "SItemHistory_GUID"},
        {"CURRENT_TIMESTAMP", "SItemHistory_CreatedAt"},
        {"CURRENT_TIMESTAMP", "SItemHistory_LastModifiedAt"},
        {"HO.AvailableQuantity", "SItemHistory_AvailableQuantity"},
        {"HO.Currency", "SItemHistory_Currency"},
        {"CAT_SItemPricing.GUID", "SItemPricing_GUID"},
        {"CAT_SItemPricing.BreakQuantity", "SItemPricing_BreakQuantity"},
        {"CAT_SItemPricing.Price", "SItemPricing_Price"},
        {"CAT_Supplier.GUID", "SItemSupplierGUID"},
        {"CAT_Supplier.Name", "SItemSupplierName"},
    };
    std::string SQL = "SELECT ";
    for (const auto& [Column, Name] : Columns)
        SQL += std::string(Column) + " AS " + Name + (Name == Columns[std::size(Columns) - 1][1] ? " " : ", ");
    // The joined tables and how each meets the ones before it.
    const char* const Joins[][2] = {
        {"CAT_SItem S", "S.MItemGUID = M.GUID"},
        {"CAT_SItemHistoryOptimization HO", "HO.SItemGUID = S.GUID"},
        {"CAT_SItemPricing", "CAT_SItemPricing.SItemHistoryGUID = HO.HistoryGUID"},
        {"CAT_SItemCategory", "CAT_SItemCategory.GUID = S.SItemCategoryGUID"},
        {"CAT_SOrganization", "CAT_SOrganization.GUID = CAT_SItemCategory.SOrganizationGUID"},
        {"CAT_MItemCategory", "M.MItemCategoryGUID = CAT_MItemCategory.GUID"},
        {"CAT_MOrganization", "CAT_MOrganization.GUID = CAT_MItemCategory.OrganizationGUID"},
        {"CAT_Supplier", "CAT_SOrganization.SupplierGUID = CAT_Supplier.GUID"},
    };
    SQL += "FROM CAT_MItem M";
    for (const auto& [Table, On] : Joins)
        SQL += std::string(" LEFT JOIN ") + Table + " ON " + On;
    SQL += " WHERE M.GUID IN (";
    for (int I = 0; I < 20; ++I)
        SQL += I ? ", ?" : "?";
    return SQL + ") AND CAT_SOrganization.SupplierGUID IN (?, ?, ?)";
}

const std::string cSuppliersSQL =
    "SELECT S.GUID AS SupplierGUID FROM CAT_Supplier S LEFT JOIN CAT_SupplierOptions SO ON S.GUID = SO.SupplierGUID "
    "WHERE S.IsActive = 1";
const std::string cPageSQL =
    "select first 500 * from CAT_MItem where SKU STARTING WITH CAST(? AS VARCHAR(7) CHARACTER SET ASCII);";

// One thread's attachment and its kept statements.
class TRoad {
public:
    explicit TRoad(const std::string& Path) {
        FConnection.DatabaseName = Path;
        FConnection.UserName = "SYSDBA";
        FConnection.Connect();
        for (TIB_Cursor* C : {&FStored, &FLive, &FPricing, &FPage})
            C->SetConnection(&FConnection);
        FStored.SetSQL(cSuppliersSQL + " AND (SO.Interval <> ? OR SO.Interval IS NULL)");
        FLive.SetSQL(cSuppliersSQL + " AND SO.Interval = ?");
        FPricing.SetSQL(StoredPricingSQL());
        FPage.SetSQL(cPageSQL);
    }

    // Pricing for 20 parts: the stored suppliers, their pricing rows, the live suppliers.
    std::size_t Pricing() {
        FStored.Prepare();
        FStored.Param(0).SetAsInteger(-1);
        std::size_t Bytes = Read(FStored);
        FPricing.Prepare();
        for (int I = 0; I < 20; ++I)
            FPricing.Param(I).SetAsString(PartGUID(I + 1));
        for (int I = 0; I < 3; ++I)
            FPricing.Param(20 + I).SetAsString(SupplierGUID(I));
        Bytes += Read(FPricing);
        FLive.Prepare();
        FLive.Param(0).SetAsInteger(-1);
        return Bytes + Read(FLive);
    }

    std::size_t Page() {
        FPage.Prepare();
        FPage.Param(0).SetAsString("LOAD-00");
        return Read(FPage);
    }

private:
    static std::size_t Read(TIB_Cursor& C) {
        std::size_t Bytes = 0;
        C.Open();
        for (; !C.Eof(); C.Next())
            for (int I = 0; I < C.FieldCount(); ++I)
                Bytes += C.Field(I).AsString().size();
        C.Close();
        return Bytes;
    }

    TIB_Session FSession;
    TIB_Connection FConnection{FSession};
    TIB_Cursor FStored{FSession}, FLive{FSession}, FPricing{FSession}, FPage{FSession};
};

// The attachments the threads share with --attachments: a request takes a free one and gives it
// back.
class TRoadPool {
public:
    explicit TRoadPool(const std::vector<std::unique_ptr<TRoad>>& Roads) {
        for (const auto& Road : Roads)
            FFree.push_back(Road.get());
    }
    TRoad* Take() {
        std::unique_lock Guard(FLock);
        FGiven.wait(Guard, [&] { return !FFree.empty(); });
        TRoad* Road = FFree.back();
        FFree.pop_back();
        return Road;
    }
    void Give(TRoad* Road) {
        std::lock_guard Guard(FLock);
        FFree.push_back(Road);
        FGiven.notify_one();
    }

private:
    std::mutex FLock;
    std::condition_variable FGiven;
    std::vector<TRoad*> FFree;
};

double CPUSeconds() {
    rusage Usage;
    getrusage(RUSAGE_SELF, &Usage);
    return static_cast<double>(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
           static_cast<double>(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int Argc, char** Argv) {
    int Threads = 1, Seconds = 10, Gate = 0, Attachments = 0;
    std::string Server;
    for (int I = 1; I < Argc; I += 2) {
        // An option without its value (--help among them) gets the usage.
        const std::string Option = I + 1 < Argc ? Argv[I] : "";
        const int Value = I + 1 < Argc ? std::atoi(Argv[I + 1]) : -1;
        if (Option == "--server")
            Server = Argv[I + 1];
        else if (Option == "--threads" && Value > 0)
            Threads = Value;
        else if (Option == "--seconds" && Value > 0)
            Seconds = Value;
        else if (Option == "--gate" && Value >= 0)
            Gate = Value;
        else if (Option == "--attachments" && Value >= 0)
            Attachments = Value;
        else {
            std::fprintf(stderr, "usage: bench_firebird_road [--threads N] [--seconds S] [--gate N] [--attachments N] "
                                 "[--server HOST/PORT:FILE]\n");
            return 2;
        }
    }
    const std::string Path = Database(Server);
    SetEmbeddedEngineRequests(Gate);
    std::vector<std::unique_ptr<TRoad>> Roads;
    for (int T = 0; T < (Attachments > 0 ? Attachments : Threads); ++T)
        Roads.push_back(std::make_unique<TRoad>(Path));
    // A warm-up pass prepares every statement on every attachment.
    for (auto& Road : Roads)
        Road->Pricing(), Road->Page();
    TRoadPool Shared(Roads);
    std::atomic<bool> Stop{false};
    std::atomic<long> Requests{0};
    const double CPUBefore = CPUSeconds();
    const auto Start = std::chrono::steady_clock::now();
    std::vector<std::thread> Workers;
    for (int T = 0; T < Threads; ++T)
        Workers.emplace_back([&, Own = Attachments > 0 ? nullptr : Roads[static_cast<std::size_t>(T)].get()] {
            long Done = 0;
            std::size_t Bytes = 0;
            while (!Stop.load(std::memory_order_relaxed)) {
                TRoad* R = Own ? Own : Shared.Take();
                Bytes += Done % 2 == 0 ? R->Pricing() : R->Page();
                ++Done;
                if (!Own)
                    Shared.Give(R);
            }
            Requests += Done + static_cast<long>(Bytes == 0);
        });
    std::this_thread::sleep_for(std::chrono::seconds(Seconds));
    Stop = true;
    for (std::thread& W : Workers)
        W.join();
    const double Elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    const double CPU = CPUSeconds() - CPUBefore;
    const long N = Requests.load();
    std::printf("threads=%d requests=%ld seconds=%.3f cpu_ms=%.4f rps=%.1f\n", Threads, N, Elapsed,
                N ? CPU * 1000 / static_cast<double>(N) : 0.0, static_cast<double>(N) / Elapsed);
    Roads.clear();
    ReleaseFirebirdAttachments();
    return 0;
}
