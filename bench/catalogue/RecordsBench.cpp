// 500 pricing-detail rows to and from JSON and SOAP XML through the records' field tables,
// against Boost.JSON on the same values; the JSON and the SOAP reply of a 500-row GetCAT_MItems
// page written straight from the records (as the web methods write them) against the JSON value
// tree or the XML element tree of the same records written out; and 500 supplier-item rows read
// by the adapter (by column name) against reading the same record set by column index.
#include <benchmark/benchmark.h>

#include <boost/json.hpp>

#include <ombrel/catalogue/CAT_Adapters.h>
#include <ombrel/catalogue/CAT_DetailRecords.h>
#include <ombrel/runtime/FrameworkUtils.h>
#include <ombrel/ini/IniText.h>
#include <ombrel/runtime/JSON.h>
#include <ombrel/runtime/JSONWriter.h>
#include <ombrel/server/WebMethodOutputs.h>
#include <ombrel/catalogue/_CAT_MItemListUnit.h>
#include <ombrel/api/_jrv_API_AbstractObjects.h>
#include <ombrel/server/SoapDocument.h>
#include <ombrel/runtime/XMLDocument.h>
#include <ombrel/runtime/XMLWriter.h>
#include <ombrel/api/_jrv_DataSource_MySql.h>

#include "FakeDriver.h"

