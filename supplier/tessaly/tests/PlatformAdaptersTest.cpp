// Tessaly's adapters as the real platform library gives them out once Tessaly.so is loaded: the
// factory Tessaly registered at start answers every adapted interface over a dispatch object.
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include <supplier/DispIds.h>
#include <supplier/PlatformInterfaces.h>
#include <supplier/SdkEntryPoints.h>

#include "FakeDispatch.h"
#include "TessalyLibrary.h"

namespace {

using namespace supplier;
using adapters_test::Make;
using adapters_test::TFakeDispatch;

// The platform library that Tessaly.so loaded, found among the process's modules.
void* LoadedPlatformLibrary() {
    // Stays empty when no module matches. The callback returns 0 each time, so all modules are
    // visited.
    std::string path;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) {
            const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            // The suffix has 9 characters. The size test comes first because size() - 9 would wrap
            // around for a shorter name.
            if (name.size() >= 9 && name.compare(name.size() - 9, 9, "KVNSDK.so") == 0)
                *static_cast<std::string*>(found) = name;
            return 0;
        },
        &path);
    // RTLD_NOLOAD gives a handle only to a library that is already in the process. The tests thus
    // reach the very instance where Tessaly registered its factory, not a fresh copy without it.
    return path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
}

class PlatformAdapters : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Must come before the search for the platform library, which enters the process through
        // this load.
        tessaly = new tessaly_test::TessalyLibrary(TESSALY_LIBRARY);
        platform = LoadedPlatformLibrary();
    }

    void SetUp() override { ASSERT_NE(platform, nullptr) << "Tessaly.so loaded no platform library"; }

    template <class F>
    static F Entry(const char* name) {
        return reinterpret_cast<F>(dlsym(platform, name));
    }
    // The call is expected to answer S_OK even when it finds no adapter, so callers test the
    // pointer. Attach takes over the returned reference without adding another.
    static ole::ComPtr<IUnknown> Typed(const IID& iid, IDispatch* dispatch) {
        IUnknown* typed = nullptr;
        EXPECT_EQ(Entry<TGetHardInterfaceByDispatch>("GetHardInterfaceByDispatch")(&iid, dispatch, &typed), S_OK);
        return ole::ComPtr<IUnknown>::Attach(typed);
    }
    // Adapters are kept per interface and object, so both must match those given to Typed.
    static void Remove(const IID& iid, IDispatch* dispatch) {
        EXPECT_EQ(Entry<TRemoveHardInterfaceAdapter>("RemoveHardInterfaceAdapter")(&iid, dispatch), S_OK);
    }

    static inline tessaly_test::TessalyLibrary* tessaly = nullptr;
    static inline void* platform = nullptr;
};

TEST_F(PlatformAdapters, EveryAdaptedInterfaceHasTessalysAdapterAndName) {
    auto fake = Make<TFakeDispatch>();
    for (const TAdaptedInterface& row : AdaptedInterfaces()) {
        const std::string name = ole::Utf16ToUtf8(row.name);
        ole::ComPtr<IUnknown> first = Typed(*row.iid, fake.Get());
        ASSERT_TRUE(first) << name;
        void* typed = nullptr;
        EXPECT_EQ(first->QueryInterface(*row.iid, &typed), S_OK) << name;
        // A successful QueryInterface added a reference, which is given back here.
        if (typed != nullptr)
            static_cast<IUnknown*>(typed)->Release();
        EXPECT_EQ(Typed(*row.iid, fake.Get()).Get(), first.Get()) << name << ": the same adapter twice";
        Remove(*row.iid, fake.Get());
        ole::ComPtr<IUnknown> second = Typed(*row.iid, fake.Get());
        // The comparison is sound because first still holds the old adapter: its memory cannot be
        // reused for the new one.
        EXPECT_NE(second.Get(), first.Get()) << name << ": a new adapter after the removal";
        Remove(*row.iid, fake.Get());

        BSTR service = nullptr;
        uint8_t found = 0;
        EXPECT_EQ(Entry<TResolveServiceName>("ResolveServiceName")(row.iid, &service, &found), S_OK);
        EXPECT_EQ(found, 1) << name;
        EXPECT_EQ(adapters_test::Text(service), row.name);
        // The name is handed over as a BSTR that the caller frees.
        SysFreeString(service);
    }
}

