// The SDK stand-ins through their exported entry points, over plug-in objects.
#include <gtest/gtest.h>

#include <qzw/SearchHandler.h>
#include <qzw/Supplier.h>
#include <supplier/DispIds.h>
#include <supplier/SdkEntryPoints.h>
#include <supplier/SupplierInterfaces.h>

// The two libraries export entry points of the same names; each is reached through dlopen.
#include <dlfcn.h>

namespace {

using namespace supplier;

// The values here are what the tests compare with: one price, "2.50" from quantity 1, one
// parameter and a stock of 12. Index 0 is therefore the sole valid price or parameter index.
class TItem final : public qzw::TSupplierSourceRelationship {
public:
    TItem() {
        FPricing = {{u"2.50", 1}};
        FParameters = {u"Package=DIP"};
        FQuantityOnHand = 12;
    }
    std::u16string GetState_SupplierName() override { return u"Test"; }
};

// Has no search handler, so it serves just the members that do not search. The one search call
// made on it is refused for its argument count.
class TNamedSupplier final : public qzw::TSupplier {
public:
    TNamedSupplier() : TSupplier(0) { FSourceName = u"Named"; }

protected:
    std::unique_ptr<qzw::TSupplierSearchHandler> CreateSearchHandler() override { return nullptr; }
};

// Keeps one library's exports apart from the other's: RTLD_LOCAL leaves the symbols out of the
// global scope, and Get looks a name up through this library's own handle. The handle is not
// closed, so entry points and objects obtained from the library stay usable until the process
// ends.
struct Library {
    explicit Library(const char* path) : module(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
    template <class F>
    F Get(const char* name) const {
        // The cast checks nothing: F must be the exact signature of the export, and a missing name
        // gives a null pointer.
        return reinterpret_cast<F>(dlsym(module, name));
    }
    void* module;
};

class SdkTest : public ::testing::Test {
protected:
    Library platform{KVNSDK_LIBRARY};
    Library plugin{QZWSDK_LIBRARY};

