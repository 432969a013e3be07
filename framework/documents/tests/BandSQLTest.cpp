// The SQL texts of band record sets over the recording connector and a real catalogue: tables
// and queries, with and without SQL support, simple filtering and the count function, groups on
// several levels in both directions, aggregates, and relationship fields joined with the
// connector's concatenation.
#include "DataHandlersFixture.h"

#include "documents/AbstractWebBand.h"
#include <ombrel/server/Catalog.h>
#include <ombrel/server/CatalogData.h>
#include <ombrel/documents/WebDocument.h>

#include <gtest/gtest.h>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// The base set of most cases: record sets and SQL, without simple filtering or the count function,
// which single cases add.
constexpr TDatabaseCapabilities cSQL = CapabilityBit(dcSupportsRecordset) | CapabilityBit(dcSupportsSQL);

// Sets up a form "Orders" and a document of the same name over the table "Parts". It has two group
// levels, two aggregates and a footer band for each level. Tests change the groups, filter and
// capabilities from there.
struct BandSQL : DataHandlers {
    TOwned<TWebDocument> Doc = New<TWebDocument>();
    TAbstractWebBand Footer;
    TFormData* Data = nullptr;

    void SetUp() override {
        DataHandlers::SetUp();
        Data = &Catalog().AddForm("Orders");
        Data->DataSourceConnectorID = cRecordingConnectorID;
        // Level 1 is the outer group and level 0 the inner one, so the order reads NUM DESC,
        // NOTES. SortType 1 gives the DESC; level 0 keeps its default and sorts ascending.
        Data->GetProperty_Group(1).Expression = "NUM";
        Data->GetProperty_Group(1).SortType = 1;
        Data->GetProperty_Group(0).Expression = "NOTES";
        // The name before "=" becomes the column alias: "Total=Sum(NUM)" appears in the footer
        // statements as Sum(NUM) AS "Total".
        Data->AggregateCtrls = {"Total=Sum(NUM)", "Most=Max(NUM)"};
        Doc->DocumentName = "Orders";
        Doc->fDataSource = "Parts";
        // Both footer levels share one band object, as the texts need a band to be present. The
        // level above is left without one, and the case "footer without band" expects an empty
        // statement there.
        Doc->Bands[btGroupFooter0] = &Footer;
        Doc->Bands[btGroupFooter0 + 1] = &Footer;
    }
    void TearDown() override {
        // The cases leave their own capabilities on the connector, so the base set is put back
        // before the base fixture is taken down.
        Connector().SetCapabilities(cSQL);
        DataHandlers::TearDown();
    }
};

TEST_F(BandSQL, TextsPerConnectorAndDocument) {
    // The texts are compared whole, double spaces included. Without SQL support a detail band
    // gives source and filter as plain text and a footer gives nothing. A detail filter goes
    // straight into WHERE with simple filtering and otherwise around a derived table, while a
    // footer puts it before GROUP BY. Group rows are counted with Sum(1), or with Count(NUM) when
    // the connector has the count function.
    struct Case {
        const char* Title;
        TDatabaseCapabilities Capabilities;
        bool Groups;
        const char* DataSource;
        const char* Filter;
        std::int32_t Band;
        const char* SQL;
    } Cases[] = {
        {"no SQL: detail", CapabilityBit(dcSupportsRecordset), true, "Parts", "A=1", btDetail,
         "Datasource=Parts,Filter=A=1"},
        {"no SQL: footer", CapabilityBit(dcSupportsRecordset), true, "Parts", "A=1", btGroupFooter0, ""},
        {"plain table", cSQL, false, "Parts", "", btDetail, "SELECT * FROM \"PARTS\""},
        {"simple filtering", cSQL | CapabilityBit(dcSimpleFiltering), false, "Parts", "NUM=1", btDetail,
         "SELECT * FROM \"PARTS\" WHERE NUM=1"},
        {"wrapped filter", cSQL, false, "Parts", "NUM=1", btDetail,
         "SELECT * FROM (SELECT * FROM \"PARTS\") X WHERE NUM=1"},
        {"group order", cSQL, true, "Parts", "", btDetail, "SELECT * FROM \"PARTS\" ORDER BY NUM DESC, NOTES"},
        {"simple filtering before the order", cSQL | CapabilityBit(dcSimpleFiltering), true, "Parts", "NUM=1", btDetail,
         "SELECT * FROM \"PARTS\" WHERE NUM=1 ORDER BY NUM DESC, NOTES"},
        {"wrapped filter before the order", cSQL, true, "Parts", "NUM=1", btDetail,
         "SELECT * FROM (SELECT * FROM \"PARTS\") X WHERE NUM=1 ORDER BY NUM DESC, NOTES"},
        {"query", cSQL, false, "PartsView", "", btDetail, "select 1"},
        {"query in group order", cSQL, true, "PartsView", "", btDetail,
         "SELECT * FROM (select 1) \"DerivedTableAlias\" ORDER BY NUM DESC, NOTES"},
        {"footer 0 with sum", cSQL, true, "Parts", "", btGroupFooter0,
         "SELECT Sum(NUM) AS \"Total\", Max(NUM) AS \"Most\", Sum(1)  AS \"GroupCnt0\", NUM AS \"GroupID1\", NOTES AS "
         "\"GroupID0\" FROM \"PARTS\" GROUP BY NUM, NOTES  ORDER BY NUM DESC, NOTES"},
        {"footer 1 with count and a filter", cSQL | CapabilityBit(dcSupportsCountFunction), true, "Parts", "NUM>2",
         btGroupFooter0 + 1,
         "SELECT Sum(NUM) AS \"Total\", Max(NUM) AS \"Most\", Count(NUM) AS \"GroupCnt1\", NUM AS \"GroupID1\" FROM "
         "\"PARTS\" WHERE NUM>2 GROUP BY NUM  ORDER BY NUM DESC"},
        {"footer without band", cSQL, true, "Parts", "", btGroupFooter0 + 2, ""},
        {"unknown source", cSQL, true, "Nothing", "", btDetail, ""},
    };
    for (const Case& C : Cases) {
        Connector().SetCapabilities(C.Capabilities);
        // Both branches write both groups, since an earlier case may have cleared or filled them.
        // Cleared expressions take the ORDER BY out of the detail statement.
        if (!C.Groups) {
            Data->GetProperty_Group(1).Expression.clear();
            Data->GetProperty_Group(0).Expression.clear();
        } else {
            Data->GetProperty_Group(1).Expression = "NUM";
            Data->GetProperty_Group(0).Expression = "NOTES";
        }
        Doc->fDataSource = C.DataSource;
        Doc->fSQLFilter = C.Filter;
        // This text comes back unchanged when the query has neither order nor filter. In group
        // order it is wrapped as a derived table, so that ORDER BY can follow it.
        Catalog().GetProperty_QueryData("PartsView")->SystemSQL = "select 1";
        EXPECT_EQ(Doc->GetBandSQL(C.Band), C.SQL) << C.Title;
    }
}

