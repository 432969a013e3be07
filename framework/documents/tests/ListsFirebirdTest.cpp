// Combo lookups read from an embedded Firebird database the test makes: item limits, sorted
// texts keeping their keys, one column when the data and text field are the same, NULL keys
// and texts, markup and quotes, duplicate texts and a table of 10,000 rows.
#include "FirebirdTestSupport.h"
#include "ServerTestSupport.h"

#include <ombrel/Catalog.h>
#include <ombrel/CatalogData.h>
#include <ombrel/ComboLookup.h>
#include <ombrel/ServerCore.h>
#include <ombrel/SystemConnectorsIBO.h>

#include <gtest/gtest.h>

namespace ombrel {
namespace {

using namespace ombrel::testing;

const char* cFirebirdConnectorID = "{3F0C8F52-6A1E-4B7A-9A35-77E0D1C2B400}";

std::string& DatabaseFolder() {
    static std::string Folder;
    return Folder;
}

void LoadFirebirdConnector(_TServiceConnectorTypeList&, _TServiceConnectorList& Connectors) {
    auto* Connector = new TIBOServiceConnector();
    Connector->ConnectorID = cFirebirdConnectorID;
    Connector->DBLocation = ":" + DatabaseFolder();
    Connector->DBName = "test.fdb";
    Connector->DBUserID = "SYSDBA";
    Connectors.Add(Connector);
}

TTableRecord LookupTable(const std::string& Name) {
    TTableRecord T;
    T.Name = T.SysName = T.OriginalName = Name;
    T.ServiceConnectorID = cFirebirdConnectorID;
    for (const char* Field : {"ID", "NAME"}) {
        TFieldRecord F;
        F.Name = F.SysName = F.OriginalName = Field;
        F.DataType = std::string_view(Field) == "ID" ? gdtInteger : gdtText;
        T.Fields.push_back(F);
    }
    return T;
}

class FirebirdLookup : public test::EmbeddedDatabaseTest {
protected:
    TTestRoot Root;

    void SetUp() override {
        EmbeddedDatabaseTest::SetUp();
        DatabaseFolder() = Folder().Path().string();
        SetConnectorsCatalogLoader(LoadFirebirdConnector);
        TTableCatalogRecord Tables;
        for (const char* Name : {"MAKERS", "EIGHTY", "EMPTY", "TENTHOUSAND"})
            Tables.Tables.push_back(LookupTable(Name));
        Root.StartApplication(Tables);
        RegisterServerCore();

        auto* Connector = Catalog().GetProperty_TableData("MAKERS")->GetProperty_DBServiceConnector();
        auto C = Connector->CreateConnection();
        C->SetProperty_Connected(true);
        for (const char* Table : {"MAKERS", "EIGHTY", "EMPTY", "TENTHOUSAND"})
            Exec(*C, std::string("CREATE TABLE ") + Table + " (ID INTEGER, NAME VARCHAR(200))");
        for (const char* Row : {"1, 'Zeta'", "2, 'Alpha'", "3, NULL", "NULL, 'No key'",
                                "4, '<b onclick=\"x()\">It''s & co</b>'", "5, 'alpha'", "6, 'Alpha'"})
            Exec(*C, std::string("INSERT INTO MAKERS VALUES (") + Row + ")");
        Fill(*C, "EIGHTY", 80);
        Fill(*C, "TENTHOUSAND", 10000);
    }
    void TearDown() override {
        SetConnectorsCatalogLoader(nullptr);
        EmbeddedDatabaseTest::TearDown();
    }
    static void Exec(TDatabaseServiceConnection& C, const std::string& SQL) {
        C.CreateDBRecordset(SQL, "", true, nullptr)->Execute();
    }
    // Rows 0 to Rows - 1 named "Row 00000" on: a hundred numbers joined with themselves.
    static void Fill(TDatabaseServiceConnection& C, const std::string& Table, int Rows) {
        Exec(C, "INSERT INTO " + Table +
                    " (ID, NAME) WITH RECURSIVE R(N) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT N + 1 FROM R "
                    "WHERE N < 99) SELECT A.N * 100 + B.N, 'Row ' || LPAD(A.N * 100 + B.N, 5, '0') FROM R A CROSS "
                    "JOIN R B WHERE A.N * 100 + B.N < " +
                    std::to_string(Rows));
    }
    static TLookupItems Lookup(const std::string& Table, std::int32_t MaxRecords, bool Sorted,
                               const std::string& TextField = "NAME") {
        TLookupSource S;
        S.DataSource = Table;
        S.DataField = "ID";
        S.TextField = TextField;
        S.MaxRecords = MaxRecords;
        S.Sorted = Sorted;
        TLookupItems Result;
        LoadLookupItems(S, Result);
        return Result;
    }
};

TEST_F(FirebirdLookup, LimitsOverTablesOfEverySize) {
    struct Case {
        const char* Table;
        std::int32_t Max;
        std::size_t Rows;
    } Cases[] = {
        {"EMPTY", 50, 0}, {"EMPTY", -1, 0},        {"EIGHTY", 50, 50},         {"EIGHTY", -1, 80},
        {"EIGHTY", 0, 0}, {"TENTHOUSAND", 50, 50}, {"TENTHOUSAND", -1, 10000}, {"TENTHOUSAND", -7, 10000},
    };
    for (const Case& C : Cases) {
        const TLookupItems L = Lookup(C.Table, C.Max, false);
        EXPECT_EQ(L.Items.size(), C.Rows) << C.Table << " " << C.Max;
        EXPECT_EQ(L.Values.size(), C.Rows) << C.Table << " " << C.Max;
    }
    const TLookupItems L = Lookup("TENTHOUSAND", -1, true);
    ASSERT_EQ(L.Items.size(), 10000u);
    EXPECT_EQ(L.Items.front(), "Row 00000");
    EXPECT_EQ(L.Items.back(), "Row 09999");
    EXPECT_EQ(L.ValueOf(1234), "1234");
}

TEST_F(FirebirdLookup, SortedTextsKeepTheirKeysWithNullsMarkupAndDuplicates) {
    const TLookupItems L = Lookup("MAKERS", -1, true);
    const std::vector<std::string> Items = {
        "", "<b onclick=\"x()\">It's & co</b>", "Alpha", "alpha", "Alpha", "No key", "Zeta"};
    EXPECT_EQ(L.Items, Items) << "texts as stored: escaping is the list's when it writes them";
    const std::vector<std::string> Keys = {"3", "4", "2", "5", "6", "", "1"};
    for (std::size_t i = 0; i < Keys.size() && i < L.Items.size(); ++i)
        EXPECT_EQ(L.ValueOf(i), Keys[i]) << L.Items[i];
}

TEST_F(FirebirdLookup, TheSameDataAndTextFieldSelectsOneColumn) {
    const TLookupItems L = Lookup("EIGHTY", 3, false, "ID");
    EXPECT_EQ(L.Items, (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(L.Values, L.Items);
    EXPECT_TRUE(Lookup("EIGHTY", -1, false, "NO_SUCH_COLUMN").Items.empty()) << "a failing statement reads nothing";
}

} // namespace
} // namespace ombrel
