// A combo lookup of 10,000 rows (no limit, sorted) on embedded Firebird against reading the same
// SELECT through the connector's record set alone; the lookup's own work (conversions, lists,
// sorting) should stay small beside the database's (time ratio at most 1.3). The catalogue and
// its database are made once in a temporary folder.
#include "ServerTestSupport.h"

#include <ombrel/server/Catalog.h>
#include <ombrel/server/CatalogData.h>
#include <ombrel/documents/ComboLookup.h>
#include <ombrel/server/ServerCore.h>
#include <ombrel/firebird/SystemConnectorsIBO.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// Both benchmarks share one catalogue and database, built on first use, so the first to run does
// the setup before its timing loop. The setup installs a loader that describes the connector,
// starts the application, and creates and fills the table through that same connector. One
// benchmark loads lookup items from a source description; the other derives its statement from an
// equal description and reads both columns as text.
const char* cConnectorID = "{5E4D2C1B-0A9F-4E8D-B7C6-A5F4E3D2C100}";

// LoadConnector receives only the two lists, so the database folder reaches it through this
// static, which must be set before the loader runs.
std::string& Folder() {
    static std::string Path;
    return Path;
}

void LoadConnector(_TServiceConnectorTypeList&, _TServiceConnectorList& Connectors) {
    auto* C = new TIBOServiceConnector();
    C->ConnectorID = cConnectorID;
    C->DBLocation = ":" + Folder();
    C->DBName = "lookup.fdb";
    C->DBUserID = "SYSDBA";
    Connectors.Add(C);
}

// The catalogue with the table "MAKERS" of 10,000 rows, made on first use.
struct TBenchCatalogue {
    // As a member, Root is destroyed after the destructor's body, so the attachments are released
    // while it still exists.
    TTestRoot Root;
    TBenchCatalogue() {
        Folder() = (Root.Dir / "db").string();
        std::filesystem::create_directories(Folder() + "/lock");
        // Set before the first database call, so that the embedded engine finds its lock folder
        // from the start.
        setenv("FIREBIRD_LOCK", (Folder() + "/lock").c_str(), 1);
        CreateFirebirdDatabase(Folder() + "/lookup.fdb");
        SetConnectorsCatalogLoader(LoadConnector);
        TTableRecord T;
        T.Name = T.SysName = T.OriginalName = "MAKERS";
        // The same ID is given to the connector in LoadConnector; Connector() relies on this link
        // to get from the table to its connector.
        T.ServiceConnectorID = cConnectorID;
        TTableCatalogRecord Tables;
        Tables.Tables.push_back(T);
        Root.StartApplication(Tables, "B1");
        RegisterServerCore();
        auto C = Connector().CreateConnection();
        C->SetProperty_Connected(true);
        // R yields 0 to 99 and the cross join 100 * 100 rows. A.N = 12 and B.N = 34 give ID 1234
        // and 'Maker 8765', so names run against the IDs and sorting has real work to do.
        for (const char* SQL :
             {"CREATE TABLE MAKERS (ID INTEGER, NAME VARCHAR(60))",
              "INSERT INTO MAKERS (ID, NAME) WITH RECURSIVE R(N) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT N + "
              "1 FROM R WHERE N < 99) SELECT A.N * 100 + B.N, 'Maker ' || (9999 - A.N * 100 - B.N) FROM R A CROSS "
              "JOIN R B"})
            C->CreateDBRecordset(SQL, "", true, nullptr)->Execute();
    }
    ~TBenchCatalogue() {
        ReleaseFirebirdAttachments();
        SetConnectorsCatalogLoader(nullptr);
    }
    static TDatabaseServiceConnector& Connector() {
        return *Catalog().GetProperty_TableData("MAKERS")->GetProperty_DBServiceConnector();
    }
};

TBenchCatalogue& Bench() {
    static TBenchCatalogue B;
    return B;
}

TLookupSource Source() {
    TLookupSource S;
    S.DataSource = "MAKERS";
    S.DataField = "ID";
    S.TextField = "NAME";
    S.MaxRecords = -1;
    S.Sorted = true;
    S.DBCharSet = "UTF8";
    return S;
}

void BM_ComboLookup(benchmark::State& State) {
    // Called only to build the catalogue before the timing starts.
    Bench();
    const TLookupSource S = Source();
    for (auto _ : State) {
        TLookupItems Items;
        LoadLookupItems(S, Items);
        // The count matches the rows the setup inserts, so a limit or a failed fill shows up as an
        // error instead of a fast time.
        if (Items.Items.size() != 10000)
            State.SkipWithError("the lookup did not read every row");
        benchmark::DoNotOptimize(Items);
    }
}

void BM_RecordSetAlone(benchmark::State& State) {
    // Must come before Connector(), which looks the table up in the catalogue that this call
    // builds.
    Bench();
    TDatabaseServiceConnector& Connector = TBenchCatalogue::Connector();
    // Built once outside the loop, so composing the text is not part of the measured time.
    const std::string SQL = LookupSQL(Connector, *Catalog().GetProperty_TableData("MAKERS"), Source());
    for (auto _ : State) {
        // The connection is made anew in each pass, so its cost counts. It is declared before the
        // record set and therefore outlives it.
        auto Connection = Connector.CreateConnection();
        Connection->SetProperty_Connected(true);
        auto Recordset = Connection->CreateDBRecordset(SQL, "MAKERS", false, nullptr);
        Recordset->Open();
        // The fields are looked up once per opened set and then read again for each row.
        TAnyDBField* Text = Recordset->FindField("NAME");
        TAnyDBField* Data = Recordset->FindField("ID");
        std::size_t Bytes = 0;
        for (Recordset->First(); !Recordset->EOF_(); Recordset->Next())
            Bytes += Text->GetProperty_AsString().size() + Data->GetProperty_AsString().size();
        benchmark::DoNotOptimize(Bytes);
    }
}

BENCHMARK(BM_ComboLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordSetAlone)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ombrel
