/*
 * Runs the catalogue tables through their adapters against whichever data source a fixture passes
 * in. One static list pairs each record class with its column descriptions, and the generic cases
 * walk it: they make a record, fill it by column kind, write it, read it back by GUID and compare
 * it column by column. The special-column case instead writes chosen records and counts rows in
 * SQL, so that it sees what is stored and not what the adapter reads back. The counts cover whole
 * tables, so the cases expect to start without rows in them. The adapters are registered at the
 * start of each case.
 */
#include "CatalogueTableCases.h"
#include "FetchPage.h"
#include "WriteOutcomes.h"

#include <filesystem>

#include <gtest/gtest.h>

#include <ombrel/catalogue/CAT_Adapters.h>
#include <ombrel/runtime/JSON.h>
#include <ombrel/runtime/NilValues.h>
#include <ombrel/server/ServiceConnector.h>
#include <ombrel/api/_jrv_AccessControl_None.h>
#include <ombrel/api/_jrv_CRUDImplementations.h>

#include "DataConnectionCases.h"
#include "SqlTestEntity.h"

namespace ombrel::test {

namespace {

// Columns is not owned; it points at the list CatalogueColumns returns by reference, which must
// outlive the static table list.
struct TableCase {
    TClass Class;
    const TCatalogueColumns* Columns;
};

template <class Record>
TableCase Case() {
    return {Record::StaticClass(), &CatalogueColumns<Record>()};
}

// Built on the first call and shared afterwards. The order decides the seeds in the add and update
// case: the first class gets 20, the twelfth 240.
const std::vector<TableCase>& Tables() {
    static const std::vector<TableCase> All = {
        Case<CAT_MOrganization>(),   Case<CAT_MOrganizationSynonym>(),
        Case<CAT_SOrganization>(),   Case<CAT_MItemCategory>(),
        Case<CAT_MItem>(),           Case<CAT_SItemCategory>(),
        Case<CAT_SItem>(),           Case<CAT_SItemHistory>(),
        Case<CAT_SItemPricing>(),    Case<CAT_Supplier>(),
        Case<CAT_SupplierOptions>(), Case<CAT_MItemUpdateHistory>(),
    };
    return All;
}

// The caller owns the new instance, held as the base class; column values are then reached through
// the field descriptions.
TOwned<JRV_Object> Make(TClass Class) {
    return TOwned<JRV_Object>(static_cast<JRV_Object*>(CreateInstance(Class, JRV_Object::StaticClass())));
}

// Distinct values of each column's kind, from Seed; texts carry a two-byte letter.
void Fill(JRV_Object& R, const TCatalogueColumns& Columns, int Seed) {
    R.HRID = "H" + std::to_string(Seed);
    R.CreatedAt = R.LastModifiedAt = 45000.5;
    // N grows for skipped columns too, so a value depends only on Seed and the column's position.
    // With Seed 20 the first column gets "v\xC3\xA9" and 21 as text, 2100 as an integer, 26.25 as
    // a double or 45021.25 as a date.
    int N = Seed;
    for (const TCatalogueColumn& C : Columns) {
        ++N;
        const TFieldInfo& F = C.Field;
        if (C.Rule == TCatalogueColumnRule::crUnbound)
            continue;
        // Tested before the kinds because the rule, not the kind, decides how this field is
        // filled. Seed 20 gives 0 and Seed 21 gives 1, so the update in the round trip flips the
        // flag.
        if (C.Rule == TCatalogueColumnRule::crFlagText)
            F.Ref<std::uint8_t>(R) = static_cast<std::uint8_t>(Seed % 2);
        else if (F.Kind == TFieldKind::fkString)
            F.Ref<std::string>(R) = "v\xC3\xA9" + std::to_string(N);
        else if (F.Kind == TFieldKind::fkInteger)
            F.Ref<std::int32_t>(R) = 100 * N;
        else if (F.Kind == TFieldKind::fkDouble)
            F.Ref<double>(R) = 1.25 * N;
        else if (F.Kind == TFieldKind::fkDateTime)
            F.Ref<double>(R) = 45000.25 + N;
    }
}

void ExpectSameColumns(const JRV_Object& A, const JRV_Object& B, const TCatalogueColumns& Columns) {
    EXPECT_EQ(A.GUID, B.GUID);
    EXPECT_EQ(A.HRID, B.HRID);
    EXPECT_NEAR(A.CreatedAt, B.CreatedAt, 1e-6);
    // The casts only satisfy Ref, which is used here for reading; neither record is changed.
    auto& X = const_cast<JRV_Object&>(A);
    auto& Y = const_cast<JRV_Object&>(B);
    for (const TCatalogueColumn& C : Columns) {
        SCOPED_TRACE(std::string(C.Field.Name));
        const TFieldInfo& F = C.Field;
        // Fill leaves these unset and the table holds NULL for them, so there is nothing to
        // compare.
        if (C.Rule == TCatalogueColumnRule::crUnbound)
            continue;
        if (F.Kind == TFieldKind::fkString)
            EXPECT_EQ(F.Ref<std::string>(X), F.Ref<std::string>(Y));
        else if (F.Kind == TFieldKind::fkInteger)
            EXPECT_EQ(F.Ref<std::int32_t>(X), F.Ref<std::int32_t>(Y));
        else if (F.Kind == TFieldKind::fkBoolean)
            EXPECT_EQ(F.Ref<std::uint8_t>(X), F.Ref<std::uint8_t>(Y));
        else
            EXPECT_NEAR(F.Ref<double>(X), F.Ref<double>(Y), 1e-6);
    }
}

// The one stored row of Class with that GUID, or null.
TOwned<JRV_Object> Read(TDataConnection_Abstract& Connection, TClass Class, const std::string& GUID) {
    _JRV_ObjectList Found(JRV_Object::StaticClass());
    // The GUID goes into the filter as quoted text, so it must not contain a quote.
    TFetch Get = Fetch(Connection, "GUID = '" + GUID + "'", Class, 10, 0, Found);
    EXPECT_TRUE(Get.Success) << Get.Message;
    // No row and several rows both give null, so callers must check the result before using it.
    if (Found.Count() != 1)
        return nullptr;
    // Taken out of the list so that the record outlives Found.
    TOwned<JRV_Object> One = Found.Extract(0);
    return One;
}

// Items refers to the caller's record. An empty text from Unwritten means the write succeeded; a
// failure is recorded but does not stop the case.
void Write(TDataConnection_Abstract& Connection, JRV_Object& R, bool Insert) {
    TListView<_JRV_ObjectList> Items;
    Items.Add(R);
    EXPECT_EQ(Unwritten(Insert ? Connection.AddObjects(Items, true) : Connection.UpdateObjects(Items, true)), "");
}

} // namespace

// Kind is the start of the file name: "MySQL" copies MySQL_CreateTables.sql and
// MySQL_UpgradeTables.sql. Folder must already exist, since copy_file creates none and throws on
// failure.
void CopyCatalogueScripts(const std::string& Kind, const std::string& Folder) {
    namespace fs = std::filesystem;
    for (const char* Step : {"_CreateTables.sql", "_UpgradeTables.sql"})
        fs::copy_file(fs::path(OMBREL_CATALOGUE_SCHEMA_DIR) / (Kind + Step), fs::path(Folder) / (Kind + Step),
                      fs::copy_options::overwrite_existing);
}

void EveryRecordAddsGetsUpdatesAndDeletes(const TDataSource_AbstractDB& Source) {
    RegisterAllAdapters();
    auto Connection = Source.CreateConnection();
    int Seed = 0;
    for (const TableCase& T : Tables()) {
        SCOPED_TRACE(T.Class->Name);
        // Steps of 20 leave room for Seed + 1, used by the update, without meeting the next
        // class's GUID or HRID.
        Seed += 20;
        TOwned<JRV_Object> R = Make(T.Class);
        R->GUID = TestGUID(Seed);
        Fill(*R, *T.Columns, Seed);
        Write(*Connection, *R, true);
        TOwned<JRV_Object> Back = Read(*Connection, T.Class, R->GUID);
        ASSERT_NE(Back, nullptr);
        ExpectSameColumns(*R, *Back, *T.Columns);

        // Fill leaves the GUID alone, so the update addresses the same row. Each filled column
        // moves on by one step, for example an integer from 2100 to 2200, so a column the update
        // missed would show.
        Fill(*Back, *T.Columns, Seed + 1);
        Write(*Connection, *Back, false);
        TOwned<JRV_Object> Updated = Read(*Connection, T.Class, R->GUID);
        ASSERT_NE(Updated, nullptr);
        ExpectSameColumns(*Back, *Updated, *T.Columns);
        EXPECT_EQ(Updated->HRID, "H" + std::to_string(Seed + 1));

        EXPECT_EQ(DeleteFailure(*Connection, {R->GUID}, T.Class), "");
        // Counts the whole table, so a second row stored under another GUID would show here as
        // well.
        EXPECT_EQ(CountOf(Source, "select count(*) from " + std::string(T.Class->Name)), 0);
    }
}

void EveryAdapterColumnIsInTheSchema(const TDataSource_AbstractDB& Source) {
    RegisterAllAdapters();
    auto Connection = Source.CreateDBConnection();
    for (const TableCase& T : Tables()) {
        SCOPED_TRACE(T.Class->Name);
        TOwned<JRV_Object> R = Make(T.Class);
        const JRV_ObjectAdapter& Adapter = *GetAdapterManager().GetAdapterByClass(T.Class);
        std::vector<std::string> Columns, Parameters;
        Adapter.GetFieldsAndParameters(R.get(), Columns, true, Parameters);
        // Six columns come on top of the class's own list, and unbound columns are counted too: a
        // list of 10 must give 16.
        EXPECT_EQ(Columns.size(), 6 + T.Columns->size());
        // The rows do not matter; an open record set knows its columns even when the table is
        // empty.
        auto RecordSet = Connection->GetRecordSet("select * from " + Adapter.GetTableName());
        RecordSet->Open();
        for (const std::string& Column : Columns)
            EXPECT_NO_THROW(RecordSet->FieldByName(Column)) << Column;
    }
    // This table has no entry in Tables(), so its column names are written out here.
    auto Optimization = Connection->GetRecordSet("select * from CAT_SItemHistoryOptimization");
    Optimization->Open();
    for (const char* Column : {"SItemGUID", "HistoryGUID", "AvailableQuantity", "Currency"})
        EXPECT_NO_THROW(Optimization->FieldByName(Column)) << Column;
}

void SpecialColumnsStoreTheirRules(const TDataSource_AbstractDB& Source) {
    RegisterAllAdapters();
    auto Connection = Source.CreateConnection();

    // A JSON record without keys: NULL in every text and number column, base columns included.
    CAT_SItemHistory Nil;
    ReadJSONObject(*JSON::Parse("{\"GUID\":\"" + TestGUID(1) + "\"}"), &Nil);
    // Confirms that reading the JSON left the nil value; otherwise the NULL counts below would
    // prove nothing about it.
    ASSERT_EQ(Nil.Currency, NilString);
    Write(*Connection, Nil, true);
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_SItemHistory where SItemGUID is null and AvailableQuantity is "
                              "null and Currency is null and HRID is null and CreatedByGUID is null"),
              1);
    CAT_SItemPricing NilPrice;
    // Price is present but empty and BreakQuantity is left out; both must end as NULL.
    ReadJSONObject(*JSON::Parse("{\"GUID\":\"" + TestGUID(2) + "\",\"Price\":\"\"}"), &NilPrice);
    Write(*Connection, NilPrice, true);
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_SItemPricing where Price is null and BreakQuantity is null"),
              1);

    // The flag: the nil value stores 1, zero 0; the column compares as a number.
    CAT_Supplier Active, Inactive;
    ReadJSONObject(*JSON::Parse("{\"GUID\":\"" + TestGUID(3) + "\",\"Name\":\"a\"}"), &Active);
    ASSERT_EQ(Active.IsActive, NilBoolean);
    Inactive.GUID = TestGUID(4);
    Inactive.IsActive = 0;
    Write(*Connection, Active, true);
    Write(*Connection, Inactive, true);
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_Supplier where IsActive = 1"), 1);
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_Supplier where IsActive = 0"), 1);
    // The nil value does not survive the round trip: the record reads back as a plain 1.
    TOwned<JRV_Object> ActiveBack = Read(*Connection, CAT_Supplier::StaticClass(), TestGUID(3));
    ASSERT_NE(ActiveBack, nullptr);
    EXPECT_EQ(static_cast<CAT_Supplier&>(*ActiveBack).IsActive, 1);

    // A description of 300 two-byte letters keeps its first 255 letters, bytes unchanged.
    std::string Letters;
    // 300 letters make 600 bytes. The limit counts letters, so 255 of them keep 510 bytes; a cut
    // at 255 bytes would split the 128th letter.
    for (int I = 0; I < 300; ++I)
        Letters += "\xC3\xA9";
    CAT_SItem Long;
    Long.GUID = TestGUID(5);
    Long.Description = Letters;
    Write(*Connection, Long, true);
    TOwned<JRV_Object> LongBack = Read(*Connection, CAT_SItem::StaticClass(), TestGUID(5));
    ASSERT_NE(LongBack, nullptr);
    EXPECT_EQ(static_cast<CAT_SItem&>(*LongBack).Description, Letters.substr(0, 510));

    // The unbound column holds NULL.
    CAT_SOrganization Organization;
    Organization.GUID = TestGUID(6);
    Write(*Connection, Organization, true);
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_SOrganization where Active is null"), 1);
}

std::unique_ptr<TActionRequest> InternalRequest() {
    auto Request = std::make_unique<TActionRequest>();
    Request->SetAccessControl(std::make_unique<TAccessControl_None>());
    return Request;
}

// The list refers to the caller's record, so the GUID given by the add is read from Record itself.
// Message is overwritten on success too, so the returned text tells whether the add worked.
std::string AddThroughGenericAdd(CAT_Record& Record, std::string& Message) {
    auto Request = InternalRequest();
    TListView<_JRV_ObjectList> List(Record.ClassType());
    List.Add(Record);
    JRV_EditResultList Result;
    AddImplementation(Record.ClassType(), *Request, List, Result);
    Message = Result.Message;
    return Result.Success ? Record.GUID : std::string();
}

} // namespace ombrel::test
