// The plug-in base as the supplier system reaches it: by Invoke with fixed DISPIDs only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <qzw/SearchHandler.h>
#include <qzw/Supplier.h>
#include <supplier/DispCall.h>
#include <supplier/DispIds.h>
#include <supplier/DispWrappers.h>
#include <supplier/OleErrors.h>

namespace qzw {
namespace {

using namespace supplier;

// What the test handler was given on its last call, kept so that a test can compare it with what
// was sent through Invoke.
struct Call {
    std::u16string keywords;
    int32_t recordCount = 0, startRecord = 0;
    uint8_t filters = 0;
    winmsg::HWND handle = 0;
};

// An item with fixed data. The breaks ascend, as the lookup by quantity needs, and the second
// parameter has no equals sign, to cover an entry without a value.
class TTestItem final : public TSupplierSourceRelationship {
public:
    TTestItem() {
        FPricing = {{u"1.00", 1}, {u"0.80", 10}, {u"0.50", 100}};
        FParameters = {u"Source Table=Parts", u"Plain"};
    }
    std::u16string GetState_SupplierName() override { return u"Test"; }
};

// A handler that records the call and answers one item (or fails when asked).
class TTestHandler final : public TSupplierSearchHandler {
public:
    // The call record is held by reference because the handler is destroyed as soon as the search
    // returns; the record must outlive it.
    TTestHandler(Call& call, bool fail) : TSupplierSearchHandler(false, u"Test"), FCall(call), FFail(fail) {}
    void SearchByKeyword(const std::u16string& keywords, int32_t recordCount, int32_t startRecord, uint8_t filters,
                         TDispatchRef, TDispatchRef, winmsg::HWND handle, TDispatchRef& results) override {
        // Recorded before the possible failure, so the arguments can be read even after a search
        // that throws.
        FCall = Call{keywords, recordCount, startRecord, filters, handle};
        if (FFail)
            throw std::runtime_error("search failed");
        auto list = MakeObject<TSupplierSearchResults>();
        TDispatchRef item = MakeObject<TTestItem>()->AsDispatch();
        list->Add(ole::ComPtr<IUnknown>(item.Get()));
        PostResult(item.Get(), handle);
        results = list->AsDispatch();
    }
    // Leaves the item unset on purpose: the synchronous search must then answer a null object.
    void SearchBySupplierPartNumber(const std::u16string&, uint8_t filters, TDispatchRef&,
                                    winmsg::HWND handle) override {
        FCall.filters = filters;
        FCall.handle = handle;
    }
    void SearchByManufacturerPartNumber(const std::u16string&, winmsg::HWND, TDispatchRef&) override {}
    void GetCategoryParameters(TDispatchRef, winmsg::HWND, TDispatchRef&) override {}

private:
    Call& FCall;
    bool FFail;
};

// Owns the call record and the fail switch, since each search gets a new handler. The switch is
// read when the handler is created, so a test sets it before the search.
class TTestSupplier final : public TSupplier {
public:
    TTestSupplier() : TSupplier(0) { FSourceName = u"Test"; }
    Call call;
    bool fail = false;
    // One entry for each time ApplyOptions ran, in order, so calls that were skipped show up as
    // missing entries.
    std::vector<std::u16string> applied;

protected:
    std::unique_ptr<TSupplierSearchHandler> CreateSearchHandler() override {
        return std::make_unique<TTestHandler>(call, fail);
    }
    void ApplyOptions(const std::u16string& options) override { applied.push_back(options); }
};

// Calls Invoke directly so that a test can see the exact HRESULT, where the Disp helpers throw on
// failure. Arguments are given last first, as DISPPARAMS wants them. The vector copies the VARIANT
// structures only, so a string in them still belongs to the test.
HRESULT RawInvoke(IDispatch* object, DISPID id, std::vector<VARIANT> argsLastFirst, VARIANT* result = nullptr) {
    DISPPARAMS params{argsLastFirst.data(), nullptr, static_cast<uint32_t>(argsLastFirst.size()), 0};
    EXCEPINFO excep{};
    HRESULT hr = object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result, &excep, nullptr);
    // On an exception the callee hands over this text to be freed. Otherwise it is still null,
    // which SysFreeString accepts.
    SysFreeString(excep.bstrDescription);
    return hr;
}

// An object answers to its own name and to those of its ancestors, ignoring case, but not to an
// unrelated one: the item is a SourceRelationship and not a Supplier.
TEST(PluginBaseTest, SupportsInterfaceAnswersByNameAndAncestry) {
    auto supplier = MakeObject<TTestSupplier>();
    auto item = MakeObject<TTestItem>();
    EXPECT_TRUE(DispBoolean(supplier->AsDispatch().Get(), DISPID_SupportsInterface, std::u16string(u"supplier")));
    EXPECT_TRUE(DispBoolean(item->AsDispatch().Get(), DISPID_SupportsInterface, std::u16string(u"SourceRelationship")));
    EXPECT_TRUE(
        DispBoolean(item->AsDispatch().Get(), DISPID_SupportsInterface, std::u16string(u"SupplierSourceRelationship")));
    EXPECT_FALSE(DispBoolean(item->AsDispatch().Get(), DISPID_SupportsInterface, std::u16string(u"Supplier")));
    // Starts at a value that is neither answer, so a 1 afterwards proves that the call wrote it.
    uint8_t supported = 9;
    ole::ComPtr<IDispAdapter> adapter;
    ASSERT_EQ(supplier->AsDispatch().As(adapter), S_OK);
    EXPECT_EQ(adapter->SupportsInterface(u"SUPPLIER", &supported), S_OK);
    EXPECT_EQ(supported, 1);
}

TEST(PluginBaseTest, NamesAndTypeInformationAreNotServedAndUnknownIdsAreNotImplemented) {
    auto supplier = MakeObject<TTestSupplier>();
    std::u16string name = u"GetState_Enabled";
    char16_t* names[] = {name.data()};
    DISPID id = 0;
    EXPECT_EQ(supplier->GetIDsOfNames(IID_NULL, names, 1, 0, &id), E_NOTIMPL);
    uint32_t count = 0;
    EXPECT_EQ(supplier->GetTypeInfoCount(&count), E_NOTIMPL);
    // An id that no member claims gives E_NOTIMPL, while a known member that throws, such as the
    // options page below, gives DISP_E_EXCEPTION.
    EXPECT_EQ(RawInvoke(supplier->AsDispatch().Get(), 999999, {}), E_NOTIMPL);
    EXPECT_EQ(RawInvoke(supplier->AsDispatch().Get(), DISPID_Supplier_GetState_OptionsPage, {}), DISP_E_EXCEPTION);
}

// One text argument is too few for a keyword search and too many for a getter, so both fail on the
// count. For the order position the count is right, and the text "x" fails on its type.
TEST(PluginBaseTest, WrongArgumentCountsAndKindsAreRefused) {
    auto supplier = MakeObject<TTestSupplier>();
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = ole::AllocBstr(u"x");
    EXPECT_EQ(RawInvoke(supplier->AsDispatch().Get(), DISPID_Supplier_SearchByKeyword, {text}), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(RawInvoke(supplier->AsDispatch().Get(), DISPID_Supplier_GetState_Enabled, {text}), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(RawInvoke(supplier->AsDispatch().Get(), DISPID_Supplier_SetState_OrderPosition, {text}),
              DISP_E_TYPEMISMATCH);
    // The string was only lent to the three calls, so it is freed once, here.
    VariantClear(&text);
}

// The flag set is an interface even when empty. It must be there, and read as a byte it must give
// 0.
TEST(PluginBaseTest, FlagSetIsAnEmptyOneByteTransportSet) {
    auto supplier = MakeObject<TTestSupplier>();
    ole::ComPtr<IUnknown> set = DispUnknown(supplier->AsDispatch().Get(), DISPID_Supplier_GetState_FlagSet);
    ASSERT_TRUE(set);
    EXPECT_EQ(ImportByteSet(set.Get()), 0);
}

// Invoke receives arguments in reverse, so this guards the mapping back to call order. The values
// 25, 3 and 0x41 differ, so a swap of two of them would be noticed.
TEST(PluginBaseTest, KeywordSearchReadsItsSevenArgumentsInCallOrder) {
    auto supplier = MakeObject<TTestSupplier>();
    uint8_t filters = 0x41;
    // The byte travels as a set object. Attach takes over the reference that comes with it, so it
    // is released at the end of the test.
    auto set = ole::ComPtr<IUnknown>::Attach(TransportSetAsInterface(&filters, 1, true));
    DispInvoke(supplier->AsDispatch().Get(), DISPID_Supplier_BackgroundSearchByKeyword, std::u16string(u"op amp"),
               int32_t{25}, int32_t{3}, set.Get(), static_cast<IDispatch*>(nullptr), static_cast<IDispatch*>(nullptr),
               int64_t{0x100000007});
    EXPECT_EQ(supplier->call.keywords, u"op amp");
    EXPECT_EQ(supplier->call.recordCount, 25);
    EXPECT_EQ(supplier->call.startRecord, 3);
    EXPECT_EQ(supplier->call.filters, 0x41);
    EXPECT_EQ(supplier->call.handle, 7u); // the low 32 bits of the window handle
}

// The synchronous members have no window argument, and the handler must see 0. The skip options
// still have to arrive, as the 0x02 shows.
TEST(PluginBaseTest, SynchronousSearchesPassNoWindowAndFailuresFailTheCall) {
    auto supplier = MakeObject<TTestSupplier>();
    uint8_t skip = 0x02;
    auto set = ole::ComPtr<IUnknown>::Attach(TransportSetAsInterface(&skip, 1, true));
    EXPECT_FALSE(DispObject(supplier->AsDispatch().Get(), DISPID_Supplier_SearchBySupplierPartNumber,
                            std::u16string(u"x"), set.Get()));
    EXPECT_EQ(supplier->call.filters, 0x02);
    EXPECT_EQ(supplier->call.handle, 0u);
    // From here the handler throws a runtime_error. It must not cross Invoke as such but come back
    // as a failed call, which DispObject turns into an EOleException.
    supplier->fail = true;
    EXPECT_THROW(DispObject(supplier->AsDispatch().Get(), DISPID_Supplier_SearchByKeyword, std::u16string(u"x"),
                            int32_t{1}, int32_t{1}, set.Get(), static_cast<IDispatch*>(nullptr),
                            static_cast<IDispatch*>(nullptr)),
                 EOleException);
}

// The second a=1 is dropped as unchanged, while both empty texts get through, which leaves four
// applications out of five calls.
TEST(PluginBaseTest, OptionsAreAppliedWhenTheyChangeOrAreEmpty) {
    auto supplier = MakeObject<TTestSupplier>();
    for (const char16_t* text : {u"a=1", u"a=1", u"", u"", u"b=2"})
        DispInvoke(supplier->AsDispatch().Get(), DISPID_Supplier_SetState_Options, std::u16string(text));
    EXPECT_EQ(supplier->applied, (std::vector<std::u16string>{u"a=1", u"", u"", u"b=2"}));
    // Reading back gives the last text set, whatever was applied before it.
    ole::Bstr options = ole::Bstr::Attach(DispText(supplier->AsDispatch().Get(), DISPID_Supplier_GetState_Options));
    EXPECT_EQ(options.View(), u"b=2");
}

// Pins the starting state that a host finds before it has set anything, with -1 as the order
// position. Turning the supplier off must then be seen by the next read.
TEST(PluginBaseTest, SupplierStartsEnabledWritableAndUnplaced) {
    auto supplier = MakeObject<TTestSupplier>();
    IDispatch* d = supplier->AsDispatch().Get();
    EXPECT_TRUE(DispBoolean(d, DISPID_Supplier_GetState_Enabled));
    EXPECT_FALSE(DispBoolean(d, DISPID_Supplier_GetState_IsReadOnly));
    EXPECT_EQ(DispInteger(d, DISPID_Supplier_GetState_OrderPosition), -1);
    DispInvoke(d, DISPID_Supplier_SetState_Enabled, false);
    EXPECT_FALSE(DispBoolean(d, DISPID_Supplier_GetState_Enabled));
}

TEST(PluginBaseTest, ItemPricesParametersAndPhoto) {
    auto item = MakeObject<TTestItem>();
    IDispatch* d = item->AsDispatch().Get();
    // Takes ownership of the BSTR and frees it after copying, so the checks below can use DispText
    // in one expression without leaking.
    auto text = [](BSTR b) { return std::u16string(ole::Bstr::Attach(b).View()); };
    // The breaks are 1, 10 and 100. A quantity of 5 falls back to the first, 100 meets the last
    // exactly, and 0 reaches none and gets an empty text.
    EXPECT_EQ(text(DispText(d, DISPID_Item_GetState_UnitPriceForQuantity, int32_t{5})), u"1.00");
    EXPECT_EQ(text(DispText(d, DISPID_Item_GetState_UnitPriceForQuantity, int32_t{100})), u"0.50");
    EXPECT_EQ(text(DispText(d, DISPID_Item_GetState_UnitPriceForQuantity, int32_t{0})), u"");
    EXPECT_EQ(text(DispText(d, DISPID_Item_GetState_ProductPhotoURL)), u"about:blank");
    EXPECT_EQ(text(DispText(d, DISPID_Item_GetState_SupplierSource)), u"Test");
    TDispatchRef parameter = DispObject(d, DISPID_Item_GetState_ParameterAt, int32_t{0});
    EXPECT_EQ(text(DispText(parameter.Get(), DISPID_Parameter_GetState_Name)), u"Source Table");
    EXPECT_EQ(text(DispText(parameter.Get(), DISPID_Parameter_GetState_Value)), u"Parts");
    // The entry is stored as "Plain", so this covers both the lookup without regard to case and an
    // entry without an equals sign, whose value is empty.
    TDispatchRef plain = DispObject(d, DISPID_Item_GetState_ParameterByName, std::u16string(u"PLAIN"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(text(DispText(plain.Get(), DISPID_Parameter_GetState_Value)), u"");
    EXPECT_FALSE(DispObject(d, DISPID_Item_GetState_ParameterByName, std::u16string(u"none")));
    // Three prices make 0 to 2 the valid indexes. Both the one just past the end and the negative
    // one must fail the call rather than answer an empty text.
    EXPECT_THROW(DispText(d, DISPID_Item_GetState_UnitPrice, int32_t{3}), EOleException);
    EXPECT_THROW(DispText(d, DISPID_Item_GetState_UnitPrice, int32_t{-1}), EOleException);
}

// The list takes any object, so the statistics at index 0 count as an entry but answer null as a
// source relationship. Only the item at 1 comes back, and index 2 fails the call, which keeps a
// wrong kind apart from a wrong index.
TEST(PluginBaseTest, ResultSetAnswersOnlyItemsAsSourceRelationships) {
    auto list = MakeObject<TSupplierSearchResults>();
    list->Add(ole::ComPtr<IUnknown>(MakeObject<TSupplierSearchStatistics>(u"x")->AsDispatch().Get()));
    list->Add(ole::ComPtr<IUnknown>(MakeObject<TTestItem>()->AsDispatch().Get()));
    IDispatch* d = list->AsDispatch().Get();
    EXPECT_EQ(DispInteger(d, DISPID_List_GetCount), 2);
    EXPECT_FALSE(DispObject(d, DISPID_Results_GetSourceRelationship, int32_t{0}));
    EXPECT_TRUE(DispObject(d, DISPID_Results_GetSourceRelationship, int32_t{1}));
    EXPECT_THROW(DispObject(d, DISPID_Results_GetSourceRelationship, int32_t{2}), EOleException);
}

} // namespace
} // namespace qzw
