// Catalogue adapters over the fake driver: the statements' columns, the values bound on Oracle
// and elsewhere (the blank, the BLOB, the flag text, the cut description, NULL for left-out
// values), SetFields' own forms, the flag read back, and the registry.
#include <gtest/gtest.h>

#include <ombrel/catalogue/CAT_Adapters.h>
#include <ombrel/ini/IniText.h>
#include <ombrel/runtime/NilValues.h>
#include <ombrel/api/_jrv_DataSource_MySql.h>
#include <ombrel/api/_jrv_DataSource_Oracle.h>

#include "FakeDriver.h"

namespace ombrel {
namespace {

using test::TFakeDriverRegistration;

// Common ground for both database kinds: the constructor registers a fake driver for the protocol,
// configures the data source from ini text and opens a connection. Add sends one record through
// the real adapters, and Param then looks up what the fake driver recorded. The derived fixtures
// only choose the protocol and the placeholder style.
template <class Source>
class FakeCatalogue : public ::testing::Test {
protected:
    FakeCatalogue(const char* Protocol, TDbcPlaceholderStyle Style) : Fake(Protocol, Style) {
        RegisterAllAdapters();
        // A database of its own per test: pooled connections of an earlier test's driver stay apart.
        static int Databases = 0;
        // The counter is static per Source, so the Oracle and MySQL fixtures each count cat1, cat2
        // and so on.
        DataSource.ImportFromIni(
            TIniText::Parse("[DataSource]\nDBLocation=db.local\nUser=u\nPassword=p\nDatabaseName=cat" +
                            std::to_string(++Databases) + "\n"),
            "DataSource");
        // Comes after the import because the connection is made from those settings.
        Connection = DataSource.CreateDBConnection();
    }
    // The parameters of the last statement.
    const TDbcParam& Param(std::string_view Name) {
        const auto Statements = Fake.Driver().Statements();
        if (Statements.empty())
            throw std::runtime_error("no statement");
        // The statement is copied into a member because the returned reference points into it. The
        // next call to Param overwrites Last, so use one result before asking for another.
        Last = Statements.back();
        for (const TDbcParam& P : Last.Params)
            if (P.Name == Name)
                return P;
        // Throwing makes a misspelled parameter name fail the test instead of comparing against
        // some default.
        throw std::runtime_error("no parameter " + std::string(Name));
    }
    // ASSERT_TRUE needs a void function, and on failure it leaves only Add; the calling test runs
    // on.
    void Add(JRV_Object& R) {
        TListView<_JRV_ObjectList> Items;
        Items.Add(R);
        const TWriteOutcome Edit = Connection->AddObjects(Items, false).at(0);
        ASSERT_TRUE(Edit.Success) << Edit.Message;
    }

