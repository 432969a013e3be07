// The Firebird connector over the connector model on embedded databases: the default
// connector, both address forms, connect failures, record sets and commands with ":name"
// parameters, fields and their flags, FindField with a table name, transactions, the blob
// address and the kept attachment.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ombrel/dbc/DbcDriver.h>

#include <ombrel/server/CatalogData.h>
#include <ombrel/firebird/SystemConnectorsIBO.h>

#include "DBMonitor.h"
#include "FirebirdTestSupport.h"
#include "IBOAttachmentPool.h"
#include "IBOError.h"

using namespace ombrel;
using ::testing::StartsWith;

namespace {

// The base class supplies an embedded database, and SetUp points Connector at it. The tests take
// connections from Connector, make record sets on them and run these, so what is checked is the
// connector model and not the client layer beneath. GoogleTest builds a new fixture for each test,
// so a test may change Connector's fields without undoing it.
class IBOServiceConnectorTest : public test::EmbeddedDatabaseTest {
protected:
    void SetUp() override {
        EmbeddedDatabaseTest::SetUp();
        // Nothing stands before the colon, so no host is named and the folder is a local one.
        Connector.DBLocation = ":" + Folder().Path().string();
        Connector.DBName = "test.fdb";
        Connector.DBUserID = "SYSDBA";
    }
    std::unique_ptr<TDatabaseServiceConnection> Connected() {
        auto C = Connector.CreateConnection();
        C->SetProperty_Connected(true);
        return C;
    }
    // The third argument, true, makes the record set a command. No transaction is given, and the
    // tests count on later statements seeing what was done here.
    void Exec(TDatabaseServiceConnection& C, const std::string& SQL) {
        auto R = C.CreateDBRecordset(SQL, "", true, nullptr);
        R->Execute();
    }

