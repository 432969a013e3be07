// Test support for documents over real databases: a catalogue describing the tables "Parts"
// (PARTS: PART_ID, Number as NUM, NOTES), "Makers" (MAKERS) and "LinkedParts" (PARTS with a
// relationship to MAKERS), the query "PartsView" and the form "Orders" whose document has group
// footer bands 0 and 1; the statements making those tables with four parts; and a fixture with
// them on an embedded Firebird file.
#pragma once

#include "FirebirdTestSupport.h"
#include "ServerTestSupport.h"

#include "documents/AbstractWebBand.h"
#include <ombrel/server/Catalog.h>
#include <ombrel/server/CatalogData.h>
#include <ombrel/firebird/SystemConnectorsIBO.h>
#include <ombrel/documents/WebDocument.h>

#include <memory>
#include <string>

namespace ombrel::testing {

// A connector of the database's kind whose capability bits the test chooses.
template <class TBase>
class TChosenCapabilities : public TBase {
public:
    TDatabaseCapabilities Bits = 0;
    TDatabaseCapabilities Capabilities() const override { return Bits; }
};

inline constexpr TDatabaseCapabilities cSQL = CapabilityBit(dcSupportsRecordset) | CapabilityBit(dcSupportsSQL);

inline TFieldRecord Field(const std::string& Name, TGenericDBDataType Type, const std::string& SysName = {}) {
    TFieldRecord F;
    F.Name = F.OriginalName = Name;
    F.SysName = SysName.empty() ? Name : SysName;
    F.DataType = Type;
    return F;
}

// The statements making the tables "Parts" (PARTS) and "Makers" (MAKERS) and their rows.
inline const char* const cSchema[] = {
    "create table MAKERS (MAKER_ID varchar(10) not null primary key, LABEL varchar(40))",
    "create table PARTS (PART_ID varchar(10) not null primary key, NUM integer, NOTES varchar(40), "
    "MAKER varchar(10))",
    "insert into MAKERS values ('M1', 'Acme')",
    "insert into MAKERS values ('M2', 'Bolt')",
    "insert into PARTS values ('P1', 1, 'a', 'M1')",
    "insert into PARTS values ('P2', 2, 'a', 'M2')",
    "insert into PARTS values ('P3', 2, 'b', 'M1')",
    "insert into PARTS values ('P4', 3, 'b', null)",
};

// An application root whose catalogue describes those tables, the query "PartsView" over
// PARTS and the form "Orders"; the catalogue's default connector is the database's.
class TPartsCatalogue {
public:
    explicit TPartsCatalogue(std::unique_ptr<TDatabaseServiceConnector> Connector) {
        TTableCatalogRecord Tables;
        TFieldRecord Maker = Field("MAKER", gdtText);
        Maker.RelationshipKind = frkRelationship;
        Maker.RelatedTable = "Makers";
        Maker.RelatedKeyField = "MAKER_ID";
        Maker.RelatedLabelField = "LABEL";
        Tables.Tables.push_back(
            {"Parts",
             "PARTS",
             "parts",
             "",
             {Field("PART_ID", gdtText), Field("Number", gdtInteger, "NUM"), Field("NOTES", gdtText)},
             {}});
        Tables.Tables.push_back(
            {"Makers", "MAKERS", "makers", "", {Field("MAKER_ID", gdtText), Field("LABEL", gdtText)}, {}});
        Tables.Tables.push_back({"LinkedParts",
                                 "PARTS",
                                 "parts",
                                 "",
                                 {Field("PART_ID", gdtText), Field("NUM", gdtInteger), Field("NOTES", gdtText), Maker},
                                 {}});
        TQueryRecord View;
        View.Name = View.SysName = "PartsView";
        View.Fields = {Field("PART_ID", gdtText), Field("NUM", gdtInteger), Field("NOTES", gdtText)};
        Tables.Queries.push_back(View);
        Root.StartApplication(Tables);
        Catalog().GetProperty_QueryData("PartsView")->SystemSQL = "SELECT PART_ID, NUM, NOTES FROM PARTS";
        Catalog().DefaultDBConnector = std::move(Connector);
        Data = &Catalog().AddForm("Orders");
        Data->AggregateCtrls = {"Total=Sum(NUM)"};
        Doc->DocumentName = "Orders";
        Doc->Bands[btGroupFooter0] = &Footer;
        Doc->Bands[btGroupFooter0 + 1] = &Footer;
    }

    TTestRoot Root;
    TFormData* Data = nullptr;
    TOwned<TWebDocument> Doc = New<TWebDocument>();
    TAbstractWebBand Footer;
};

// The catalogue and the tables on a new embedded Firebird database.
class FirebirdParts : public test::EmbeddedDatabaseTest {
protected:
    void SetUp() override {
        EmbeddedDatabaseTest::SetUp();
        auto Owned = std::make_unique<TChosenCapabilities<TIBOServiceConnector>>();
        Connector = Owned.get();
        Connector->Bits = TIBOServiceConnector().Capabilities();
        Connector->DBLocation = ":" + Folder().Path().string();
        Connector->DBName = "test.fdb";
        Connector->DBUserID = "SYSDBA";
        Parts = std::make_unique<TPartsCatalogue>(std::move(Owned));
        Connection = Connector->CreateConnection();
        Connection->SetProperty_Connected(true);
        for (const char* Statement : cSchema)
            Run(Statement);
    }
    void TearDown() override {
        Connection.reset();
        Parts.reset();
        EmbeddedDatabaseTest::TearDown();
    }
    void Run(const std::string& Statement) { Connection->CreateDBRecordset(Statement, "", true, nullptr)->Execute(); }

    TChosenCapabilities<TIBOServiceConnector>* Connector = nullptr; // the catalogue owns it
    std::unique_ptr<TPartsCatalogue> Parts;
    std::unique_ptr<TDatabaseServiceConnection> Connection;
};

} // namespace ombrel::testing
