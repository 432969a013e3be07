// Keyword and manufacturer-part-number searches of Supplier_ODBC.so against 100,000 rows, in SQLite
// and (when scripts/services runs it) MariaDB, directly through the plug-in's dispatch interface
// and through Tessaly.so. Each repetition is one search, so the median and p95 statistics are those
// of single searches. Cold: the first search of a new supplier (a new manager for Tessaly.so); warm:
// a search of a supplier that has searched before.
#include <Tessaly.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <ole/ole.h>
#include <supplier/DispCall.h>
#include <supplier/DispIds.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "odbcsupplier/OdbcQuery.h"

namespace {

using quillon::OdbcConnection;
using quillon::OdbcQuery;

// Builds a repeatable parts table in each available database and times searches over it by two
// roads. Databases() fills the tables on first use and keeps, for each database, the options text
// that tells a supplier how to reach and map them. BM_Plugin gives that text to a supplier object
// made by the plug-in's factory, while BM_Tessaly gives it to a manager handle of the C interface.
// Both then run the same keyword or part number search and report the number of items found.
// Register() creates every combination of database, search, cold or warm and road before main
// starts.
constexpr int kRows = 100000;
// Rows pick their maker with i % 10 and their kind with i % 5, so the lengths of these two arrays
// must stay in step with those numbers.
const char* const kMakers[] = {"Yageo",  "Murata",    "Vishay",   "Kemet",  "TDK",
                               "Bourns", "Panasonic", "Nexperia", "onsemi", "Texas Instruments"};
const char* const kKinds[] = {"Resistor", "Capacitor", "Inductor", "Diode", "Transistor"};

// Fills a Parts table with kRows rows unless it holds them already.
void FillParts(const std::string& connectionString) {
    OdbcConnection connection(connectionString);
    // On a new database the count fails because there is no table, and the empty handler lets the
    // code go on to create it. A table with another number of rows is dropped first. Only the
    // count is compared, so after changing the values generated below, remove the old table by
    // hand.
    try {
        OdbcQuery count(connection, "SELECT COUNT(*) AS N FROM Parts", {});
        if (count.Integer("N") == kRows)
            return;
        connection.Execute("DROP TABLE Parts");
    } catch (const quillon::OdbcError&) {
    }
    connection.Execute("CREATE TABLE Parts (Maker VARCHAR(40), MPN VARCHAR(40), SPN VARCHAR(40), Descr VARCHAR(120), "
                       "Price DECIMAL(10,4), Qty INTEGER, Loc VARCHAR(10))");
    // The indexes cover the part number and the description, the columns the two search texts are
    // made for.
    connection.Execute("CREATE INDEX PartsMPN ON Parts (MPN)");
    connection.Execute("CREATE INDEX PartsDescr ON Parts (Descr)");
    // 200 rows of 7 values make 1,400 parameters per statement and 500 statements in all. kRows
    // must be a multiple of kBatch, or the last batch would run past it and the count would never
    // match on the next run.
    constexpr int kBatch = 200;
    // One transaction spans all batches, which spares the database a commit for each statement.
    connection.BeginTransaction();
    for (int first = 0; first < kRows; first += kBatch) {
        std::string sql = "INSERT INTO Parts VALUES ";
        std::vector<std::string> values;
        for (int i = first; i < first + kBatch; ++i) {
            sql += i == first ? "(?,?,?,?,?,?,?)" : ",(?,?,?,?,?,?,?)";
            char mpn[16];
            std::snprintf(mpn, sizeof mpn, "PN%06d", i);
            // Every value follows from i, so each database gets the same rows. Row 4217 has maker
            // 7, MPN PN004217, SPN S4217, description "Inductor 229 type 4217", price 17.25,
            // quantity 4217 and location B17.
            values.insert(values.end(),
                          {kMakers[i % 10], mpn, "S" + std::to_string(i),
                           std::string(kKinds[i % 5]) + " " + std::to_string(i % 997) + " type " + std::to_string(i),
                           std::to_string(i % 100) + ".25", std::to_string(i % 5000), "B" + std::to_string(i % 50)});
        }
        connection.Execute(sql, values);
    }
    connection.Commit();
}

// Writes the settings in INI form: the connection, one table, and a numbered section for each
// mapped column. The second one, for example, is FIELDMAP2 and maps MPN to [Manufacturer Part Num
// 1].
std::string Options(const std::string& connectionString) {
    std::string text =
        "[DatabaseLinks]\nConnectionString=" + connectionString + "\n[TABLE1]\nEnabled=True\nTableName=Parts\n";
    const std::pair<const char*, const char*> maps[] = {{"Maker", "Manufacturer Name 1"},
                                                        {"MPN", "Manufacturer Part Num 1"},
                                                        {"SPN", "Supplier Part Num"},
                                                        {"Descr", "Description"},
                                                        {"Price", "Price"},
                                                        {"Qty", "Quantity"},
                                                        {"Loc", "Stock Location"}};
    int n = 0;
    for (const auto& [column, parameter] : maps) {
        text += "[FIELDMAP" + std::to_string(++n) + "]\nOptions=TableNameOnly=Parts|FieldNameOnly=" + column +
                "|ParameterName=[" + parameter + "]\n";
    }
    return text;
}

// A file that can't be opened gives an empty map. Each line is split at its first equals sign, so
// a value may contain more of them. Lines without one are skipped, and a repeated name keeps its
// last value.
std::map<std::string, std::string> ReadEnvFile(const std::string& path) {
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (size_t eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

// The databases of this run: name to options text.
const std::map<std::string, std::string>& Databases() {
    // Runs once, on the first call. The benchmarks make that call before their timed loop, so
    // filling the tables is never measured. The SQLite file is opened for appending, which creates
    // it when absent and leaves the rows of an earlier run alone.
    static const std::map<std::string, std::string> databases = [] {
        std::map<std::string, std::string> out;
        std::filesystem::create_directories(OMBREL_BENCH_DATA_DIR);
        // The driver opens existing files only: an empty file is an empty database.
        std::ofstream(OMBREL_BENCH_DATA_DIR "/parts100k.db", std::ios::app).close();
        std::string sqlite = "DRIVER=" QUILLON_SQLITE_ODBC_DRIVER ";Database=" OMBREL_BENCH_DATA_DIR "/parts100k.db";
        FillParts(sqlite);
        out["SQLite"] = Options(sqlite);
        auto env = ReadEnvFile(OMBREL_SERVICES_DIR "/mariadb.env");
        // Without a port there is no MariaDB entry, and its benchmarks report themselves as
        // skipped.
        if (env.count("MARIADB_PORT")) {
            std::string server = "DRIVER=" QUILLON_MARIADB_ODBC_DRIVER ";SERVER=" + env["MARIADB_HOST"] +
                                 ";PORT=" + env["MARIADB_PORT"] + ";UID=" + env["MARIADB_USER"] +
                                 ";PWD=" + env["MARIADB_PASSWORD"] + ";CHARSET=utf8mb4";
            // The first connection names no database, since that one may not exist yet. Only the
            // connections after it select quillon_bench.
            OdbcConnection(server).Execute("CREATE DATABASE IF NOT EXISTS quillon_bench CHARACTER SET utf8mb4");
            FillParts(server + ";DATABASE=quillon_bench");
            out["MariaDB"] = Options(server + ";DATABASE=quillon_bench");
        }
        return out;
    }();
    return databases;
}

// The plug-in loaded as Tessaly.so loads it.
class Plugin {
public:
    // RTLD_NOW makes unresolved symbols fail here instead of during a timed search, and RTLD_LOCAL
    // keeps the plug-in's symbols out of the global scope. The library stays loaded until the
    // process ends, so the factory pointer remains valid.
    Plugin() : handle_(dlopen(QUILLON_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL)) {
        if (!handle_)
            throw std::runtime_error(dlerror());
        factory_ = reinterpret_cast<HRESULT (*)(int32_t, void*)>(dlsym(handle_, "SupplierFactory"));
    }
    ole::ComPtr<IDispatch> NewSupplier(const std::string& options) const {
        // The factory writes its result through an untyped pointer, so the layout of this struct
        // is part of the call: the dispatch pointer comes first.
        struct {
            IDispatch* dispatch = nullptr;
            int32_t spare = 0;
        } carrier;
        factory_(0, &carrier);
        // Attach takes over the reference the factory returned without adding another. The options
        // have to be set before the supplier can search.
        auto supplier = ole::ComPtr<IDispatch>::Attach(carrier.dispatch);
        supplier::DispInvoke(supplier.Get(), supplier::DISPID_Supplier_SetState_Options, ole::Utf8ToUtf16(options));
        return supplier;
    }

private:
    void* handle_;
    HRESULT (*factory_)(int32_t, void*);
};

const Plugin& ThePlugin() {
    static const Plugin plugin;
    return plugin;
}

enum Search { kKeyword, kManufacturer };
// The trailing space ends the number, so "Capacitor 42 type" matches and "Capacitor 420 type" does
// not. Rows with i % 5 = 1 and i % 997 = 42 carry this text: 2036, then every 4,985th, 20 in all.
const std::u16string kKeywordText = u"Capacitor 42 ";
// This is the beginning of a part number, not a whole one. The generated numbers have six digits,
// so ten rows start with it, PN042170 to PN042179.
const std::u16string kPartNumber = u"PN04217";

// Both calls return a list object, and the count is read from it inside the timed section.
int32_t PluginSearch(IDispatch* supplier, Search search) {
    ole::ComPtr<IDispatch> results =
        search == kKeyword
            ? supplier::DispObject(supplier, supplier::DISPID_Supplier_SearchByKeyword, kKeywordText, int32_t{10},
                                   int32_t{1}, static_cast<IUnknown*>(nullptr), static_cast<IDispatch*>(nullptr),
                                   static_cast<IDispatch*>(nullptr))
            : supplier::DispObject(supplier, supplier::DISPID_Supplier_SearchByManufacturerPartNumber, kPartNumber);
    return supplier::DispInteger(results.Get(), supplier::DISPID_List_GetCount);
}

// Initialize yields a list handle, Getnext is called until it fails or reports nothing found, and
// Finalize closes the list. Each kind of search has its own three functions, which must not be
// mixed.
int32_t TessalySearch(int32_t manager, Search search) {
    int32_t list = 0, count = 0;
    void* item = nullptr;
    uint8_t found = 0;
    if (search == kKeyword) {
        Suppliers_Initialize_SearchByMyKeyword(manager, kKeywordText.c_str(), 10, 1, 0, 0, 0, &list);
        while (Suppliers_Getnext_SearchByMyKeyword(list, &item, &found) == 0 && found)
            ++count;
        Suppliers_Finalize_SearchByMyKeyword(list);
    } else {
        Suppliers_Initialize_SearchByMyManufacturePartNumber(manager, kPartNumber.c_str(), &list);
        while (Suppliers_Getnext_SearchByMyManufacturePartNumber(list, &item, &found) == 0 && found)
            ++count;
        Suppliers_Finalize_SearchByMyManufacturePartNumber(list);
    }
    return count;
}

// The name given on initialising is the one Suppliers_Set_Info uses to find the supplier again, so
// both must be ODBC. The caller ends the manager with Suppliers_Finalize.
int32_t NewManager(const std::string& options) {
    int32_t manager = 0;
    std::u16string plugin = ole::Utf8ToUtf16(QUILLON_PLUGIN_PATH);
    Suppliers_Initialize_Single(plugin.c_str(), u"ODBC", &manager);
    uint8_t found = 0;
    std::u16string text = ole::Utf8ToUtf16(options);
    Suppliers_Set_Info(manager, u"ODBC", text.c_str(), &found);
    return manager;
}

// An empty result is reported as an error, so that a search that matches nothing can't pass for a
// fast one.
void Count(benchmark::State& state, int32_t found) {
    state.counters["items"] = found;
    if (found == 0)
        state.SkipWithError("the search found nothing");
}

void BM_Plugin(benchmark::State& state, std::string db, Search search, bool cold) {
    auto it = Databases().find(db);
    if (it == Databases().end())
        return state.SkipWithError((db + " is not running (scripts/services start)").c_str());
    auto warmSupplier = ThePlugin().NewSupplier(it->second);
    // One untimed search first, so that the warm case doesn't include work done only on a
    // supplier's first search.
    if (!cold)
        PluginSearch(warmSupplier.Get(), search);
    int32_t found = 0;
    for (auto _ : state) {
        // Creating the supplier and setting its options happen with the timer stopped. The library
        // itself is already loaded, so cold refers to the supplier and not to the plug-in.
        if (cold) {
            state.PauseTiming();
            auto supplier = ThePlugin().NewSupplier(it->second);
            state.ResumeTiming();
            found = PluginSearch(supplier.Get(), search);
        } else {
            found = PluginSearch(warmSupplier.Get(), search);
        }
    }
    Count(state, found);
}

void BM_Tessaly(benchmark::State& state, std::string db, Search search, bool cold) {
    auto it = Databases().find(db);
    if (it == Databases().end())
        return state.SkipWithError((db + " is not running (scripts/services start)").c_str());
    int32_t warmManager = NewManager(it->second);
    if (!cold)
        TessalySearch(warmManager, search);
    int32_t found = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            int32_t manager = NewManager(it->second);
            state.ResumeTiming();
            found = TessalySearch(manager, search);
            // The manager is ended with the timer stopped. The timer must run again before the
            // loop takes its next step.
            state.PauseTiming();
            Suppliers_Finalize(&manager);
            state.ResumeTiming();
        } else {
            found = TessalySearch(warmManager, search);
        }
    }
    Suppliers_Finalize(&warmManager);
    Count(state, found);
}

// Sorts a copy, as the values come in by const reference. The index is cut to a whole number: 50
// repetitions give 47, the third largest value, and 20 give 19, the largest.
double P95(const std::vector<double>& values) {
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, static_cast<size_t>(0.95 * static_cast<double>(sorted.size())))];
}