    // Asks the platform library for the typed face of an object. S_OK is expected even when there
    // is no proxy to give, so callers must test the returned pointer, not the result code. Attach
    // takes over the reference the entry point handed out.
    ole::ComPtr<IUnknown> Typed(const IID& iid, IDispatch* dispatch) {
        IUnknown* typed = nullptr;
        EXPECT_EQ(platform.Get<TGetHardInterfaceByDispatch>("GetHardInterfaceByDispatch")(&iid, dispatch, &typed),
                  S_OK);
        return ole::ComPtr<IUnknown>::Attach(typed);
    }
    // Drops the library's entry for this pair of interface and dispatch object. S_OK is expected
    // whether or not an entry exists, so a test may call it twice.
    void Remove(const IID& iid, IDispatch* dispatch) {
        EXPECT_EQ(platform.Get<TRemoveHardInterfaceAdapter>("RemoveHardInterfaceAdapter")(&iid, dispatch), S_OK);
    }
};

TEST_F(SdkTest, BothLibrariesExportTheirEntryPoints) {
    // A failed dlopen must stop the test here: with glibc a null handle means RTLD_DEFAULT, and
    // dlsym would search the global scope instead of the library.
    ASSERT_NE(platform.module, nullptr);
    ASSERT_NE(plugin.module, nullptr);
    for (const char* name :
         {"InvokeDispatch", "GetIDsOfNames", "GetHardInterfaceByDispatch", "RemoveHardInterfaceAdapter",
          "ResolveServiceName", "RegisterHardInterfaceAdaptersFactory"})
        EXPECT_NE(dlsym(platform.module, name), nullptr) << name;
    for (const char* name : {"InvokeDispatch", "GetIDsOfNames"})
        EXPECT_NE(dlsym(plugin.module, name), nullptr) << name;
}

// Follows one item through its proxy: plain values, a string, a failing call, a nested object and
// the way back to the IDispatch it was made over.
TEST_F(SdkTest, ProxyCallsTheObjectByDispidAndAnswersItsDispatch) {
    auto item = qzw::MakeObject<TItem>();
    ole::ComPtr<IDispatch> dispatch = item->AsDispatch();
    ole::ComPtr<IUnknown> typed = Typed(IID_ISupplierSourceRelationship, dispatch.Get());
    ole::ComPtr<ISupplierSourceRelationship> relationship;
    ASSERT_EQ(typed.As(relationship), S_OK);
    int32_t stock = 0;
    EXPECT_EQ(relationship->GetQuantityInStock(&stock), S_OK);
    EXPECT_EQ(stock, 12);
    BSTR price = nullptr;
    EXPECT_EQ(relationship->GetUnitPrice(0, &price), S_OK);
    EXPECT_EQ(ole::BstrView(price), u"2.50");
    SysFreeString(price);
    // Index 5 is past the single price. The variable still holds the address freed just above, so
    // the null check shows that the failing call clears its output and leaves the caller nothing
    // to free twice.
    EXPECT_EQ(relationship->GetUnitPrice(5, &price), E_UNEXPECTED);
    EXPECT_EQ(price, nullptr);
    ole::ComPtr<IItemParameter> parameter;
    EXPECT_EQ(relationship->GetParameterAt(0, parameter.Put()), S_OK);
    ASSERT_TRUE(parameter);
    ole::ComPtr<IDispatch> back;
    ASSERT_EQ(relationship.As(back), S_OK);
    // Compares addresses: the answer must be the very object the proxy was made over, not another
    // face on it.
    EXPECT_EQ(back.Get(), dispatch.Get());
    ole::ComPtr<IDispatch> parameterDispatch;
    ASSERT_EQ(parameter.As(parameterDispatch), S_OK);
    // The parameter came back as a typed interface over its own dispatch object, so it has a pair
    // of its own to remove, apart from the item's.
    Remove(IID_IItemParameter, parameterDispatch.Get());
    Remove(IID_ISupplierSourceRelationship, dispatch.Get());
}

TEST_F(SdkTest, OneProxyPerPairUntilItIsRemovedAndItLivesWhileHeld) {
    auto item = qzw::MakeObject<TItem>();
    ole::ComPtr<IDispatch> dispatch = item->AsDispatch();
    ole::ComPtr<IUnknown> first = Typed(IID_ISupplierSourceRelationship, dispatch.Get());
    ole::ComPtr<IUnknown> second = Typed(IID_ISupplierSourceRelationship, dispatch.Get());
    EXPECT_EQ(first.Get(), second.Get());
    // Removal ends the sharing but not the proxy's life: the references in first and second keep
    // it alive.
    Remove(IID_ISupplierSourceRelationship, dispatch.Get());
    ole::ComPtr<ISupplierSourceRelationship> held;
    ASSERT_EQ(first.As(held), S_OK);
    int32_t stock = 0;
    EXPECT_EQ(held->GetQuantityInStock(&stock), S_OK); // still usable by its holder
    ole::ComPtr<IUnknown> third = Typed(IID_ISupplierSourceRelationship, dispatch.Get());
    // The comparison is meaningful because first still holds the old proxy, so its address cannot
    // have been reused for the new one.
    EXPECT_NE(third.Get(), first.Get());
    Remove(IID_ISupplierSourceRelationship, dispatch.Get());
    Remove(IID_ISupplierSourceRelationship, dispatch.Get()); // nothing left: no harm
}

TEST_F(SdkTest, UnknownInterfacesAndNilObjectsGiveNil) {
    auto item = qzw::MakeObject<TItem>();
    // A live object does not help when the library makes no proxy for the interface asked for; the
    // next line is the reverse case, a known interface without an object.
    EXPECT_FALSE(Typed(IID_IDispatch, item->AsDispatch().Get()));
    EXPECT_FALSE(Typed(IID_ISupplier, nullptr));
}

TEST_F(SdkTest, NamesAreServedByTheLibraryThatOwnsTheirDispid) {
    std::u16string count = u"GetCount", source = u"GetSourceRelationship";
    // The entry point takes mutable char16_t pointers, hence the named strings, which must outlive
    // the calls.
    char16_t* names[] = {count.data()};
    char16_t* sourceNames[] = {source.data()};
    DISPID id = 0;
    auto platformNames = platform.Get<TGetIDsOfNames>("GetIDsOfNames");
    auto pluginNames = plugin.Get<TGetIDsOfNames>("GetIDsOfNames");
    EXPECT_EQ(platformNames(IID_ISupplierSearchResults, names, 1, &id), S_OK);
    EXPECT_EQ(id, DISPID_List_GetCount);
    // Both libraries know the results interface, but each resolves just the names whose DISPIDs it
    // serves: GetCount belongs to the platform library, GetSourceRelationship to the plug-in
    // library.
    EXPECT_NE(pluginNames(IID_ISupplierSearchResults, names, 1, &id), S_OK);
    EXPECT_EQ(pluginNames(IID_ISupplierSearchResults, sourceNames, 1, &id), S_OK);
    EXPECT_EQ(id, DISPID_Results_GetSourceRelationship);
    // Lookup is bound to the interface as well: the name found on the results interface is not
    // found on the parameter interface.
    EXPECT_NE(pluginNames(IID_IItemParameter, sourceNames, 1, &id), S_OK);
}

// Goes the opposite way to the proxy: the plug-in library takes a DISPID and variants and calls
// the typed interface. Here that interface is itself a proxy, so the call travels on to the item's
// own Invoke.
TEST_F(SdkTest, InvokeDispatchPerformsTheMemberOnTheTypedInterface) {
    auto item = qzw::MakeObject<TItem>();
    ole::ComPtr<IUnknown> typed = Typed(IID_ISupplierSourceRelationship, item->AsDispatch().Get());
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    auto invoke = plugin.Get<TInvokeDispatch>("InvokeDispatch");
    EXPECT_EQ(invoke(typed.Get(), nullptr, DISPID_Item_GetState_QuantityInStock, DISPATCH_METHOD, &none, &result,
                     nullptr, nullptr),
              S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 12);
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_I4;
    index.lVal = 0;
    // One positional argument, no named ones; both the price and the parameter call below reuse it
    // with index 0.
    DISPPARAMS one{&index, nullptr, 1, 0};
    ASSERT_EQ(
        invoke(typed.Get(), nullptr, DISPID_Item_GetState_UnitPrice, DISPATCH_METHOD, &one, &result, nullptr, nullptr),
        S_OK);
    EXPECT_EQ(ole::BstrView(result.bstrVal), u"2.50");
    // Frees the returned string before the variant is used for the next result.
    VariantClear(&result);
    ASSERT_EQ(invoke(typed.Get(), nullptr, DISPID_Item_GetState_ParameterAt, DISPATCH_METHOD, &one, &result, nullptr,
                     nullptr),
              S_OK);
    EXPECT_EQ(result.vt, VT_DISPATCH);
    EXPECT_NE(result.pdispVal, nullptr);
    // Removal needs the dispatch pointer as half of the pair, so it is taken out of the variant
    // first.
    ole::ComPtr<IDispatch> parameter(result.pdispVal);
    Remove(IID_IItemParameter, parameter.Get());
    // The platform library does not own plug-in DISPIDs.
    EXPECT_EQ(platform.Get<TInvokeDispatch>("InvokeDispatch")(typed.Get(), nullptr,
                                                              DISPID_Item_GetState_QuantityInStock, DISPATCH_METHOD,
                                                              &none, &result, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    VariantClear(&result);
    Remove(IID_ISupplierSourceRelationship, item->AsDispatch().Get());
}

// Covers supplier members with a string result and an object result, then a call with too few
// arguments.
TEST_F(SdkTest, InvokeDispatchServesTheSupplierMembers) {
    auto supplier = qzw::MakeObject<TNamedSupplier>();
    ole::ComPtr<IUnknown> typed = Typed(IID_ISupplier, supplier->AsDispatch().Get());
    auto invoke = plugin.Get<TInvokeDispatch>("InvokeDispatch");
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(invoke(typed.Get(), nullptr, DISPID_Supplier_GetState_SourceName, DISPATCH_METHOD, &none, &result,
                     nullptr, nullptr),
              S_OK);
    EXPECT_EQ(ole::BstrView(result.bstrVal), u"Named");
    VariantClear(&result);
    ASSERT_EQ(invoke(typed.Get(), nullptr, DISPID_Supplier_GetState_FlagSet, DISPATCH_METHOD, &none, &result, nullptr,
                     nullptr),
              S_OK);
    // The flag set arrives as VT_UNKNOWN, whereas the item's parameter arrives as VT_DISPATCH; a
    // caller must look at the type before it reads the union.
    EXPECT_EQ(result.vt, VT_UNKNOWN);
    VariantClear(&result);
    // A wrong argument count is refused, not read past.
    EXPECT_EQ(invoke(typed.Get(), nullptr, DISPID_Supplier_SearchByKeyword, DISPATCH_METHOD, &none, &result, nullptr,
                     nullptr),
              DISP_E_BADPARAMCOUNT);
    Remove(IID_ISupplier, supplier->AsDispatch().Get());
}

} // namespace