namespace ombrel {
namespace {

// Sizes the lists, the record set and the vector that the Boost.JSON reader fills by index. The
// fill functions pad row numbers to fixed widths by unsigned subtraction, so a row number must
// stay within 12 digits.
constexpr int Rows = 500;

// Appends to the list instead of replacing its content, so each benchmark calls it once on a fresh
// list, before its timed loop.
void FillRows(_CAT_PricingDetailList& List) {
    for (int I = 0; I < Rows; ++I) {
        TOwned<CAT_PricingDetail> P = New<CAT_PricingDetail>();
        const std::string N = std::to_string(I);
        // The row number is padded to the 12 digits of a GUID's last group: row 7 gets 11 zeros
        // and "7", which makes 38 characters with the braces.
        P->GUID = "{6F9619FF-8B86-D011-B42D-" + std::string(12 - N.size(), '0') + N + "}";
        P->MItem_GUID = P->SItem_GUID = P->SItemHistory_GUID = P->SItemPricing_GUID = P->GUID;
        P->MItem_Name = "Resistor " + N;
        P->MItem_SKU = "RC0603-" + N;
        P->MItem_Description = "Thick film resistor 0603 1% 100 mW";
        P->MItemCategory_Name = "Resistors";
        P->MOrganization_Name = "Maker";
        P->SItem_SKU = "311-" + N;
        P->SItem_Description = "RES SMD 0603";
        P->SItem_URL = "https://example.com/d/" + N;
        P->SItem_PricingLastCheckedAt = 45000.5 + I;
        P->SItemHistory_CreatedAt = 45000.25;
        P->SItemHistory_AvailableQuantity = 1000 + I;
        P->SItemHistory_Currency = "USD";
        P->SItemPricing_BreakQuantity = 10;
        // Prices run from 0.0125 in row 0 to 0.0125 * 500 = 6.25 in the last row, so number
        // formatting meets many different digit strings.
        P->SItemPricing_Price = 0.0125 * (I + 1);
        P->SItemSupplierName = "Supplier";
        // The list takes the record over and P is left empty, which is why each pass creates a new
        // one.
        List.Add(std::move(P));
    }
}

// The same values written field by field into Boost.JSON.
boost::json::array BoostRows(_CAT_PricingDetailList& List) {
    boost::json::array A;
    A.reserve(Rows);
    for (std::int32_t I = 0; I < List.Count(); ++I) {
        CAT_PricingDetail& P = *List.GetItems(I);
        boost::json::object O;
        // Makes room for 36 keys before the first insert, so that a row of up to that many fields
        // does not regrow its object.
        O.reserve(36);
        // Walks the record's field table, so the keys are the published field names and fields
        // left unset by FillRows are written too. The type given to Ref must match how the field
        // is stored, which is what the switch on Kind ensures.
        ForEachPublishedField(P.ClassType(), [&](const TFieldInfo& F) {
            const boost::json::string_view Key(F.Name.data(), F.Name.size());
            switch (F.Kind) {
            case TFieldKind::fkString:
                O[Key] = F.Ref<std::string>(P);
                break;
            case TFieldKind::fkInteger:
                O[Key] = F.Ref<std::int32_t>(P);
                break;
            case TFieldKind::fkDouble:
                O[Key] = F.Ref<double>(P);
                break;
            // Every kind not named above is taken to be a date-time stored as a double and is
            // written as XML date text. A field kind with other storage needs its own case before
            // this one.
            default:
                O[Key] = DateTimeToXML(F.Ref<double>(P));
                break;
            }
        });
        A.emplace_back(std::move(O));
    }
    return A;
}

// The list is filled before the loop, so only the writing is timed. Text starts empty on each
// pass, which makes the growth of its buffer part of the measured time.
void BM_PricingToJSON(benchmark::State& State) {
    _CAT_PricingDetailList List(CAT_PricingDetail::StaticClass());
    FillRows(List);
    std::size_t Bytes = 0;
    for (auto _ : State) {
        std::string Text;
        TJSONWriter(Text).List(&List);
        Bytes = Text.size();
        benchmark::DoNotOptimize(Text);
    }
    // The size of the last pass stands for all of them, because the list does not change between
    // passes.
    State.counters["bytes"] = static_cast<double>(Bytes);
}

// Both steps are timed here: building the value tree from the records and turning that tree into
// text.
void BM_PricingToJSON_Tree(benchmark::State& State) {
    _CAT_PricingDetailList List(CAT_PricingDetail::StaticClass());
    FillRows(List);
    for (auto _ : State)
        benchmark::DoNotOptimize(JSON::Stringify(TJSONValue(CreateJSONList(&List))));
}

// A page of GetCAT_MItems as the catalogue reads it: base fields, texts, two date-times, no
// supplier items.
void FillItems(_CAT_MItemList& List) {
    // These GUIDs have no braces, unlike those of FillRows, and so are 36 characters long.
    for (int I = 0; I < Rows; ++I) {
        TOwned<CAT_MItem> M = New<CAT_MItem>();
        const std::string N = std::to_string(I);
        M->GUID = "6F9619FF-8B86-D011-B42D-" + std::string(12 - N.size(), '0') + N;
        M->HRID = "HR-" + N;
        M->CreatedAt = 45000.25 + I;
        M->LastModifiedAt = 45001.5 + I;
        M->CreatedByGUID = M->LastModifiedByGUID = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
        M->Name = "Part number " + N;
        // Gives every SKU the same length of 36 characters: row 42 becomes "F", 33 zeros and "42".
        M->SKU = "F" + std::string(35 - N.size(), '0') + N;
        M->Description = "A part of the benchmark table, row " + N;
        M->MItemCategoryGUID = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
        List.Add(std::move(M));
    }
}

// The outputs object is created anew on each pass, since it gathers one reply and then hands it
// out. The list and the result are only set up once.
void BM_MItemsReply(benchmark::State& State) {
    _CAT_MItemList List(CAT_MItem::StaticClass());
    FillItems(List);
    JRV_GetResult Result;
    for (auto _ : State) {
        TJSONWebMethodOutputs Out;
        Out.Objects("Records", &List);
        Out.Object("MethodResult", &Result);
        benchmark::DoNotOptimize(Out.TakeReply());
    }
}

// Puts the same two outputs under the same keys and in the same order as BM_MItemsReply, but
// builds the whole tree before any text is written.
void BM_MItemsReply_Tree(benchmark::State& State) {
    _CAT_MItemList List(CAT_MItem::StaticClass());
    FillItems(List);
    JRV_GetResult Result;
    for (auto _ : State) {
        TJSONObject Reply;
        Reply["Records"] = CreateJSONList(&List);
        Reply["MethodResult"] = CreateJSONObject(&Result);
        benchmark::DoNotOptimize(JSON::Stringify(Reply));
    }
}

// The SOAP envelope of a page of GetCAT_MItems, its outputs written straight or into the tree.
template <bool Straight>
void MItemsSoapReply(benchmark::State& State) {
    _CAT_MItemList List(CAT_MItem::StaticClass());
    FillItems(List);
    JRV_GetResult Result;
    std::size_t Bytes = 0;
    for (auto _ : State) {
        TSoapDocument Reply("GetCAT_MItemsResponse");
        // Refers to an element inside Reply, so it must not be used after the Reply of this pass
        // is gone.
        TXMLElement& Message = *Reply.SoapMessage();
        // Taking the serializer base class lets the same two calls drive either the text writer or
        // the element tree, so the two variants differ only in the object passed in.
        auto Write = [&](TSerializer& Out) {
            Out.WriteEncodedArray("Records", &List);
            Out.WriteObject("MethodResult", &Result);
        };
        // The choice is made at compile time and adds no branch to the timed loop. The writer
        // lives only in this block, so it is destroyed before Reply.Value() produces the envelope.
        if constexpr (Straight) {
            TXMLWriter Out(Message);
            Write(Out);
        } else {
            Write(Message);
        }
        std::string Text = Reply.Value();
        Bytes = Text.size();
        benchmark::DoNotOptimize(Text);
    }
    State.counters["bytes"] = static_cast<double>(Bytes);
}

// Each wrapper fixes the template flag, so the registered benchmark names carry no template
// argument.
void BM_MItemsSoapReply(benchmark::State& State) { MItemsSoapReply<true>(State); }
void BM_MItemsSoapReply_Tree(benchmark::State& State) { MItemsSoapReply<false>(State); }

// BoostRows runs inside the loop, so the time covers building the Boost.JSON values as well as
// serializing them. This matches the work done in BM_PricingToJSON_Tree.
void BM_PricingToJSON_Boost(benchmark::State& State) {
    _CAT_PricingDetailList List(CAT_PricingDetail::StaticClass());
    FillRows(List);
    for (auto _ : State)
        benchmark::DoNotOptimize(boost::json::serialize(BoostRows(List)));
}

void BM_PricingFromJSON(benchmark::State& State) {
    _CAT_PricingDetailList List(CAT_PricingDetail::StaticClass());
    FillRows(List);
    // The input is produced once, outside the timing, by the same JSON code that the writing
    // benchmarks use.
    const std::string Text = JSON::Stringify(TJSONValue(CreateJSONList(&List)));
    for (auto _ : State) {
        _CAT_PricingDetailList Read(CAT_PricingDetail::StaticClass());
        // The parsed value is a temporary that lives until the end of this full expression, so the
        // array stays valid for the whole ReadJSONList call.
        ReadJSONList(boost::json::parse(Text).as_array(), &Read);
        benchmark::DoNotOptimize(Read.Count());
    }
}

// Copies only five fields of each row into the records, so its time covers a full parse but not a
// full conversion of every field.
void BM_PricingFromJSON_Boost(benchmark::State& State) {
    _CAT_PricingDetailList List(CAT_PricingDetail::StaticClass());
    FillRows(List);
    const std::string Text = JSON::Stringify(TJSONValue(CreateJSONList(&List)));
    for (auto _ : State) {
        // Sized in advance because the loop below assigns through Read[I], which does no bounds
        // check. The text must therefore hold no more than Rows elements.
        std::vector<CAT_PricingDetail> Read(Rows);
        // A owns its array. A plain reference to the result of as_array() would dangle once the
        // parsed temporary is destroyed at the end of the statement.
        const boost::json::array A = boost::json::parse(Text).as_array();
        for (std::size_t I = 0; I < A.size(); ++I) {
            const boost::json::object& O = A[I].as_object();
            CAT_PricingDetail& P = Read[I];
            P.MItem_Name = O.at("MItem_Name").as_string();
            P.SItem_SKU = O.at("SItem_SKU").as_string();
            // Accepts any JSON number. Row 79 has the price 0.0125 * 80 = 1, and if that is
            // written without a fraction it parses as an integer, on which as_double() would
            // throw.
            P.SItemPricing_Price = O.at("SItemPricing_Price").to_number<double>();
            P.SItemHistory_AvailableQuantity =
                static_cast<std::int32_t>(O.at("SItemHistory_AvailableQuantity").as_int64());
            P.SItem_PricingLastCheckedAt = XMLToDateTime(std::string(O.at("SItem_PricingLastCheckedAt").as_string()));
        }
        benchmark::DoNotOptimize(Read.data());
    }
}

// Times both the building of the element tree and its conversion to text, starting from an empty
// Body on each pass.
void BM_PricingToXML(benchmark::State& State) {
    _CAT_PricingDetailList List(CAT_PricingDetail::StaticClass());
    FillRows(List);
    for (auto _ : State) {
        TXMLElement Body("Body");
        Body.WriteEncodedArray("Records", &List);
        benchmark::DoNotOptimize(Body.Value());
    }
}

void BM_PricingFromXML(benchmark::State& State) {
    _CAT_PricingDetailList List(CAT_PricingDetail::StaticClass());
    FillRows(List);
    TXMLElement Body("Body");
    Body.WriteEncodedArray("Records", &List);
    const std::string Text = Body.Value();
    for (auto _ : State) {
        // The element is created without a name and takes its content from the text. The array is
        // then looked up under "Records", the name it was written with above.
        TXMLElement Read("");
        Read.SetValue(Text);
        // The trailing underscore keeps the list from hiding the constant Rows.
        _CAT_PricingDetailList Rows_(CAT_PricingDetail::StaticClass());
        Read.ReadEncodedArray("Records", &Rows_);
        benchmark::DoNotOptimize(Rows_.Count());
    }
}

// Supplier items from a record set of the fake driver.
class TItemRows {
public:
    // The fake driver is registered first, as the first member. The body then gives it its answer,
    // configures the data source and opens the connection, so no database server is needed.
    TItemRows() : Fake("mysql") {
        // The columns in the order of the table the schema script creates.
        test::TFakeRows R;
        // The positions in this list are a contract with BM_SItemByColumnIndex, which reads GUID
        // as column 0 and PricingLastCheckedAt as column 12. Moving or adding a column here means
        // renumbering there.
        const std::vector<std::pair<const char*, TDbcType>> Columns = {{"GUID", TDbcType::String},
                                                                       {"HRID", TDbcType::String},
                                                                       {"CreatedAt", TDbcType::DateTime},
                                                                       {"LastModifiedAt", TDbcType::DateTime},
                                                                       {"CreatedByGUID", TDbcType::String},
                                                                       {"LastModifiedByGUID", TDbcType::String},
                                                                       {"SKU", TDbcType::String},
                                                                       {"Description", TDbcType::String},
                                                                       {"URL", TDbcType::String},
                                                                       {"ImageURL", TDbcType::String},
                                                                       {"MItemGUID", TDbcType::String},
                                                                       {"SItemCategoryGUID", TDbcType::String},
                                                                       {"PricingLastCheckedAt", TDbcType::DateTime}};
        for (const auto& [Name, Type] : Columns)
            R.Columns.push_back({Name, Type, 255, 0});
        for (int I = 0; I < Rows; ++I) {
            std::vector<TDbcValue> Row;
            // Text cells name their column and row, so row 3 holds "value 6-3" as its SKU, while
            // its date-time cells all hold 45003.5.
            for (std::size_t C = 0; C < Columns.size(); ++C)
                Row.push_back(Columns[C].second == TDbcType::String
                                  ? TDbcValue::FromText("value " + std::to_string(C) + "-" + std::to_string(I))
                                  : TDbcValue::FromDateTime(45000.5 + I));
            R.Rows.push_back(std::move(Row));
        }
        // The key is the table name that also occurs in the statement sent by Open().
        Fake.Driver().AnswerRows("CAT_SItem", std::move(R));
        DataSource.ImportFromIni(
            TIniText::Parse("[DataSource]\nDBLocation=db.local\nUser=u\nPassword=p\nDatabaseName=bench\n"),
            "DataSource");
        Connection = DataSource.CreateDBConnection();
    }
    // Runs the query again on the one connection and hands the opened record set to the caller,
    // who owns it.
    std::unique_ptr<TAnyDBRecordset> Open() {
        auto RecordSet = Connection->GetRecordSet("select * from CAT_SItem");
        RecordSet->Open();
        return RecordSet;
    }

private:
    // The order of these members matters: they are destroyed in reverse, so the connection goes
    // first, then the data source, and the driver registration last.
    test::TFakeDriverRegistration Fake;
    TDataSource_MySql DataSource;
    std::unique_ptr<TDataConnection_AbstractDB> Connection;
};

// Reads every row of the record set into a new supplier item with ReadRow.
template <class ReadRow>
void ReadItems(benchmark::State& State, ReadRow&& Read) {
    // Declared outside the loop so that the setup is not timed, and so that it outlives the record
    // set of every pass.
    TItemRows Source;
    for (auto _ : State) {
        // Opening the record set is part of the timed work in both variants. The loop below reads
        // a row before its first Next(), so it relies on Open() leaving the set on the first row.
        auto RecordSet = Source.Open();
        _CAT_SItemList Items(CAT_SItem::StaticClass());
        for (; !RecordSet->EOF_(); RecordSet->Next()) {
            TOwned<CAT_SItem> Item = New<CAT_SItem>();
            Read(*Item, *RecordSet);
            Items.Add(std::move(Item));
        }
        benchmark::DoNotOptimize(Items.Count());
    }
}

void BM_SItemImportFromRecordSet(benchmark::State& State) {
    ReadItems(State, [](CAT_SItem& Item, const TAnyDBRecordset& RecordSet) {
        CAT_SItemAdapter::Instance().ImportFromRecordSet(&Item, RecordSet);
    });
}

void BM_SItemByColumnIndex(benchmark::State& State) {
    ReadItems(State, [](CAT_SItem& Item, TAnyDBRecordset& RecordSet) {
        // Both helpers look the field up by position in the current row and return the value
        // itself, as a plain auto return type drops any reference.
        auto Text = [&](int I) { return RecordSet.GetProperty_Field(I).GetProperty_AsString(); };
        auto Time = [&](int I) { return RecordSet.GetProperty_Field(I).GetProperty_AsDateTime(); };
        // Follows the column order set up in TItemRows. A wrong number between two text columns
        // would still compile and simply fill the wrong field.
        Item.GUID = Text(0);
        Item.HRID = Text(1);
        Item.CreatedAt = Time(2);
        Item.LastModifiedAt = Time(3);
        Item.CreatedByGUID = Text(4);
        Item.LastModifiedByGUID = Text(5);
        Item.SKU = Text(6);
        Item.Description = Text(7);
        Item.URL = Text(8);
        Item.ImageURL = Text(9);
        Item.MItemGUID = Text(10);
        Item.SItemCategoryGUID = Text(11);
        Item.PricingLastCheckedAt = Time(12);
    });
}

BENCHMARK(BM_PricingToJSON)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PricingToJSON_Tree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MItemsReply)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MItemsReply_Tree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MItemsSoapReply)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MItemsSoapReply_Tree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PricingToJSON_Boost)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PricingFromJSON)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PricingFromJSON_Boost)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PricingToXML)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PricingFromXML)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SItemImportFromRecordSet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SItemByColumnIndex)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace ombrel
