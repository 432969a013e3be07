// A report of 100 rows on 4 pages served by the report handler from embedded Firebird, against
// cairo's PDF surface drawing the same 4 pages from the same rows read through the connector:
// the report's three passes, layout and PDF writer should cost at most twice cairo's drawing
// (time ratio cairo / report at least 0.5). The catalogue and its database are made once in a
// temporary folder.
#include "FakeEcb.h"
#include "ServerTestSupport.h"

#include <ombrel/server/Catalog.h>
#include <ombrel/server/CatalogData.h>
#include <ombrel/documents/DocumentClasses.h>
#include <ombrel/documents/Documents.h>
#include <ombrel/server/ServerImplementation.h>
#include <ombrel/firebird/SystemConnectorsIBO.h>
#include <ombrel/server/XApp.h>

#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// Times a complete PDF report request against a hand-written cairo drawing of the same table.
// Bench() builds the shared application, database and report on its first call, and both
// benchmarks call it before their loops so that the setup stays out of the figures. The report
// road goes from a fake ISAPI request through XApp() to the PDF in the reply. The cairo road opens
// its own connection in each iteration, walks the records and collects the PDF in a string. Both
// check their result, by page count or row count, and publish the size of the PDF.
constexpr int Rows = 100;
constexpr double PointsPerMm = 72.0 / 25.4;

// Bands of 10 mm between margins of 10 mm on A4: 27 rows to a page, 4 pages.
const char* cTemplate =
    "<?xml version=\"1.0\"?>\n<yrq:object yrq:name=\"Stock\" DataSource=\"Items\">"
    "<b yrq:class=\"Band\" yrq:name=\"Detail\" Width=\"190000\" Height=\"10000\">"
    "<l yrq:class=\"TextLabel\" DataField=\"ID\" Width=\"20000\" Height=\"5000\"/>"
    "<l yrq:class=\"TextLabel\" DataField=\"NAME\" Left=\"25000\" Width=\"80000\" Height=\"5000\"/>"
    "<l yrq:class=\"TextLabel\" DataField=\"STOCK\" Left=\"110000\" Width=\"30000\" Height=\"5000\"/>"
    "</b></yrq:object>";

// Root is declared first and so destroyed last, after Folder. The constructor's order matters: the
// database file exists before the connector points at it, and the application is started before
// anything is put into Catalog().
struct TBenchCatalogue {
    TTestRoot Root;
    std::string Folder;
    TBenchCatalogue() {
        Folder = (Root.Dir / "db").string();
        std::filesystem::create_directories(Folder + "/lock");
        // Firebird keeps its lock files in the folder this variable names, so it is set before the
        // first database call. The folder itself was made one step earlier.
        setenv("FIREBIRD_LOCK", (Folder + "/lock").c_str(), 1);
        CreateFirebirdDatabase(Folder + "/report.fdb");
        RegisterDocuments();
        TTableRecord Items;
        Items.Name = "Items";
        // Name is what the template's DataSource refers to, while SysName is the table in the
        // database. Firebird stores unquoted identifiers in upper case, hence ITEMS.
        Items.SysName = Items.OriginalName = "ITEMS";
        for (const char* Name : {"ID", "NAME", "STOCK"}) {
            TFieldRecord F;
            F.Name = F.SysName = F.OriginalName = Name;
            // The types follow the CREATE TABLE statement below: NAME is VARCHAR, ID and STOCK are
            // INTEGER. Change the two together.
            F.DataType = std::string(Name) == "NAME" ? gdtText : gdtInteger;
            Items.Fields.push_back(F);
        }
        TTableCatalogRecord Tables;
        Tables.Tables.push_back(Items);
        Root.StartApplication(Tables, "B1");
        auto Connector = std::make_unique<TIBOServiceConnector>();
        Connector->DBLocation = ":" + Folder;
        Connector->DBName = "report.fdb";
        Connector->DBUserID = "SYSDBA";
        Catalog().DefaultDBConnector = std::move(Connector);
        // The connector was moved into the catalogue, so the local pointer is empty by now and the
        // connection has to come from Catalog().
        auto C = Catalog().DefaultDBConnector->CreateConnection();
        C->SetProperty_Connected(true);
        // The table must exist before the INSERT is prepared, so the two statements run one after
        // the other. The recursive query starts at 1 and adds rows while N < 100, which yields N =
        // 1 to 100. That upper bound has to match Rows. Row 100 gets a stock of 700.
        for (const char* SQL :
             {"CREATE TABLE ITEMS (ID INTEGER, NAME VARCHAR(40), STOCK INTEGER)",
              "INSERT INTO ITEMS (ID, NAME, STOCK) WITH RECURSIVE R(N) AS (SELECT 1 FROM RDB$DATABASE UNION ALL "
              "SELECT N + 1 FROM R WHERE N < 100) SELECT N, 'Part ' || N || ' of the catalogue', N * 7 FROM R"})
            C->CreateDBRecordset(SQL, "", true, nullptr)->Execute();
        TReportData& Data = Catalog().AddReport("Stock");
        Data.TemplateName = "Stock.xml";
        Data.Template = LoadDocumentTemplate(Data, "Stock", cTemplate);
    }
    // Runs before the members are destroyed, so the attachments are released while Root still
    // exists.
    ~TBenchCatalogue() { ReleaseFirebirdAttachments(); }
};

