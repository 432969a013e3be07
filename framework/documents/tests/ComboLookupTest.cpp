// The combo lookup over the recording connector: a parametric query gets request values only
// as bound parameters (its journal shows one SQL whatever the URL carries), a connector without
// record sets and unknown data sets give empty lists, and the table form quotes its names.
#include "DataHandlersFixture.h"

#include <ombrel/server/Catalog.h>
#include <ombrel/server/CatalogData.h>
#include <ombrel/documents/ComboLookup.h>

#include <gtest/gtest.h>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// Holds the request parameters for the lookups. Sources made by Source() point at this vector, so
// parameters changed later are seen by them too, and the vector must outlive them.
struct ComboLookup : DataHandlers {
    std::vector<std::unique_ptr<TURLParameter>> Parameters;

    // The view is changed only after the base has set up. The second row's NOTES is itself a piece
    // of SQL, so a value bound as plain text finds exactly that row, while a spliced one would
    // change the condition.
    void SetUp() override {
        DataHandlers::SetUp();
        TQueryData* View = Catalog().GetProperty_QueryData("PartsView");
        View->SystemSQL = "SELECT PART_ID, NOTES FROM PARTS WHERE NOTES=:NOTES";
        View->IsParametric = true;
        Connector().AddRow({"PartsView", {{"PART_ID", "P1"}, {"NOTES", "plain"}}});
        Connector().AddRow({"PartsView", {{"PART_ID", "P2"}, {"NOTES", "x' OR '1'='1"}}});
    }
    // One test takes the record set capability away, so it is put back here before the base tears
    // down, even when an assertion ended that test early.
    void TearDown() override {
        Connector().SetCapabilities(CapabilityBit(dcSupportsRecordset) | CapabilityBit(dcSupportsSQL));
        DataHandlers::TearDown();
    }
    void Parameter(const std::string& Name, const std::string& Value) {
        auto P = std::make_unique<TURLParameter>();
        P->Name = Name;
        P->Value = Value;
        Parameters.push_back(std::move(P));
    }
    TLookupSource Source(const std::string& DataSource) {
        TLookupSource S;
        S.DataSource = DataSource;
        S.DataField = "PART_ID";
        S.TextField = "NOTES";
        S.MaxRecords = -1;
        S.URLParameters = &Parameters;
        return S;
    }
};

// Expected items are the NOTES texts of the matching rows. The lower-case "notes" shows that
// request names match the query's parameter without regard to case. When no name matches, the
// statement still runs with its parameter bound to an empty string, and no row is found.
TEST_F(ComboLookup, RequestValuesAreBoundToTheQuerysParametersNeverSpliced) {
    struct Case {
        const char* Title;
        std::vector<std::pair<std::string, std::string>> URL;
        std::vector<std::string> Items;
        const char* Bound;
    } Cases[] = {
        {"a plain value", {{"NOTES", "plain"}}, {"plain"}, "String:plain"},
        {"a value carrying quotes and SQL", {{"notes", "x' OR '1'='1"}}, {"x' OR '1'='1"}, "String:x' OR '1'='1"},
        {"SQL that matches no row", {{"NOTES", "'; DROP TABLE PARTS; --"}}, {}, "String:'; DROP TABLE PARTS; --"},
        {"parameters of other names ignored", {{"PART_ID", "P1"}, {"cls", "form"}}, {}, ""},
    };
    for (const Case& C : Cases) {
        Parameters.clear();
        for (const auto& [N, V] : C.URL)
            Parameter(N, V);
        // The journal grows through all cases, so each one compares against its own starting
        // count: exactly one more statement, which is then the last.
        const std::size_t Before = Connector().Statements().size();
        TLookupItems Result;
        LoadLookupItems(Source("PartsView"), Result);
        EXPECT_EQ(Result.Items, C.Items) << C.Title;
        const auto Statements = Connector().Statements();
        ASSERT_EQ(Statements.size(), Before + 1) << C.Title;
        const TRecordedStatement& S = Statements.back();
        EXPECT_EQ(S.SQL, "SELECT PART_ID, NOTES FROM PARTS WHERE NOTES=:NOTES") << C.Title;
        ASSERT_EQ(S.Params.size(), 1u) << C.Title;
        EXPECT_EQ(S.Params[0].second, C.Bound) << C.Title;
    }
}