// Parts is joined to itself twice, which works only because each join has its own alias. The
// expected value of such a field is its key, a colon and the label found through the alias.
TEST_F(BandSQL, RelationshipFieldsJoinTheirLabelsUnderAliasesWithTheConnectorsConcatenation) {
    TTableData* Parts = Catalog().GetProperty_TableData("Parts");
    // A relationship from the table to itself, by its key, shown by its notes.
    auto RelateToParts = [&](const char* Name) {
        TDBFieldInfo& Field = Parts->AddField();
        Field.Name = Field.SysName = Name;
        Field.FieldRelationshipKind = frkRelationship;
        Field.RelatedTable = "Parts";
        Field.RelatedKeyField = "PART_ID";
        Field.RelatedLabelField = "NOTES";
    };
    RelateToParts("MAKER");
    // A lookup into a table the catalogue does not have. It is placed between two good
    // relationships on purpose of the numbering: the expected text has no LOST column and no join
    // for it, and ORIGIN still gets Related2, so the skipped field uses up no alias.
    TDBFieldInfo& Lost = Parts->AddField();
    Lost.Name = Lost.SysName = "LOST";
    Lost.FieldRelationshipKind = frkLookup;
    Lost.RelatedTable = "Missing";
    RelateToParts("ORIGIN");
    // Without filter and groups, neither WHERE nor ORDER BY is added and the text shows the joins
    // alone.
    Doc->fSQLFilter.clear();
    Data->GetProperty_Group(1).Expression.clear();
    Data->GetProperty_Group(0).Expression.clear();
    const std::string SQL = Doc->GetBandSQL(btDetail);
    // Once a relationship is joined, the columns are listed one by one under the table's name,
    // because NOTES and PART_ID exist on both sides of the join. The joined value takes the
    // field's own name as alias, so the outer SELECT still offers MAKER and ORIGIN.
    EXPECT_EQ(SQL, "SELECT * FROM (SELECT \"PARTS\".\"PART_ID\", \"PARTS\".\"NUM\", \"PARTS\".\"PHOTO\", "
                   "\"PARTS\".\"DOC\", \"PARTS\".\"LINKED\", \"PARTS\".\"NOTES\", \"PARTS\".\"THUMB\", "
                   "\"PARTS\".\"MAKER\" || ':' || \"Related1\".\"NOTES\" AS \"MAKER\", "
                   "\"PARTS\".\"ORIGIN\" || ':' || \"Related2\".\"NOTES\" AS \"ORIGIN\" FROM \"PARTS\" "
                   "LEFT JOIN \"PARTS\" \"Related1\" ON \"PARTS\".\"MAKER\" = \"Related1\".\"PART_ID\" "
                   "LEFT JOIN \"PARTS\" \"Related2\" ON \"PARTS\".\"ORIGIN\" = \"Related2\".\"PART_ID\") "
                   "\"DerivedTableAlias\"");
}

} // namespace
} // namespace ombrel