// The local static is built on the first call and shared by both benchmarks, then destroyed at
// program exit.
TBenchCatalogue& Bench() {
    static TBenchCatalogue B;
    return B;
}

// Path and Query are filled in before Refresh() hands the block to the binding. The reply collects
// in f.Output and is returned by value, because f ends with the function.
std::string ServeReport() {
    TFakeEcb f;
    f.Path = "/Stock.html";
    f.Query = "cls=rep";
    TISAPIServerImplementation b(f.Refresh());
    XApp().ProcessHttpRequest(b);
    return f.Output;
}

void BM_Report_100Rows(benchmark::State& State) {
    Bench();
    std::size_t Bytes = 0;
    for (auto _ : State) {
        const std::string Pdf = ServeReport();
        // The page tree of a PDF states its number of pages as /Count. 100 rows at 27 to a page
        // need 4 pages, the last one holding 19 rows.
        if (Pdf.find("/Count 4") == std::string::npos)
            State.SkipWithError("the report was not served on 4 pages");
        Bytes = Pdf.size();
        benchmark::DoNotOptimize(Pdf.data());
    }
    State.counters["bytes"] = static_cast<double>(Bytes);
}

// Cairo calls this repeatedly with pieces of the file. Closure is the output string, and the
// length is passed on because PDF data may contain zero bytes.
cairo_status_t AppendToString(void* Closure, const unsigned char* Data, unsigned int Length) {
    static_cast<std::string*>(Closure)->append(reinterpret_cast<const char*>(Data), Length);
    return CAIRO_STATUS_SUCCESS;
}

void BM_CairoPdf_SameRows(benchmark::State& State) {
    Bench();
    std::size_t Bytes = 0;
    for (auto _ : State) {
        auto Connection = Catalog().DefaultDBConnector->CreateConnection();
        Connection->SetProperty_Connected(true);
        auto Records = Connection->CreateDBRecordset("SELECT * FROM ITEMS", "Items", false, nullptr);
        Records->Open();
        // The fields are looked up once. Each then delivers the value of the record the set
        // currently stands on.
        TAnyDBField* Id = Records->FindField("ID");
        TAnyDBField* Name = Records->FindField("NAME");
        TAnyDBField* Stock = Records->FindField("STOCK");
        std::string Out;
        cairo_surface_t* Surface =
            cairo_pdf_surface_create_for_stream(AppendToString, &Out, 210 * PointsPerMm, 297 * PointsPerMm);
        cairo_t* Cr = cairo_create(Surface);
        cairo_select_font_face(Cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(Cr, 10);
        int Row = 0;
        for (Records->First(); !Records->EOF_(); Records->Next(), ++Row) {
            // Starts a new page before rows 27, 54 and 81, which makes four pages. The test for
            // Row > 0 prevents an empty first page.
            if (Row > 0 && Row % 27 == 0)
                cairo_show_page(Cr);
            // cairo_move_to sets the text's baseline, so 9 points are added to the top of the 10
            // mm band. Row 0 lands at about 37.3 points and row 26 at about 774.3, still inside
            // the page height of about 841.9.
            const double Top = (10 + 10 * (Row % 27)) * PointsPerMm + 9;
            // The left edges are the template's Left values plus the 10 mm margin: 0, 25 and 110
            // mm become 10, 35 and 120.
            const struct {
                TAnyDBField* Field;
                double LeftMm;
            } Cells[] = {{Id, 10}, {Name, 35}, {Stock, 120}};
            for (const auto& Cell : Cells) {
                cairo_move_to(Cr, Cell.LeftMm * PointsPerMm, Top);
                cairo_show_text(Cr, Cell.Field->GetProperty_AsString().c_str());
            }
        }
        cairo_destroy(Cr);
        // Finishing writes the last page and the end of the file through AppendToString, so Out
        // must still exist here and its size is only right afterwards.
        cairo_surface_finish(Surface);
        cairo_surface_destroy(Surface);
        if (Row != Rows)
            State.SkipWithError("not every row was read");
        Bytes = Out.size();
        benchmark::DoNotOptimize(Out.data());
    }
    State.counters["bytes"] = static_cast<double>(Bytes);
}

BENCHMARK(BM_Report_100Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoPdf_SameRows)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ombrel