void Register() {
    for (const char* db : {"SQLite", "MariaDB"}) {
        for (auto [searchName, search] : {std::pair{"keyword", kKeyword}, std::pair{"mpn", kManufacturer}}) {
            for (bool cold : {true, false}) {
                std::string suffix = std::string("/") + db + "/" + searchName + (cold ? "/cold" : "/warm");
                for (auto [road, fn] : {std::pair{"BM_Plugin", &BM_Plugin}, std::pair{"BM_Tessaly", &BM_Tessaly}}) {
                    // A single iteration makes every repetition one search, which the median and
                    // P95 depend on, because more iterations would be averaged first. Names are
                    // put together like BM_Plugin/SQLite/keyword/cold, so a filter can select by
                    // any part.
                    benchmark::RegisterBenchmark((road + suffix).c_str(), fn, db, search, cold)
                        ->Iterations(1)
                        ->Repetitions(road == std::string("BM_Tessaly") ? 20 : 50)
                        ->ReportAggregatesOnly(true)
                        ->ComputeStatistics("p95", P95)
                        ->Unit(benchmark::kMillisecond)
                        ->UseRealTime();
                }
            }
        }
    }
}

// The initialiser runs Register() before main, for its effect alone. The comma expression supplies
// the value. No database is touched at this point, since the benchmark bodies run later.
const int kRegistered = (Register(), 0);

} // namespace
