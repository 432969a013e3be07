// Test support: an application whose catalogue tables live in an embedded Firebird database each
// test makes. Lookup tables MAKERS (markup, NULLs and duplicates), EIGHTY, EMPTY and TENTHOUSAND
// (ID, NAME), and DOCS: file containers in FILEDATA and PICTURE, a Boolean DONE, keyed by the
// YRQ$GUID column the connector builds download addresses from. One test thread.
#pragma once

#include "DataHandlersFixture.h"
#include "FirebirdTestSupport.h"
#include "ServerTestSupport.h"

#include <ombrel/server/Catalog.h>
#include <ombrel/server/CatalogData.h>
#include <ombrel/server/ServerCore.h>
#include <ombrel/firebird/SystemConnectorsIBO.h>

#include <string>

namespace ombrel::testing {

// Ties the two halves of the setup together: LoadFirebirdConnector gives this identifier to the
// connector and FirebirdTable writes it into each table record, so both must use the same text for
// a table to find its connector.
inline const char* cFirebirdConnectorID = "{3F0C8F52-6A1E-4B7A-9A35-77E0D1C2B400}";

// The loader below takes only the catalogue's two lists, so the folder of the current test's
// database reaches it through this one shared string. SetUp must fill it before the application
// loads its connectors.
inline std::string& FirebirdDatabaseFolder() {
    static std::string Folder;
    return Folder;
}

inline void LoadFirebirdConnector(_TServiceConnectorTypeList&, _TServiceConnectorList& Connectors) {
    TOwned<TIBOServiceConnector> Connector(new TIBOServiceConnector());
    Connector->ConnectorID = cFirebirdConnectorID;
    Connector->DBLocation = ":" + FirebirdDatabaseFolder();
    Connector->DBName = "test.fdb";
    Connector->DBUserID = "SYSDBA";
    Connectors.Add(std::move(Connector));
}

// All three names are the same, so the name a test looks up in the catalogue is also the name of
// the table SetUp creates in the database.
inline TTableRecord FirebirdTable(const std::string& Name, std::vector<TFieldRecord> Fields) {
    TTableRecord T;
    T.Name = T.SysName = T.OriginalName = Name;
    T.ServiceConnectorID = cFirebirdConnectorID;
    T.Fields = std::move(Fields);
    return T;
}

class FirebirdControls : public test::EmbeddedDatabaseTest {
protected:
    TTestRoot Root;

    void SetUp() override {
        EmbeddedDatabaseTest::SetUp();
        FirebirdDatabaseFolder() = Folder().Path().string();
        // The loader and the folder it reads have to be in place before StartApplication, which is
        // given only the tables.
        SetConnectorsCatalogLoader(LoadFirebirdConnector);
        TTableCatalogRecord Tables;
        for (const char* Name : {"MAKERS", "EIGHTY", "EMPTY", "TENTHOUSAND"})
            Tables.Tables.push_back(FirebirdTable(Name, {DataField("ID", gdtInteger), DataField("NAME", gdtText)}));
        Tables.Tables.push_back(FirebirdTable("DOCS", {DataField("YRQ$GUID", gdtText, true),
                                                       DataField("FILEDATA", gdtDocument), DataField("DONE", gdtYesNo),
                                                       DataField("PICTURE", gdtPicture), DataField("TITLE", gdtText)}));
        Root.StartApplication(Tables);
        RegisterServerCore();

        // The four lookup tables and DOCS carry the same connector identifier, so MAKERS stands in
        // for all of them here.
        auto* Connector = Catalog().GetProperty_TableData("MAKERS")->GetProperty_DBServiceConnector();
        auto C = Connector->CreateConnection();
        C->SetProperty_Connected(true);
        for (const char* Table : {"MAKERS", "EIGHTY", "EMPTY", "TENTHOUSAND"})
            Exec(*C, std::string("CREATE TABLE ") + Table + " (ID INTEGER, NAME VARCHAR(200))");
        // The doubled apostrophe is SQL's escape, so row 4 is stored with a single one. 'Alpha'
        // occurs under two keys and 'alpha' differs from it only in case; one row lacks a name and
        // another lacks a key.
        for (const char* Row : {"1, 'Zeta'", "2, 'Alpha'", "3, NULL", "NULL, 'No key'",
                                "4, '<b onclick=\"x()\">It''s & co</b>'", "5, 'alpha'", "6, 'Alpha'"})
            Exec(*C, std::string("INSERT INTO MAKERS VALUES (") + Row + ")");
        Fill(*C, "EIGHTY", 80);
        Fill(*C, "TENTHOUSAND", 10000);
        // The columns match the DOCS fields declared above. The table starts empty.
        Exec(*C, "CREATE TABLE DOCS (\"YRQ$GUID\" VARCHAR(38), FILEDATA BLOB, DONE BOOLEAN, PICTURE BLOB, "
                 "TITLE VARCHAR(40))");
    }
    void TearDown() override {
        // Cleared so that a later application does not load a connector pointing at this test's
        // folder.
        SetConnectorsCatalogLoader(nullptr);
        EmbeddedDatabaseTest::TearDown();
    }
    static void Exec(TDatabaseServiceConnection& C, const std::string& SQL) {
        C.CreateDBRecordset(SQL, "", true, nullptr)->Execute();
    }
    // Rows 0 to Rows - 1 named "Row 00000" on: a hundred numbers joined with themselves.
    static void Fill(TDatabaseServiceConnection& C, const std::string& Table, int Rows) {
        // R counts from 0 to 99, and A.N * 100 + B.N turns each pair into one number from 0 to
        // 9999. With Rows = 80 only A.N = 0 and B.N up to 79 remain. Rows above 10000 would still
        // give 10000. Padding to five digits makes the order by name the order by number.
        Exec(C, "INSERT INTO " + Table +
                    " (ID, NAME) WITH RECURSIVE R(N) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT N + 1 FROM R "
                    "WHERE N < 99) SELECT A.N * 100 + B.N, 'Row ' || LPAD(A.N * 100 + B.N, 5, '0') FROM R A CROSS "
                    "JOIN R B WHERE A.N * 100 + B.N < " +
                    std::to_string(Rows));
    }
};

} // namespace ombrel::testing
