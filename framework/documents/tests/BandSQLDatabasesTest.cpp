// The band SQL texts run on real databases: an embedded Firebird file the test makes and the
// MariaDB server of scripts/services (skipped when it is not running). The same table of
// documents runs on both, with and without simple filtering and the count function, and the
// rows each statement gives are checked.
#include "MariaDbServer.h"
#include "PartsCatalogue.h"

#include <ombrel/data/ZeosConnector.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// The rows of a record set: the named columns joined with " ", rows joined with "|"; sorted
// when the statement has no order of its own.
std::string Rows(TAnyDBRecordset& R, const std::vector<std::string>& Columns, bool Sort) {
    std::vector<std::string> Lines;
    for (R.Open(); !R.EOF_(); R.Next()) {
        std::string Line;
        // The space goes in once Line has text, so an empty later column leaves a trailing space.
        // This is why a part without a maker is expected as "P4 ".
        for (const std::string& Column : Columns)
            Line += (Line.empty() ? "" : " ") + R.FieldByName(Column).GetProperty_AsString();
        Lines.push_back(Line);
    }
    // Sorts the joined lines as text, not by column value.
    if (Sort)
        std::sort(Lines.begin(), Lines.end());
    std::string Text;
    for (const std::string& Line : Lines)
        Text += (Text.empty() ? "" : "|") + Line;
    return Text;
}

// Each document's band SQL opened on Connection, with the connector showing Bits.
void RunDocuments(TPartsCatalogue& Parts, TDatabaseServiceConnection& Connection, TDatabaseCapabilities& Bits) {
    // Each of these adds one capability to the plain SQL set, so a case shows the effect of that
    // bit alone.
    const TDatabaseCapabilities Count = cSQL | CapabilityBit(dcSupportsCountFunction);
    const TDatabaseCapabilities Simple = cSQL | CapabilityBit(dcSimpleFiltering);
    // The expected rows follow from four parts, given as NUM and NOTES: P1 is 1 a, P2 is 2 a, P3
    // is 2 b and P4 is 3 b. Grouped cases order by NUM descending, then NOTES, hence P4, P2, P3,
    // P1. A footer 1 row covers one NUM: for 2 it counts P2 and P3 and sums 2 + 2 = 4. A footer 0
    // row covers one pair of NUM and NOTES, so each part has its own.
    struct Case {
        const char* Title;
        TDatabaseCapabilities Capabilities;
        bool Groups;
        const char* DataSource;
        const char* Filter;
        std::int32_t Band;
        std::vector<std::string> Columns;
        const char* Rows;
    } Cases[] = {
        {"plain table", cSQL, false, "Parts", "", btDetail, {"PART_ID"}, "P1|P2|P3|P4"},
        {"wrapped filter", cSQL, false, "Parts", "NUM>1", btDetail, {"PART_ID"}, "P2|P3|P4"},
        {"simple filtering", Simple, false, "Parts", "NUM>1", btDetail, {"PART_ID"}, "P2|P3|P4"},
        {"group order", cSQL, true, "Parts", "", btDetail, {"PART_ID"}, "P4|P2|P3|P1"},
        {"wrapped filter before the order", cSQL, true, "Parts", "NUM<3", btDetail, {"PART_ID"}, "P2|P3|P1"},
        {"simple filtering before the order", Simple, true, "Parts", "NUM<3", btDetail, {"PART_ID"}, "P2|P3|P1"},
        {"query", cSQL, false, "PartsView", "", btDetail, {"PART_ID", "NOTES"}, "P1 a|P2 a|P3 b|P4 b"},
        {"query filtered", cSQL, false, "PartsView", "NOTES='b'", btDetail, {"PART_ID"}, "P3|P4"},
        {"query in group order", cSQL, true, "PartsView", "", btDetail, {"PART_ID"}, "P4|P2|P3|P1"},
        {"query in group order filtered", Simple, true, "PartsView", "NUM=2", btDetail, {"PART_ID"}, "P2|P3"},
        {"relationship labels",
         cSQL,
         false,
         "LinkedParts",
         "",
         btDetail,
         {"PART_ID", "MAKER"},
         "P1 M1:Acme|P2 M2:Bolt|P3 M1:Acme|P4 "},
        {"relationship labels filtered", cSQL, false, "LinkedParts", "NUM=2", btDetail, {"MAKER"}, "M1:Acme|M2:Bolt"},
        {"relationship labels in group order", Simple, true, "LinkedParts", "NUM<3", btDetail, {"PART_ID"}, "P2|P3|P1"},
        {"footer 0 with sum",
         cSQL,
         true,
         "Parts",
         "",
         btGroupFooter0,
         {"GroupID1", "GroupID0", "GroupCnt0", "Total"},
         "3 b 1 3|2 a 1 2|2 b 1 2|1 a 1 1"},
        {"footer 1 with count and having",
         Count,
         true,
         "Parts",
         "NUM>1",
         btGroupFooter0 + 1,
         {"GroupID1", "GroupCnt1", "Total"},
         "3 1 3|2 2 4"},
        {"footer 1 filtered by a column outside the groups",
         Count,
         true,
         "Parts",
         "PART_ID<>'P3'",
         btGroupFooter0 + 1,
         {"GroupID1", "GroupCnt1"},
         "3 1|2 1|1 1"},
        {"footer 0 over a query",
         Count,
         true,
         "PartsView",
         "",
         btGroupFooter0,
         {"GroupID0", "GroupCnt0"},
         "b 1|a 1|b 1|a 1"},
        {"footer 1 over relationship labels",
         cSQL,
         true,
         "LinkedParts",
         "",
         btGroupFooter0 + 1,
         {"GroupID1", "GroupCnt1"},
         "3 1|2 2|1 1"},
    };
    for (const Case& C : Cases) {
        // Bits refers to the connector's own capabilities, so it has to be set before GetBandSQL
        // builds the text from them.
        Bits = C.Capabilities;
        // The catalogue is shared by all the cases, so each one writes both groups, the data
        // source and the filter anew. An empty expression switches a group off. SortType 1 makes
        // level 1 descending, which puts NUM 3 first in the expected rows.
        Parts.Data->GetProperty_Group(1).Expression = C.Groups ? "NUM" : "";
        Parts.Data->GetProperty_Group(1).SortType = 1;
        Parts.Data->GetProperty_Group(0).Expression = C.Groups ? "NOTES" : "";
        Parts.Doc->fDataSource = C.DataSource;
        Parts.Doc->fSQLFilter = C.Filter;
        const std::string SQL = Parts.Doc->GetBandSQL(C.Band);
        // An exception from the database fails its own case, with the statement in the message,
        // and the remaining cases still run.
        try {
            auto R = Connection.CreateDBRecordset(SQL, "", false, nullptr);
            // Without groups the statement has no ORDER BY and the database may return rows in any
            // order, so they are sorted before the comparison. With groups the order is itself
            // under test and is left alone.
            EXPECT_EQ(Rows(*R, C.Columns, !C.Groups), C.Rows) << C.Title << ": " << SQL;
        } catch (const std::exception& E) {
            ADD_FAILURE() << C.Title << ": " << SQL << ": " << E.what();
        }
    }
}