    // Members are built in this order and destroyed in reverse, so the fake driver is registered
    // before the data source and connection exist and outlives both.
    TFakeDriverRegistration Fake;
    Source DataSource;
    std::unique_ptr<TDataConnection_AbstractDB> Connection;
    test::TFakeStatement Last;
};

class OracleCatalogue : public FakeCatalogue<TDataSource_Oracle> {
protected:
    OracleCatalogue() : FakeCatalogue("oracle", TDbcPlaceholderStyle::ColonName) {}
};

class MySqlCatalogue : public FakeCatalogue<TDataSource_MySql> {
protected:
    // The SQL shows only question marks here, but the recorded parameters keep their names, so
    // Param works as it does for Oracle.
    MySqlCatalogue() : FakeCatalogue("mysql", TDbcPlaceholderStyle::QuestionMark) {}
};

// Oracle stores an empty text as NULL, so a single blank stands in for it and the column keeps a
// value.
TEST_F(OracleCatalogue, EmptyTextsAreOneBlankAndOptionsDataIsABlob) {
    CAT_MItem Item;
    Item.GUID = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";
    Add(Item);
    EXPECT_EQ(Param("pURL").Value.Bytes, " ");
    // RefreshDate was not set, and the parameter still has to carry the date type.
    EXPECT_EQ(Param("pRefreshDate").Value.Type, TDbcType::DateTime);

    CAT_SupplierOptions Options;
    Options.Data = "[Link]\nDSN=x\n";
    Add(Options);
    // The options text goes in as a BLOB with its bytes unchanged, line feeds included.
    EXPECT_EQ(Param("pData").Value.Type, TDbcType::Blob);
    EXPECT_EQ(Param("pData").Value.Bytes, "[Link]\nDSN=x\n");
    EXPECT_EQ(Param("pFileName").Value.Bytes, " ");
    EXPECT_EQ(Param("pInterval").Value.Integer, 0);
}

// Compares the complete SQL, so a column added, dropped or moved in the adapter shows up here.
TEST_F(MySqlCatalogue, StatementsNameTheTableColumnsInOrder) {
    CAT_SItemPricing Pricing;
    Pricing.GUID = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";
    Pricing.BreakQuantity = 10;
    Pricing.Price = 0.5;
    Add(Pricing);
    TListView<_JRV_ObjectList> Items;
    Items.Add(Pricing);
    Connection->UpdateObjects(Items, false);
    const auto S = Fake.Driver().Statements();
    // Exactly two recorded statements also means that neither write sent an extra one.
    ASSERT_EQ(S.size(), 2u);
    // An insert names all nine columns, the GUID and the two creation columns among them.
    EXPECT_EQ(S[0].SQL, "insert into CAT_SItemPricing (`GUID`,`CreatedAt`,`CreatedByGUID`,`HRID`,`LastModifiedAt`,"
                        "`LastModifiedByGUID`,`SItemHistoryGUID`,`BreakQuantity`,`Price`) values (?,?,?,?,?,?,?,?,?)");
    // An update leaves out GUID, CreatedAt and CreatedByGUID: the creation data stays as inserted,
    // and the GUID serves only to find the row.
    EXPECT_EQ(S[1].SQL, "update CAT_SItemPricing set `HRID` = ?,`LastModifiedAt` = ?,`LastModifiedByGUID` = ?,"
                        "`SItemHistoryGUID` = ?,`BreakQuantity` = ?,`Price` = ? where GUID = ?");
}

TEST_F(MySqlCatalogue, BoundValuesFollowTheColumnRules) {
    CAT_SupplierOptions Options;
    Options.Data = "x";
    Options.Interval = 2147483647;
    Add(Options);
    // Unlike Oracle, the same column is bound as plain text here, and an empty text stays empty.
    EXPECT_EQ(Param("pData").Value.Type, TDbcType::String);
    EXPECT_EQ(Param("pData").Value.Bytes, "x");
    EXPECT_EQ(Param("pFileName").Value.Bytes, "");

    struct FlagCase {
        std::uint8_t Value;
        const char* Stored;
    };
    // Only 0 is stored as "0". Every other value tried, the nil marker and 7 included, becomes
    // "1".
    for (const FlagCase& C : {FlagCase{1, "1"}, FlagCase{0, "0"}, FlagCase{NilBoolean, "1"}, FlagCase{7, "1"}}) {
        CAT_Supplier S;
        S.IsActive = C.Value;
        Add(S);
        EXPECT_EQ(Param("pIsActive").Value.Bytes, C.Stored) << int(C.Value);
    }

    CAT_SOrganization Organization;
    // NilString marks a value as left out. It must reach the database as NULL and not as the
    // marker's own text; Active, which the test leaves alone, is NULL too.
    Organization.Name = std::string(NilString);
    Add(Organization);
    EXPECT_TRUE(Param("pActive").Value.IsNull);
    EXPECT_TRUE(Param("pName").Value.IsNull);

    CAT_SItem Item;
    // One description longer than the column: of 300 letters the first 255 are bound, and the
    // write still succeeds.
    Item.Description = std::string(300, 'a');
    Item.SKU = std::string(NilString);
    Add(Item);
    EXPECT_EQ(Param("pDescription").Value.Bytes, std::string(255, 'a'));
    EXPECT_TRUE(Param("pSKU").Value.IsNull);
}

TEST_F(MySqlCatalogue, FlagTextsReadBack) {
    test::TFakeRows Rows;
    // Row below lists its values by position, so they must follow this order: seven texts with
    // IsActive last, then the two dates.
    for (const char* Name : {"GUID", "HRID", "CreatedByGUID", "LastModifiedByGUID", "Name", "Description", "IsActive"})
        Rows.Columns.push_back({Name, TDbcType::String, 38, 0});
    Rows.Columns.push_back({"CreatedAt", TDbcType::DateTime, 0, 0});
    Rows.Columns.push_back({"LastModifiedAt", TDbcType::DateTime, 0, 0});
    // The flag is passed as a finished value and not as text, so that the last row can hand in a
    // NULL.
    auto Row = [](std::string GUID, TDbcValue Flag) {
        return std::vector<TDbcValue>{TDbcValue::FromText(GUID),
                                      TDbcValue::FromText("h"),
                                      TDbcValue::FromText(""),
                                      TDbcValue::FromText(""),
                                      TDbcValue::FromText("n"),
                                      TDbcValue::FromText("d"),
                                      Flag,
                                      TDbcValue::FromDateTime(45000),
                                      TDbcValue::FromDateTime(45000)};
    };
    struct Case {
        const char* Stored;
        std::uint8_t Read;
    };
    // Only the listed forms of Y, true and 1 read as set; "2" and "yes" read as 0.
    const Case Cases[] = {{"Y", 1}, {"TRUE", 1}, {"1", 1}, {"true", 1}, {"0", 0}, {"2", 0}, {"yes", 0}, {"", 0}};
    for (const Case& C : Cases)
        Rows.Rows.push_back(Row(C.Stored, TDbcValue::FromText(C.Stored)));
    // This row is not in Cases, hence the + 1 in the count below.
    Rows.Rows.push_back(Row("null", TDbcValue::Null(TDbcType::String)));
    Fake.Driver().AnswerRows("CAT_Supplier", Rows);
    _JRV_ObjectList Found(JRV_Object::StaticClass());
    ASSERT_NO_THROW(Connection->GetObjects("", CAT_Supplier::StaticClass(), 20, 0, Found));
    ASSERT_EQ(Found.Count(), static_cast<std::int32_t>(std::size(Cases)) + 1);
    // Records are matched to cases by position, so they must come back in the order the rows were
    // pushed.
    for (std::size_t I = 0; I < std::size(Cases); ++I)
        EXPECT_EQ(static_cast<CAT_Supplier*>(Found.GetItems(static_cast<std::int32_t>(I)))->IsActive, Cases[I].Read)
            << Cases[I].Stored;
    // A NULL flag reads as 0, not as the nil marker.
    EXPECT_EQ(static_cast<CAT_Supplier*>(Found.GetItems(std::size(Cases)))->IsActive, 0);
}

// The limit counts characters, not bytes, so a multi-byte character is either kept whole or
// dropped.
TEST(CatalogueAdapter, CutKeepsWholeCharacters) {
    struct Case {
        std::string Text;
        std::size_t Max;
        std::string Expected;
    };
    // Two, three and four bytes long in UTF-8.
    const std::string E = "\xC3\xA9", Euro = "\xE2\x82\xAC", Clef = "\xF0\x9D\x84\x9E";
    // Three two-byte letters cut to 2 leave four bytes, and "a", Euro and Clef cut to 3 leave
    // eight. Stray continuation bytes count with the character before them, so the limit of 1
    // keeps both and stops at "b".
    for (const Case& C : {Case{"abc", 5, "abc"}, Case{"abcdef", 3, "abc"}, Case{E + E + E, 2, E + E},
                          Case{"a" + Euro + Clef + "b", 3, "a" + Euro + Clef}, Case{"", 3, ""},
                          Case{E + "\x80\x80" + "b", 1, E + "\x80\x80"}, Case{"ab", 0, ""}}) {
        EXPECT_EQ(CutToCharacters(C.Text, C.Max), C.Expected);
    }
}

TEST(CatalogueAdapter, RegistryAndTheRecordAdapter) {
    // The fixtures above call this for each test as well, so repeated registration in one process
    // has to work.
    RegisterAllAdapters();
    const TObjectAdapterManager& Registry = GetAdapterManager();
    EXPECT_EQ(Registry.GetAdapterByClass(CAT_Record::StaticClass()), &CAT_RecordAdapter::Instance());
    // The base record has no table of its own, so both names are empty.
    EXPECT_EQ(CAT_RecordAdapter::Instance().GetTableName(), "");
    EXPECT_EQ(CAT_RecordAdapter::Instance().UpdateTableName(), "");
    for (TClass C : {CAT_MOrganization::StaticClass(), CAT_MItemUpdateHistory::StaticClass(),
                     CAT_SupplierOptions::StaticClass(), CAT_SItemPricing::StaticClass()}) {
        const JRV_ObjectAdapter* A = Registry.GetAdapterByClass(C);
        EXPECT_EQ(A->GetAPIClass(), C);
        // A table is named after its record class, so renaming a class would change its table.
        EXPECT_EQ(A->GetTableName(), C->Name);
        EXPECT_EQ(A->UpdateTableName(), C->Name);
        EXPECT_TRUE(A->AllowHRIDUpdate());
    }

    // A record of another class gets the base columns only.
    CAT_MItem Item;
    std::vector<std::string> Columns, Parameters;
    // With false the GUID and the creation columns are left out, as in an update statement.
    CAT_SupplierAdapter::Instance().GetFieldsAndParameters(&Item, Columns, false, Parameters);
    EXPECT_EQ(Columns, (std::vector<std::string>{"HRID", "LastModifiedAt", "LastModifiedByGUID"}));
    // Both lists are emptied so that the comparison sees only the second call's names.
    Columns.clear();
    Parameters.clear();
    // The temporary record lives until the end of this statement, long enough for the call.
    CAT_SupplierAdapter::Instance().GetFieldsAndParameters(New<CAT_Supplier>().get(), Columns, false, Parameters);
    EXPECT_EQ(Parameters, (std::vector<std::string>{"pHRID", "pLastModifiedAt", "pLastModifiedByGUID", "pName",
                                                    "pDescription", "pIsActive"}));
}

} // namespace
} // namespace ombrel
