// The factory callbacks and the adapter cache they fill, and an adapter's QueryInterface.
#include <gtest/gtest.h>

#include <supplier/DispIds.h>
#include <supplier/PlatformInterfaces.h>

#include "DispatchToTypedAdapters.h"
#include "FakeDispatch.h"
#include "KVNDispAdapters.h"

namespace adapters_test {
namespace {

using namespace supplier;
using namespace tessaly;

// Takes over the returned reference. The callback must answer S_OK even when there is no adapter,
// in which case the result is empty.
ole::ComPtr<IUnknown> Create(const IID& iid, IDispatch* dispatch) {
    IUnknown* made = nullptr;
    EXPECT_EQ(CreateAdapterCallback(&iid, dispatch, &made), S_OK);
    return ole::ComPtr<IUnknown>::Attach(made);
}

TEST(AdapterFactory, EveryRegisteredInterfaceHasItsAdapterAndName) {
    // Tests that need the tables register them themselves, so none depends on another having run
    // first.
    RegisterKVNDispAdapters();
    auto fake = Make<TFakeDispatch>();
    // Checked first because the loop uses one index for both tables.
    ASSERT_EQ(KVNAdapterRegistrations().size(), AdaptedInterfaces().size());
    for (size_t i = 0; i < AdaptedInterfaces().size(); ++i) {
        const TAdaptedInterface& row = AdaptedInterfaces()[i];
        ASSERT_EQ(*KVNAdapterRegistrations()[i].iid, *row.iid);
        ole::ComPtr<IUnknown> adapter = Create(*row.iid, fake.Get());
        const std::string name = ole::Utf16ToUtf8(row.name);
        ASSERT_TRUE(adapter) << name;
        // A raw out pointer, so the reference from QueryInterface is released by hand below.
        void* typed = nullptr;
        EXPECT_EQ(adapter->QueryInterface(*row.iid, &typed), S_OK) << name;
        if (typed != nullptr)
            static_cast<IUnknown*>(typed)->Release();
        // The first adapter is still held, so the same address means the same cached object.
        EXPECT_EQ(Create(*row.iid, fake.Get()).Get(), adapter.Get()) << "cached";
        BSTR registered = nullptr;
        uint8_t found = 0;
        EXPECT_EQ(AdapterNameCallback(row.iid, &registered, &found), S_OK);
        EXPECT_EQ(found, 1);
        EXPECT_EQ(Text(registered), row.name);
        // The callback allocates the name and the caller frees it.
        SysFreeString(registered);
    }
    // Pins the size of the table; adding or removing an adapted interface means changing this
    // number too.
    EXPECT_EQ(KVNAdapterRegistrations().size(), 29u);
}

TEST(AdapterFactory, CachesUntilRemovedAndAnswersUnregisteredIidsWithNothing) {
    RegisterKVNDispAdapters();
    auto fake = Make<TFakeDispatch>();
    ole::ComPtr<IUnknown> first = Create(IID_IStrings, fake.Get());
    ASSERT_TRUE(first);
    uint8_t removed = 0;
    EXPECT_EQ(RemoveAdapterCallback(&IID_IStrings, fake.Get(), &removed), S_OK);
    EXPECT_EQ(removed, 1);
    // The flag is 1 again although the pair is already gone: it tells that the interface is
    // registered, not that an entry was dropped. The unregistered ISupplier below gives 0.
    EXPECT_EQ(RemoveAdapterCallback(&IID_IStrings, fake.Get(), &removed), S_OK) << "removing a pair twice";
    EXPECT_EQ(removed, 1);
    ole::ComPtr<IUnknown> second = Create(IID_IStrings, fake.Get());
    // first is still alive, so its address cannot have been reused for the new adapter.
    EXPECT_NE(second.Get(), first.Get());

    EXPECT_FALSE(Create(IID_ISupplier, fake.Get())) << "no adapter for the supplier interfaces";
    EXPECT_EQ(RemoveAdapterCallback(&IID_ISupplier, fake.Get(), &removed), S_OK);
    EXPECT_EQ(removed, 0);
    BSTR name = nullptr;
    // Starts at 1 so that the 0 expected below has to be written by the callback.
    uint8_t found = 1;
    EXPECT_EQ(AdapterNameCallback(&IID_ISupplier, &name, &found), S_OK);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(Text(name), u"");
    SysFreeString(name);
    // The requests for the unregistered interface must leave the cached IStrings adapter in place.
    EXPECT_TRUE(Create(IID_IStrings, fake.Get()).Get() == second.Get());
}

TEST(AdapterFactory, ClearDropsEveryCachedAdapter) {
    RegisterKVNDispAdapters();
    auto fake = Make<TFakeDispatch>();
    // Both adapters stay referenced to the end of the test, which keeps their addresses from being
    // reused and makes the inequality checks meaningful.
    ole::ComPtr<IUnknown> strings = Create(IID_IStrings, fake.Get());
    ole::ComPtr<IUnknown> document = Create(IID_IServerDocument, fake.Get());
    GetDispAdapterManager().Clear();
    EXPECT_NE(Create(IID_IStrings, fake.Get()).Get(), strings.Get());
    EXPECT_NE(Create(IID_IServerDocument, fake.Get()).Get(), document.Get());
}

TEST(AdapterFactory, BadArgumentsFailCleanly) {
    auto fake = Make<TFakeDispatch>();
    // A non-null marker that is never dereferenced; it shows that the output is cleared even when
    // the call is refused.
    IUnknown* made = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(CreateAdapterCallback(nullptr, fake.Get(), &made), E_POINTER);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(CreateAdapterCallback(&IID_IStrings, fake.Get(), nullptr), E_POINTER);
    // A null dispatch object is not an error: it gives success and no adapter.
    EXPECT_EQ(CreateAdapterCallback(&IID_IStrings, nullptr, &made), S_OK);
    EXPECT_EQ(made, nullptr);
    // Starts at 1 so that the refused removal is seen to clear it.
    uint8_t flag = 1;
    EXPECT_EQ(RemoveAdapterCallback(nullptr, fake.Get(), &flag), E_POINTER);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(RemoveAdapterCallback(&IID_IStrings, fake.Get(), nullptr), E_POINTER);
    BSTR name = nullptr;
    EXPECT_EQ(AdapterNameCallback(nullptr, &name, &flag), E_POINTER);
    EXPECT_EQ(AdapterNameCallback(&IID_IStrings, nullptr, &flag), E_POINTER);
}

TEST(AdapterFactory, AnObjectThatImplementsTheInterfaceComesBackUnwrapped) {
    RegisterKVNDispAdapters();
    auto own = Make<TOwnStrings>();
    ole::ComPtr<IUnknown> got = Create(IID_IStrings, own.Get());
    // The cast goes through IStrings because the object has two interface bases, each with its own
    // IUnknown at its own address.
    EXPECT_EQ(static_cast<void*>(got.Get()), static_cast<void*>(static_cast<IStrings*>(own.Get())));
    uint8_t removed = 0;
    // Removal must succeed even though no adapter was made; the flag is left unchecked.
    EXPECT_EQ(RemoveAdapterCallback(&IID_IStrings, own.Get(), &removed), S_OK);
}

TEST(AdapterQueryInterface, IDispatchIsTheWrappedObjectAndUnknownsGoToIt) {
    RegisterKVNDispAdapters();
    auto fake = Make<TFakeDispatch>();
    ole::ComPtr<IUnknown> adapter = Create(IID_IServerDocument, fake.Get());
    ole::ComPtr<IDispatch> dispatch;
    EXPECT_EQ(adapter.As(dispatch), S_OK);
    // Asking for IDispatch leads back to the wrapped object itself, not to a second dispatch face
    // of the adapter.
    EXPECT_EQ(dispatch.Get(), fake.Get());
    ole::ComPtr<IDispAdapter> service;
    EXPECT_EQ(adapter.As(service), S_OK);
    // Neither the adapter nor the fake implements this interface, so the query passed on to the
    // fake finds nothing.
    ole::ComPtr<ITestTyped> unknown;
    EXPECT_EQ(adapter.As(unknown), E_NOINTERFACE);
    EXPECT_EQ(adapter->QueryInterface(IID_IStrings, nullptr), E_POINTER);
}

TEST(AdapterQueryInterface, AFailedServiceCheckAnswersNoInterface) {
    RegisterKVNDispAdapters();
    RegisterAdaptersFactory();
    auto fake = Make<TFakeDispatch>(); // no member 1023
    ole::ComPtr<IUnknown> adapter = Create(IID_IServerDocument, fake.Get());
    ole::ComPtr<IStrings> sibling;
    EXPECT_EQ(adapter.As(sibling), E_NOINTERFACE);

    // The first query met DISP_E_MEMBERNOTFOUND; now every call on the fake ends in
    // DISP_E_EXCEPTION. Both must look like an unsupported interface to the caller.
    fake->Raise("broken", E_FAIL);
    EXPECT_EQ(adapter.As(sibling), E_NOINTERFACE);
}

TEST(AdapterQueryInterface, ASiblingTheObjectSupportsComesFromThePlatformLibrary) {
    RegisterKVNDispAdapters();
    // Needed besides the tables: the sibling is obtained through the platform library, which
    // reaches the adapters by these callbacks.
    RegisterAdaptersFactory();
    auto fake = Make<TFakeDispatch>();
    std::string asked;
    // The text is copied because the argument belongs to the caller and is valid only during the
    // call.
    fake->OnCall(DISPID_SupportsInterface, [&](DISPPARAMS* p) { asked = ole::BstrToUtf8(p->rgvarg[0].bstrVal); });
    fake->AnswerBoolean(DISPID_SupportsInterface, true);
    // Answers the count read through the sibling below; getting 4 back shows that the sibling
    // works on this same fake.
    fake->AnswerInteger(660, 4);
    ole::ComPtr<IUnknown> adapter = Create(IID_IServerDocument, fake.Get());
    ole::ComPtr<IStrings> sibling;
    ASSERT_EQ(adapter.As(sibling), S_OK);
    EXPECT_EQ(asked, "Strings");
    int32_t count = 0;
    EXPECT_EQ(sibling->GetCount(&count), S_OK);
    EXPECT_EQ(count, 4);
}

} // namespace
} // namespace adapters_test