using FirebirdBandSQL = FirebirdParts;

// The fixture brings the catalogue, the open connection and the connector. Passing Connector->Bits
// by reference lets RunDocuments change what the connector reports between cases.
TEST_F(FirebirdBandSQL, EveryBandStatementRunsAndGivesItsRows) { RunDocuments(*Parts, *Connection, Connector->Bits); }

class MariaDbBandSQL : public test::MariaDbTest {};

TEST_F(MariaDbBandSQL, EveryBandStatementRunsAndGivesItsRows) {
    // The tables have to exist before the first band statement is run against them.
    for (const char* Statement : cSchema)
        Server->Run(Statement);
    auto Owned = std::make_unique<TChosenCapabilities<TZeosMySQLServiceConnector>>();
    // Ownership moves into the catalogue below, so this plain pointer is kept to reach the
    // connector afterwards. It is valid for as long as Parts lives.
    auto* Connector = Owned.get();
    Connector->DBLocation = Server->Location();
    Connector->DBName = Server->Database();
    Connector->DBUserID = Server->User();
    Connector->DBPassword = Server->Password();
    // MariaDB by default quotes identifiers with backticks and reads double quotes as string
    // delimiters, so the band SQL needs these to name tables and columns.
    Connector->DBIdentifierLeftQuote = Connector->DBIdentifierRightQuote = "`";
    TPartsCatalogue Parts(std::move(Owned));
    // Made once the connector has its location and login. Being declared after Parts, the
    // connection is destroyed before the catalogue that owns its connector.
    auto Connection = Connector->CreateConnection();
    // Connects only if CreateConnection has not already done so.
    if (!Connection->GetProperty_Connected())
        Connection->SetProperty_Connected(true);
    RunDocuments(Parts, *Connection, Connector->Bits);
}

} // namespace
} // namespace ombrel