TEST_F(ComboLookup, NothingIsReadWithoutRecordSetsOrAKnownDataSet) {
    TLookupItems Result;
    // The entry put in beforehand shows that a lookup which can't read anything still empties the
    // result and doesn't leave old items standing.
    Result.Add("stale", "1");
    Connector().SetCapabilities(CapabilityBit(dcSupportsSQL));
    LoadLookupItems(Source("PartsView"), Result);
    EXPECT_TRUE(Result.Items.empty());
    EXPECT_TRUE(Result.Values.empty());
    Connector().SetCapabilities(CapabilityBit(dcSupportsRecordset) | CapabilityBit(dcSupportsSQL));
    // Counted after the capabilities are back, so that the two lookups below are refused for their
    // data set or their missing fields and not for the connector.
    const std::size_t Before = Connector().Statements().size();
    LoadLookupItems(Source("NoSuchTable"), Result);
    // The table is known here, but with neither a key nor a text field there is no column to
    // select.
    TLookupSource Unnamed = Source("Parts");
    Unnamed.DataField.clear();
    Unnamed.TextField.clear();
    LoadLookupItems(Unnamed, Result);
    EXPECT_TRUE(Result.Items.empty());
    EXPECT_EQ(Connector().Statements().size(), Before) << "no statement for what cannot be looked up";
}

TEST_F(ComboLookup, TheTableFormQuotesTheTemplatesNames) {
    TTableData* Parts = Catalog().GetProperty_TableData("Parts");
    TLookupSource S = Source("Parts");
    EXPECT_EQ(LookupSQL(Connector(), *Parts, S), "SELECT \"PART_ID\",\"NOTES\" FROM \"Parts\"");
    S.TextField = "PART_ID";
    EXPECT_EQ(LookupSQL(Connector(), *Parts, S), "SELECT \"PART_ID\" FROM \"Parts\"") << "one column when the same";
    S.TextField = "part_id";
    EXPECT_EQ(LookupSQL(Connector(), *Parts, S), "SELECT \"PART_ID\",\"part_id\" FROM \"Parts\"")
        << "names are compared with regard to case";
    // A quote inside a name is doubled, so the whole text stays one quoted identifier and the
    // semicolon and dashes in it have no effect as SQL.
    S.DataField = "A\" FROM X; --";
    EXPECT_EQ(LookupSQL(Connector(), *Parts, S), "SELECT \"A\"\" FROM X; --\",\"part_id\" FROM \"Parts\"");
}

// ValueOf goes through ValueIndexes, so sorting may move the texts while each still leads to its
// own key: the empty text, added last, comes first and still gives 4. "alpha" and "Alpha" count as
// equal because case is ignored, so their order of adding decides.
TEST(LookupItems, SortingKeepsEachTextsKey) {
    TLookupItems L;
    L.Add("Zeta", "1");
    L.Add("alpha", "2");
    L.Add("Alpha", "3");
    L.Add("", "4");
    L.Sort();
    EXPECT_EQ(L.Items, (std::vector<std::string>{"", "alpha", "Alpha", "Zeta"}));
    EXPECT_EQ(L.ValueOf(0), "4");
    EXPECT_EQ(L.ValueOf(1), "2") << "equal texts keep the order they were read in";
    EXPECT_EQ(L.ValueOf(2), "3");
    EXPECT_EQ(L.ValueOf(3), "1");
    L.ValueIndexes[3] = 99;
    EXPECT_EQ(L.ValueOf(3), "Zeta") << "an index outside the values gives the text";
}

} // namespace
} // namespace ombrel