    TIBOServiceConnector Connector;
};

TEST_F(IBOServiceConnectorTest, TheDataLayerStepInstallsTheDefaultConnectorAndTheMonitorHook) {
    InitializeFirebirdConnector();
    auto Default = CreateDefaultDBConnector();
    EXPECT_NE(dynamic_cast<TIBOServiceConnector*>(Default.get()), nullptr);
    EXPECT_EQ(Default->Capabilities(), 855);
    EXPECT_EQ(Connector.CreateConnection()->ClassName(), "TIBOServiceConnection");
    UpdateSQLDBMonitorSettings(true, {"Statement=True", "Execute=True"});
    EXPECT_TRUE(SQLDBMonitor().Enabled());
    // Execute=True was passed as well, yet the groups equal mgStatement alone: that entry adds no
    // group of its own.
    EXPECT_EQ(SQLDBMonitor().MonitorGroups(), std::uint32_t{mgStatement});
    FinalizeFirebirdConnector();
    // Nothing is expected of this call but that it returns once the connector has been finalized.
    UpdateSQLDBMonitorSettings(true, {"Statement=True"});
}

TEST_F(IBOServiceConnectorTest, BothLocalAddressFormsAttachEmbeddedAndFailuresLeaveItUsable) {
    // The loop changes Connector itself, so the localhost form is still set when the missing file
    // is tried below.
    for (const std::string& Location : {":" + Folder().Path().string(), "localhost:" + Folder().Path().string()}) {
        Connector.DBLocation = Location;
        auto C = Connected();
        EXPECT_TRUE(C->GetProperty_Connected());
        C->SetProperty_Connected(false);
        EXPECT_FALSE(C->GetProperty_Connected());
    }
    // A lower bound, because the pool belongs to the process and its exact count is not this
    // test's concern.
    EXPECT_GE(IBAttachmentPool().KeptCount(), 1u) << "the database stays attached after a disconnect";
    Connector.DBName = "missing.fdb";
    auto C = Connector.CreateConnection();
    try {
        C->SetProperty_Connected(true);
        ADD_FAILURE() << "connected";
    } catch (const EIB_ISCError& E) {
        EXPECT_THAT(E.Message(), StartsWith("ISC ERROR CODE:335544344\r\n"));
    }
    EXPECT_FALSE(C->GetProperty_Connected());
    // The host/port form goes over TCP. Nothing is expected to listen on port 1, so the connect
    // fails with EDbcUnreachable, where the missing file gave an EIB_ISCError.
    Connector.DBLocation = "127.0.0.1/1:" + Folder().Path().string();
    Connector.DBName = "test.fdb";
    auto Tcp = Connector.CreateConnection();
    EXPECT_THROW(Tcp->SetProperty_Connected(true), EDbcUnreachable) << "a closed loopback port";
}

// Handlers write parameter names quoted as the connector quotes them (":"ID""); the record set
// finds each under that name as well as the plain one, so an upload's UPDATE stores its blob.
TEST_F(IBOServiceConnectorTest, ParametersAreFoundUnderTheNamesTheConnectorQuotes) {
    auto C = Connected();
    Exec(*C, "create table FILES (ID integer, DATA blob)");
    Exec(*C, "insert into FILES values (7, null)");
    const std::string Id = Connector.GetSQLParameterID("ID"), Data = Connector.GetSQLParameterID("DATA");
    ASSERT_EQ(Id, "\"ID\"");
    // The names go in with their quotes, so the text reads: update FILES set DATA=:"DATA" where
    // ID=:"ID".
    auto Update = C->CreateDBRecordset("update FILES set DATA=:" + Data + " where ID=:" + Id, "", true, nullptr);
    Update->Prepare();
    Update->ParamByName(Id).SetProperty_AsInteger(7);
    // The length is given because the bytes hold a NUL: 4 before it, the NUL and 5 after make 10.
    // Built from the literal alone, the string would end after 4 bytes.
    Update->ParamByName("DATA").LoadFromStream(std::string("\x89PNG\0bytes", 10));
    // FindParam answers an unknown name with null, whereas ParamByName raises.
    EXPECT_EQ(Update->FindParam("\"NOPE\""), nullptr);
    Update->Execute();
    auto R = C->CreateDBRecordset("select DATA from FILES where ID = 7", "", false, nullptr);
    R->SetProperty_Active(true);
    ASSERT_FALSE(R->EOF_());
    std::string Stored;
    R->FieldByName("\"DATA\"").SaveToStream(Stored);
    EXPECT_EQ(Stored, std::string("\x89PNG\0bytes", 10));
}

TEST_F(IBOServiceConnectorTest, RecordSetsCommandsFieldsAndParameters) {
    auto C = Connected();
    EXPECT_EQ(C->EscapeString("O'Brien"), "O''Brien");
    Exec(*C, "create table ITEMS (ID integer, NAME varchar(20), PRICE numeric(10,2), TS timestamp, D date, "
             "TM time, DOC blob sub_type text)");
    Exec(*C, "create table OTHER (ID integer, NAME varchar(20))");
    auto Insert = C->CreateDBRecordset("insert into ITEMS (ID, NAME, PRICE, DOC) values (:id, :name, :id * 2, :name)",
                                       "", true, nullptr);
    Insert->Prepare();
    // Four placeholders but two parameters: a repeated name is one parameter, and its value goes
    // to each place it is used.
    ASSERT_EQ(Insert->ParamCount(), 2);
    for (int I = 1; I <= 3; ++I) {
        // The text says :id, so names are matched without regard to case.
        Insert->ParamByName("ID").SetProperty_AsInteger(I);
        // The colon and the quote in the value show that a bound value is neither searched for
        // parameters nor in need of escaping.
        Insert->ParamByName("name").SetProperty_AsString("n:x'" + std::to_string(I));
        Insert->Execute();
    }
    // For a command this is the number of rows the last execution touched, so 1 and not 3 after
    // three inserts.
    EXPECT_EQ(Insert->RecordCount(), 1);
    EXPECT_EQ(Insert->RecordNo(), -1);
    EXPECT_TRUE(Insert->EOF_());
    EXPECT_THROW(Insert->ParamByName("nope"), Exception);
    Exec(*C, "insert into OTHER values (1, 'other')");

    // The ':x' is inside a literal and must not become a parameter; nothing is bound before the
    // open. The join puts the single OTHER row beside all three ITEMS rows and gives the result
    // two columns called NAME.
    auto R = C->CreateDBRecordset("select I.*, O.NAME from ITEMS I join OTHER O on O.ID = 1 "
                                  "where I.NAME <> ':x' order by I.ID",
                                  "", false, nullptr);
    R->SetProperty_Active(true);
    ASSERT_FALSE(R->EOF_());
    EXPECT_EQ(R->FieldByName("id").GetProperty_AsInteger(), 1);
    EXPECT_EQ(R->FieldByName("NAME").GetProperty_AsString(), "n:x'1");
    EXPECT_EQ(R->FindField("ITEMS.NAME")->GetProperty_AsString(), "n:x'1");
    EXPECT_EQ(R->FindField("other.name")->GetProperty_AsString(), "other");
    EXPECT_EQ(R->FindField("NOPE.NAME"), nullptr);
    EXPECT_THROW(R->FieldByName("nope"), Exception);
    TAnyDBField& Price = R->FieldByName("PRICE");
    // Row 1 stored :id * 2, which is 2.00, and the currency value is held in ten-thousandths: 2 *
    // 10000 = 20000.
    EXPECT_EQ(Price.GetProperty_AsCurrency().Scaled, 20000);
    EXPECT_TRUE(Price.IsCurrency());
    EXPECT_TRUE(Price.IsCurrencyDataType());
    EXPECT_TRUE(Price.IsNumeric());
    EXPECT_TRUE(R->FieldByName("TS").IsTimeStamp());
    EXPECT_TRUE(R->FieldByName("D").IsDate());
    EXPECT_TRUE(R->FieldByName("TM").IsTime());
    // The inserts never set TS, so the type checks above hold for null fields too.
    EXPECT_TRUE(R->FieldByName("TS").GetProperty_IsNull());
    TAnyDBField& Doc = R->FieldByName("DOC");
    EXPECT_TRUE(Doc.IsBlob());
    EXPECT_TRUE(Doc.IsText());
    std::string Bytes = "untouched";
    R->FieldByName("NAME").SaveToStream(Bytes);
    EXPECT_EQ(Bytes, "untouched") << "a non-blob field leaves the stream alone";
    Doc.SaveToStream(Bytes);
    EXPECT_EQ(Bytes, "n:x'1");
    EXPECT_EQ(R->RecordCount(), 3);
    EXPECT_EQ(R->RecordNo(), 1);
    // MoveBy returns the rows moved: 2, from row 1 to row 3, the last, so the Next below reaches
    // the end.
    EXPECT_EQ(R->MoveBy(2), 2);
    EXPECT_EQ(R->FieldByName("ID").GetProperty_AsInteger(), 3);
    R->Next();
    EXPECT_TRUE(R->EOF_());
    R->First();
    EXPECT_TRUE(R->BOF());
    EXPECT_THROW(R->Edit(), EIB_ISCError);
    R->SetProperty_Active(false);

    auto Command = C->CreateDBRecordset("update ITEMS set NAME = 'x'", "", true, nullptr);
    Command->SetProperty_Active(true);
    EXPECT_TRUE(Command->EOF_()) << "Open on a command executes it";
    EXPECT_EQ(Command->RecordCount(), 3);
}

TEST_F(IBOServiceConnectorTest, TransactionsCommitAndRollBackTheirRecordSets) {
    auto C = Connected();
    Exec(*C, "create table T (V integer)");
    auto Tr = C->CreateDBTransaction();
    auto Ins = C->CreateDBRecordset("insert into T values (:v)", "", true, nullptr);
    // The record set is given a plain pointer, so Tr has to outlive its use there; it is detached
    // below before the sum is read.
    Ins->SetProperty_Transaction(Tr.get());
    Tr->StartTransaction();
    Ins->Prepare();
    Ins->ParamByName("v").SetProperty_AsInteger(1);
    Ins->Execute();
    Tr->RollBack();
    Tr->StartTransaction();
    // There is no second Prepare: the statement prepared in the transaction that was rolled back
    // runs again in the new one.
    Ins->ParamByName("v").SetProperty_AsInteger(2);
    Ins->Execute();
    Tr->Commit();
    Ins->SetProperty_Transaction(nullptr);
    auto Sum = C->CreateDBRecordset("select count(*), sum(V) from T", "", false, nullptr);
    Sum->Open();
    // Only the committed row is left, count 1 and sum 2. Had the rollback kept its row, these
    // would be 2 and 3.
    EXPECT_EQ(Sum->GetProperty_Field(0).GetProperty_AsInteger(), 1);
    EXPECT_EQ(Sum->GetProperty_Field(1).GetProperty_AsInteger(), 2);
}

TEST_F(IBOServiceConnectorTest, BlobFieldsOfRowsWithAGuidGiveTheirEncodedAddress) {
    auto C = Connected();
    Exec(*C, "create table DOCS (\"YRQ$GUID\" varchar(38), FILEDATA blob, TITLE varchar(10))");
    std::string Blob;
    // Appends one entry: the code byte, the length as 4 bytes in the machine's own order, then the
    // text. Put(3, "pdf") adds 1 + 4 + 3 = 8 bytes.
    auto Put = [&](char Code, const std::string& S) {
        Blob += Code;
        const auto N = static_cast<std::uint32_t>(S.size());
        Blob.append(reinterpret_cast<const char*>(&N), 4);
        Blob += S;
    };
    Put(1, "my file.pdf");
    Put(3, "pdf");
    // The closing byte has no length or text after it.
    Blob += '\xFF';
    auto Ins = C->CreateDBRecordset("insert into DOCS values ('{G-1}', :b, 't')", "", true, nullptr);
    Ins->Prepare();
    Ins->ParamByName("b").LoadFromStream(Blob);
    Ins->Execute();
    auto R = C->CreateDBRecordset("select * from DOCS", "", false, nullptr);
    R->Open();
    TDBFieldInfo Info;
    Info.TableSysName = "DOCS";
    Info.SysName = "FILEDATA";
    // The file name comes from the entry with code 1 inside the blob, ds and cn come from Info,
    // and kv is the row's YRQ$GUID value. Reserved characters are percent-encoded: the space as
    // %20, $ as %24 and the braces as %7B and %7D.
    EXPECT_EQ(R->FieldByName("FILEDATA").AsURL(Info, false, false),
              "my%20file.pdf?cls=Blob&ds=DOCS&cn=FILEDATA&kn=YRQ%24GUID&kv=%7BG-1%7D");
    // A field that is not a blob has no address and gives an empty string.
    EXPECT_EQ(R->FieldByName("TITLE").AsURL(Info, false, false), "");
    EXPECT_TRUE(R->FieldByName("YRQ$GUID").IsYRQGUID());
}

} // namespace