TEST_F(PlatformAdapters, AdapterMembersReachTheDispatchObject) {
    auto fake = Make<TFakeDispatch>();
    // The fake answers 3 for dispatch id 81, and GetCount must bring back that number.
    fake->AnswerInteger(81, 3);
    ole::ComPtr<IServerDocument> document;
    ASSERT_EQ(Typed(IID_IServerDocument, fake.Get()).As(document), S_OK);
    int32_t count = 0;
    EXPECT_EQ(document->GetCount(&count), S_OK);
    EXPECT_EQ(count, 3);

    ole::ComPtr<IDispatch> dispatch;
    EXPECT_EQ(document.As(dispatch), S_OK);
    EXPECT_EQ(dispatch.Get(), fake.Get()) << "IDispatch of an adapter is the wrapped object";
    Remove(IID_IServerDocument, fake.Get());
}

TEST_F(PlatformAdapters, ASiblingInterfaceGoesThroughSupportsInterface) {
    auto fake = Make<TFakeDispatch>();
    std::string asked;
    fake->OnCall(DISPID_SupportsInterface, [&](DISPPARAMS* p) { asked = ole::BstrToUtf8(p->rgvarg[0].bstrVal); });
    fake->AnswerBoolean(DISPID_SupportsInterface, true);
    ole::ComPtr<IUnknown> view = Typed(IID_IServerView, fake.Get());
    ASSERT_TRUE(view);
    ole::ComPtr<IFloatingWindow> floating;
    EXPECT_EQ(view.As(floating), S_OK);
    EXPECT_EQ(asked, "FloatingWindow");

    auto refusing = Make<TFakeDispatch>();
    refusing->AnswerBoolean(DISPID_SupportsInterface, false);
    // When the object answers false, the query must fail, though the same query on the other
    // object has just succeeded.
    EXPECT_EQ(Typed(IID_IServerView, refusing.Get()).As(floating), E_NOINTERFACE);
    Remove(IID_IServerView, fake.Get());
    Remove(IID_IServerView, refusing.Get());
    Remove(IID_IFloatingWindow, fake.Get());
}

TEST_F(PlatformAdapters, AnObjectThatImplementsTheInterfaceComesBackItself) {
    auto own = Make<adapters_test::TOwnStrings>();
    ole::ComPtr<IUnknown> typed = Typed(IID_IStrings, own.Get());
    // With several base classes the IStrings part may lie at another address than the object's
    // start. The cast to IStrings comes first, then both sides are compared as plain addresses.
    EXPECT_EQ(static_cast<void*>(typed.Get()), static_cast<void*>(static_cast<IStrings*>(own.Get())));
}

TEST_F(PlatformAdapters, UnknownIidsAndNilObjectsGiveNothing) {
    auto fake = Make<TFakeDispatch>();
    const IID unknown{0x12345678, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_FALSE(Typed(unknown, fake.Get()));
    EXPECT_FALSE(Typed(IID_IStrings, nullptr));
    IUnknown* typed = nullptr;
    EXPECT_EQ(Entry<TGetHardInterfaceByDispatch>("GetHardInterfaceByDispatch")(nullptr, fake.Get(), &typed), E_POINTER);
    BSTR service = nullptr;
    // Starts at 1, so the 0 checked below must have been written by the call.
    uint8_t found = 1;
    EXPECT_EQ(Entry<TResolveServiceName>("ResolveServiceName")(&unknown, &service, &found), S_OK);
    EXPECT_EQ(found, 0);
    SysFreeString(service);
    // Removing an adapter that was never made also answers S_OK.
    Remove(unknown, fake.Get());
}

} // namespace
