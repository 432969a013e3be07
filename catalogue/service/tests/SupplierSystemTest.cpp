// The catalogue's way to the supplier system: the part-number match rule, the owners that free
// managers and lists on every path, and the serialisable copies of search results (through the
// fake supplier system).

#include <gtest/gtest.h>

#include <ombrel/runtime/JSON.h>
#include "SupplierPartNumberMatch.h"
#include <ombrel/catalogue/SupplierSourceClass.h>
#include <ombrel/catalogue/SupplierSystemOwners.h>
#include <ombrel/runtime/XMLDocument.h>

#include "FakeSupplierSystem.h"

namespace ombrel::test {
namespace {

// Two copies are compared by this text in the round-trip case, so a field that is lost or changed
// on the way shows up without a comparison for each field.
std::string ToJSON(TSerializable& O) { return JSON::Stringify(CreateJSONObject(&O)); }

// The rule is equality, not a prefix match: LM317TG and LM317 are both refused for LM317T,
// although a search of the fake system for LM317T does return LM317TG.
TEST(SupplierPartNumberMatch, SameNumberAfterTrimmingWithoutRegardToCase) {
    struct Case {
        const char* Result;
        const char* SKU;
        bool Same;
    };
    // Trimming takes spaces and tabs off the ends of either side, while a space inside the number
    // still counts. Case is ignored beyond ASCII too, as the last row shows with Ä and ä. An empty
    // number equals only another empty one.
    const Case Cases[] = {
        {"LM317T", "LM317T", true},      {"lm317t", "LM317T", true},
        {"  LM317T   ", "LM317T", true}, {"LM317T", " LM317T\t", true},
        {"LM317TG", "LM317T", false},    {"LM317T", "LM317TG", false},
        {"LM317", "LM317T", false},      {"", "LM317T", false},
        {"LM317T", "", false},           {"", "", true},
        {"LM 317T", "LM317T", false},    {"ÄBC-1", "äbc-1", true},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(IsSamePartNumber(C.Result, C.SKU), C.Same) << "\"" << C.Result << "\" / \"" << C.SKU << "\"";
}

// A row with a value in each field the copy cases read. The count fields are not set here, yet the
// first copy case expects a UnitPriceCount of 3, the length of Pricing. The lists differ in length
// (one document, two parameters, three prices), so lists mixed up in a copy are more likely to be
// noticed.
TFakeRow FullRow() {
    TFakeRow Row;
    Row.SupplierName = "Acme-Parts";
    Row.SupplierSource = "Acme";
    Row.SupplierPartNumber = "ACM-1";
    Row.ManufacturerName = "Maker";
    Row.ManufacturerPartNumber = "LM317T";
    Row.RoHS = "Yes";
    Row.Description = "Regulator, 1.5 A";
    Row.Category = "Power";
    Row.ProductPhotoURL = "http://127.0.0.1/p.png";
    Row.Currency = "EUR";
    Row.QuantityInStock = 17;
    Row.SupportingDocuments = {"http://127.0.0.1/d.pdf"};
    // Prices are plain text to the copy: the currency sign and the decimal comma of the second one
    // must come through unchanged.
    Row.Pricing = {"1.25", "$0,99", "0.5"};
    Row.BreakQuantity = {1, 10, 100};
    Row.Parameters = {{"Voltage", "37", "V"}, {"Package", "TO-220", ""}};
    Row.Availability = {"now", "later"};
    Row.AvailabilityQuantity = {17, 400};
    return Row;
}

// Copies every record of a manufacturer-part-number search of Brand's plug-in.
std::vector<TOwned<TSupplierSourceClass>> CopyResults(TFakeSupplierSystem& Fake, std::string_view PartNumber) {
    // The manager is declared before the list, so the list is destroyed first and is finalised
    // while its manager is still open. Keep this order.
    TSupplierManagerOwner Manager = TSupplierManagerOwner::Single(Fake, "/s/Supplier_Acme.so", "");
    TSupplierResultListOwner List =
        TSupplierResultListOwner::SearchByManufacturePartNumber(Fake, Manager.Handle(), PartNumber);
    std::vector<TOwned<TSupplierSourceClass>> Copies;
    // A null record ends the search. Each record is copied before the next one is asked for,
    // because the copies are read after both owners are gone.
    while (const TSupplierSourceRecord* Record = List.Next())
        Copies.push_back(TSupplierSourceClass::CreateFromRecord(*Record));
    return Copies;
}

TEST(SupplierSourceClass, CopiesEveryFieldAndArray) {
    TFakeSupplierSystem Fake;
    Fake.AddBrand("/s/Supplier_Acme.so", "Acme");
    Fake.AddRow("Acme", FullRow());
    // The shorter number finds the row because the fake system matches by prefix: LM317 is the
    // start of LM317T.
    const auto Copies = CopyResults(Fake, "LM317");
    ASSERT_EQ(Copies.size(), 1u);
    const TSupplierSourceClass& C = *Copies[0];
    EXPECT_EQ(C.SupplierName, "Acme-Parts");
    EXPECT_EQ(C.ManufacturerPartNumber, "LM317T");
    EXPECT_EQ(C.Description, "Regulator, 1.5 A");
    EXPECT_EQ(C.Currency, "EUR");
    EXPECT_EQ(C.ProductPhotoURL, "http://127.0.0.1/p.png");
    EXPECT_EQ(C.QuantityInStock, 17);
    EXPECT_EQ(C.UnitPriceCount, 3);
    ASSERT_EQ(C.Pricing.Count(), 3);
    EXPECT_EQ(C.Pricing.Strings(1), "$0,99");
    ASSERT_EQ(C.BreakQuantity.Count(), 3);
    EXPECT_EQ(C.BreakQuantity.GetItems(2)->Value, 100);
    ASSERT_EQ(C.Parameters.Count(), 2);
    EXPECT_EQ(C.Parameters.GetItems(0)->ParamUnit, "V");
    EXPECT_EQ(C.Parameters.GetItems(1)->Value, "TO-220");
    ASSERT_EQ(C.AvailabilityQuantity.Count(), 2);
    EXPECT_EQ(C.AvailabilityQuantity.GetItems(1)->Value, 400);
    EXPECT_EQ(C.Availability.Strings(0), "now");
    // The copies are still alive here, so they hold no handle of the supplier system; the list and
    // manager were freed when CopyResults returned.
    EXPECT_EQ(Fake.OpenHandles(), 0u);
}

// The reported count and the array length are two separate facts. The count is passed on as
// reported, even when negative, and must not steer the copying: with 1000 reported and 2 real
// entries, a loop up to the count would run 998 entries past the end.
TEST(SupplierSourceClass, CountsThatDisagreeWithTheArraysAreKeptAndTheArraysCopiedByLength) {
    struct Case {
        const char* Name;
        std::int32_t Reported;
        std::size_t Real;
    };
    const Case Cases[] = {
        {"negative", -5, 2}, {"larger", 1000, 2}, {"smaller", 1, 2}, {"zero", 0, 2}, {"empty arrays", 3, 0}};
    for (const Case& K : Cases) {
        TFakeSupplierSystem Fake;
        Fake.AddBrand("/s/Supplier_Acme.so", "Acme");
        TFakeRow Row = FullRow();
        // Resizing cuts or fills to the real length. With 2, the three prices become 1.25 and
        // $0,99, and the single document is joined by a filler; with 0, all six lists are emptied.
        Row.Pricing.resize(K.Real, "2.5");
        Row.BreakQuantity.resize(K.Real, 5);
        Row.Parameters.resize(K.Real, {"N", "V", "U"});
        Row.SupportingDocuments.resize(K.Real, "d");
        Row.Availability.resize(K.Real, "a");
        Row.AvailabilityQuantity.resize(K.Real, 3);
        Row.UnitPriceCount = Row.ParametersCount = Row.SupportingDocumentsCount = Row.AvailabilityCount = K.Reported;
        Fake.AddRow("Acme", Row);
        const auto Copies = CopyResults(Fake, "LM317T");
        ASSERT_EQ(Copies.size(), 1u) << K.Name;
        const TSupplierSourceClass& C = *Copies[0];
        EXPECT_EQ(C.UnitPriceCount, K.Reported) << K.Name;
        EXPECT_EQ(C.ParametersCount, K.Reported) << K.Name;
        EXPECT_EQ(C.SupportingDocumentsCount, K.Reported) << K.Name;
        EXPECT_EQ(C.AvailabilityCount, K.Reported) << K.Name;
        EXPECT_EQ(C.Pricing.Count(), static_cast<std::int32_t>(K.Real)) << K.Name;
        EXPECT_EQ(C.BreakQuantity.Count(), static_cast<std::int32_t>(K.Real)) << K.Name;
        EXPECT_EQ(C.Parameters.Count(), static_cast<std::int32_t>(K.Real)) << K.Name;
        EXPECT_EQ(C.SupportingDocuments.Count(), static_cast<std::int32_t>(K.Real)) << K.Name;
        EXPECT_EQ(C.Availability.Count(), static_cast<std::int32_t>(K.Real)) << K.Name;
        EXPECT_EQ(C.AvailabilityQuantity.Count(), static_cast<std::int32_t>(K.Real)) << K.Name;
    }
}

TEST(SupplierSourceClass, TextsWithNulAndWideCharactersKeepTheirLength) {
    TFakeSupplierSystem Fake;
    Fake.AddBrand("/s/Supplier_Acme.so", "Acme");
    TFakeRow Row = FullRow();
    // The explicit length is needed: 4 letters, the NUL and 5 letters make 10. Without it the
    // string would end at the NUL and hold only "left". The expected value below is built the same
    // way.
    Row.Description = std::string("left\0right", 10);
    Row.ManufacturerName = "Müller Ωhm 日本";
    Fake.AddRow("Acme", Row);
    const auto Copies = CopyResults(Fake, "LM317T");
    ASSERT_EQ(Copies.size(), 1u);
    EXPECT_EQ(Copies[0]->Description, std::string("left\0right", 10));
    EXPECT_EQ(Copies[0]->ManufacturerName, "Müller Ωhm 日本");
}

TEST(SupplierSourceClass, RoundTripsThroughXMLAndJSON) {
    TFakeSupplierSystem Fake;
    Fake.AddBrand("/s/Supplier_Acme.so", "Acme");
    Fake.AddRow("Acme", FullRow());
    const auto Copies = CopyResults(Fake, "LM317T");
    ASSERT_EQ(Copies.size(), 1u);
    TSupplierSourceClass& C = *Copies[0];
    const std::string Text = ToJSON(C);
    EXPECT_NE(Text.find("\"Pricing\":[\"1.25\",\"$0,99\",\"0.5\"]"), std::string::npos) << Text;
    EXPECT_NE(Text.find("\"BreakQuantity\":[{\"Value\":1},{\"Value\":10},{\"Value\":100}]"), std::string::npos) << Text;
    // The searched text stops after the first parameter, so it also fixes the order of the members
    // within one entry.
    EXPECT_NE(Text.find("\"Parameters\":[{\"Name\":\"Voltage\",\"Value\":\"37\",\"ParamUnit\":\"V\"}"),
              std::string::npos)
        << Text;

    TOwned<TSupplierSourceClass> FromJSON = New<TSupplierSourceClass>();
    ReadJSONObject(*JSON::Parse(Text), FromJSON.get());
    EXPECT_EQ(ToJSON(*FromJSON), Text);

    TXMLElement X("R");
    C.Serialize(X);
    std::string Names;
    for (std::int32_t I = 0; I < X.ChildCount(); ++I)
        Names += X.ChildByIndex(I)->ElementName + " ";
    // Pins the element order of the XML form: the fifteen single values first, then the six lists.
    // The text ends in a space because the loop adds one after each name.
    EXPECT_EQ(Names, "SupplierName SupplierSource SupplierPartNumber ManufacturerName ManufacturerPartNumber RoHS "
                     "Description Category ProductPhotoURL Currency SupportingDocumentsCount UnitPriceCount "
                     "AvailabilityCount QuantityInStock ParametersCount SupportingDocuments Pricing Availability "
                     "BreakQuantity AvailabilityQuantity Parameters ");
    TOwned<TSupplierSourceClass> FromXML = New<TSupplierSourceClass>();
    FromXML->DeSerialize(X);
    EXPECT_EQ(ToJSON(*FromXML), Text);
}

TEST(SupplierSourceClass, JSONWithoutAListKeepsItEmptyAndBadInputIsRefused) {
    TOwned<TSupplierSourceClass> C = New<TSupplierSourceClass>();
    ReadJSONObject(*JSON::Parse("{\"SupplierName\":\"A\",\"UnitPriceCount\":2,\"BreakQuantity\":[{\"Value\":3}]}"),
                   C.get());
    EXPECT_EQ(C->SupplierName, "A");
    EXPECT_EQ(C->UnitPriceCount, 2);
    // The count of 2 was read as given although no Pricing was sent; neither is derived from the
    // other.
    EXPECT_EQ(C->Pricing.Count(), 0);
    EXPECT_EQ(C->Parameters.Count(), 0);
    ASSERT_EQ(C->BreakQuantity.Count(), 1);
    EXPECT_EQ(C->BreakQuantity.GetItems(0)->Value, 3);

    // Members of the wrong kind read as empty lists or nil values; nothing crashes.
    for (const char* Bad : {"{\"Pricing\":7}", "{\"BreakQuantity\":\"x\"}", "{\"Parameters\":[1,2]}",
                            "{\"Pricing\":[1,{\"a\":2}]}", "{\"UnitPriceCount\":\"many\"}"}) {
        // These texts are well-formed JSON, so parsing must succeed; only the kinds of the members
        // are wrong.
        const auto J = JSON::Parse(Bad);
        ASSERT_TRUE(J) << Bad;
        TOwned<TSupplierSourceClass> D = New<TSupplierSourceClass>();
        // Reading may either raise or carry on; the checks after it must hold in both cases.
        try {
            ReadJSONObject(*J, D.get());
        } catch (const std::exception&) {
        }
        // Counts are not negative, so a sum of zero means that all three lists are empty. What
        // Pricing holds after a mixed list is not checked here.
        EXPECT_EQ(D->BreakQuantity.Count() + D->Parameters.Count() + D->Availability.Count(), 0) << Bad;
        EXPECT_EQ(D->SupplierName, NilString) << Bad;
    }
    // Text cut off in the middle gives an empty result from the parser instead of an object.
    EXPECT_FALSE(JSON::Parse("{\"Pricing\":["));
}

TEST(SupplierSystemOwners, FreeManagersAndListsWhenAnExceptionPasses) {
    // The three failures strike at different depths: on reading a record both owners exist, while
    // on starting the search or setting the options only the manager does.
    const char* Failing[] = {"Suppliers_Getnext_SearchByMyManufacturePartNumber",
                             "Suppliers_Initialize_SearchByMyManufacturePartNumber", "Suppliers_Set_Info"};
    for (const char* Operation : Failing) {
        TFakeSupplierSystem Fake;
        Fake.AddBrand("/s/Supplier_Acme.so", "Acme");
        Fake.AddRow("Acme", FullRow());
        Fake.Fail(Operation);
        try {
            TSupplierManagerOwner Manager = TSupplierManagerOwner::Single(Fake, "/s/Supplier_Acme.so", "Acme");
            Fake.Suppliers_Set_Info(Manager.Handle(), "Acme", "opts");
            TSupplierResultListOwner List =
                TSupplierResultListOwner::SearchByManufacturePartNumber(Fake, Manager.Handle(), "LM");
            // The records have to be asked for, or the failure set on the first operation would
            // not be reached.
            while (List.Next()) {
            }
            ADD_FAILURE() << Operation << " did not raise";
        } catch (const ESupplierSystemError& E) {
            EXPECT_EQ(std::string(E.what()), std::string(Operation) + " failed with code 0x8000FFFF");
            // The code is held as a signed number: 0x8000FFFF becomes -2147418113, while the
            // message shows it in hexadecimal.
            EXPECT_EQ(E.ErrorCode(), static_cast<std::int32_t>(0x8000FFFF));
        }
        // Checked after the try block, when unwinding has already destroyed the owners. The count
        // of exactly one below also rules out a manager finalised twice.
        EXPECT_EQ(Fake.OpenHandles(), 0u) << Operation;
        EXPECT_EQ(Fake.CallsOf("Suppliers_Finalize").size(), 1u) << Operation;
    }
}

TEST(SupplierSystemOwners, ZeroManagerGivesNoListAndFinalizesNothing) {
    TFakeSupplierSystem Fake;
    {
        // The inner block ends the owners' lives before the recorded calls are checked, so a
        // finalisation made by a destructor would be seen.
        TSupplierManagerOwner Manager;
        TSupplierInfoListOwner Infos(Fake, Manager.Handle());
        EXPECT_EQ(Infos.Next(), nullptr);
        TSupplierResultListOwner List = TSupplierResultListOwner::SearchByKeyword(Fake, 0, "x", 10, 0, 0);
        EXPECT_EQ(List.Handle(), 0);
        EXPECT_EQ(List.Next(), nullptr);
        EXPECT_FALSE(Fake.Suppliers_Set_Info(0, "Acme", "o"));
    }
    EXPECT_TRUE(Fake.CallsOf("Suppliers_Finalize").empty());
    EXPECT_TRUE(Fake.CallsOf("Suppliers_Finalize_Info").empty());
    EXPECT_TRUE(Fake.CallsOf("Suppliers_Finalize_SearchByMyKeyword").empty());
}

TEST(FakeSupplierSystem, AnswersPrefixMatchesOfEnabledBrandsAndRecordsCalls) {
    TFakeSupplierSystem Fake;
    Fake.AddBrand("/s/Supplier_Acme.so", "Acme");
    Fake.AddBrand("/s/Supplier_Acme.so", "Acme-Off", false);
    Fake.AddBrand("/t/Supplier_Other.so", "Other");
    TFakeRow A = FullRow(), B = FullRow(), C = FullRow();
    B.ManufacturerPartNumber = "LM317TG";
    C.ManufacturerPartNumber = "LM7805";
    Fake.AddRow("Acme", A);
    Fake.AddRow("Acme", B);
    Fake.AddRow("Acme", C);
    Fake.AddRow("Acme-Off", A);
    Fake.AddRow("Other", A);

    TSupplierManagerOwner Manager = TSupplierManagerOwner::All(Fake, "/s/");
    TSupplierInfoListOwner Infos(Fake, Manager.Handle());
    std::vector<std::string> Names;
    // Each entry is the enabled flag followed by the length of the name: "14" is Acme, enabled,
    // and "08" is Acme-Off, disabled. Other is missing because its plug-in lies in another folder.
    while (const TSupplierInfo* Info = Infos.Next())
        Names.push_back(std::to_string(Info->Enabled) + std::to_string(std::char_traits<char16_t>::length(Info->Name)));
    EXPECT_EQ(Names, (std::vector<std::string>{"14", "08"}));
    // The brand is found without regard to case and takes options even while disabled. Other is
    // refused below, since this manager did not load it.
    EXPECT_TRUE(Fake.Suppliers_Set_Info(Manager.Handle(), "acme-off", "Opt=1"));
    EXPECT_EQ(Fake.OptionsOf("Acme-Off"), "Opt=1");
    EXPECT_FALSE(Fake.Suppliers_Set_Info(Manager.Handle(), "Other", "x"));

    TSupplierResultListOwner List =
        TSupplierResultListOwner::SearchByManufacturePartNumber(Fake, Manager.Handle(), "lm317t");
    int Count = 0;
    while (List.Next())
        ++Count;
    // Only LM317T and LM317TG of Acme count: LM7805 has another prefix, Acme-Off is disabled and
    // Other is outside the manager's folder.
    EXPECT_EQ(Count, 2);
    const auto Calls = Fake.CallsOf("Suppliers_Initialize_SearchByMyManufacturePartNumber");
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].Arguments, (std::vector<std::string>{std::to_string(Manager.Handle()), "lm317t"}));
    List.Finalize();
    // Finalising once more, after the owner has done it, raises. The owner must therefore not
    // finalise the list again when it is destroyed at the end of the case.
    EXPECT_THROW(Fake.Suppliers_Finalize_SearchByMyManufacturePartNumber(List.Handle()), ESupplierSystemError);
}

} // namespace
} // namespace ombrel::test
