// Typed interfaces handed out as dispatch objects: the wrapper cache, the weak wrapper of objects
// that do not count references, and the cache under lookups and releases on many threads.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <supplier/PlatformInterfaces.h>

#include "DispAdaptersManager.h"
#include "FakeDispatch.h"

namespace adapters_test {
namespace {

using namespace tessaly;

TEST(SDKAdapterManager, OneWrapperWhileItLivesAndANewOneAfter) {
    auto typed = Make<TTypedObject>();
    ole::ComPtr<IDispatch> first = GetSDKAdapterManager().GetAdapter(typed.Get());
    ASSERT_TRUE(first);
    // One reference belongs to the test's own pointer and one to the wrapper.
    EXPECT_EQ(typed->References(), 2) << "the wrapper holds the object";
    // The first wrapper is still held, so an equal address proves a cache hit and not reused
    // memory.
    EXPECT_EQ(GetSDKAdapterManager().GetAdapter(typed.Get()).Get(), first.Get());
    ole::ComPtr<ITestTyped> back;
    EXPECT_EQ(first.As(back), S_OK) << "other interfaces are asked of the wrapped object";
    EXPECT_EQ(static_cast<void*>(back.Get()), static_cast<void*>(typed.Get()));
    // This pointer holds its own reference to the object; unless it goes first, the count below
    // could not fall to 1.
    back.Reset();

    first.Reset();
    EXPECT_EQ(typed->References(), 1) << "the wrapper went with its last consumer; the cache holds none";
    // The new wrapper may land at the old one's address, so the test checks the reference count
    // and does not compare pointers.
    ole::ComPtr<IDispatch> second = GetSDKAdapterManager().GetAdapter(typed.Get());
    ASSERT_TRUE(second);
    EXPECT_EQ(typed->References(), 2) << "a new wrapper";
}

// Null gives an empty pointer, and an object that already is an IDispatch comes back as itself.
TEST(SDKAdapterManager, NilAndDispatchObjectsAreNotWrapped) {
    EXPECT_FALSE(GetSDKAdapterManager().GetAdapter(nullptr));
    auto fake = Make<TFakeDispatch>();
    EXPECT_EQ(GetSDKAdapterManager().GetAdapter(fake.Get()).Get(), fake.Get());
    EXPECT_FALSE(DispatchForInterface(nullptr));
    EXPECT_FALSE(DispatchForServiceObject(nullptr));
}

TEST(SDKAdapterManager, AnObjectThatDoesNotCountGetsTheWeakWrapper) {
    // Lives on the stack and answers -1 to AddRef and Release, so its lifetime does not depend on
    // references.
    TTypedObject component(false);
    ole::ComPtr<IDispatch> wrapper = GetSDKAdapterManager().GetAdapter(&component);
    ASSERT_TRUE(wrapper);
    // References() stays at 1 for such an object, so equal numbers of AddRef and Release calls are
    // the evidence that nothing is held.
    EXPECT_EQ(component.AddRefCalls(), component.ReleaseCalls()) << "no reference kept";
    ole::ComPtr<ISDKAdapterFreeNotify> notify;
    ASSERT_EQ(wrapper.As(notify), S_OK);
    EXPECT_EQ(GetSDKAdapterManager().GetAdapter(&component).Get(), wrapper.Get());

    // Tells the wrapper that its object is gone. From here on it has to answer by itself, although
    // the consumer still holds it.
    EXPECT_EQ(notify->ObjectDestroyed(), S_OK);
    // Taken after the notification, so that any later QueryInterface on the component shows up as
    // a difference.
    const int32_t queries = component.QueryCalls();
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(wrapper->Invoke(37, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr), E_UNEXPECTED);
    ole::ComPtr<ITestTyped> typed;
    EXPECT_EQ(wrapper.As(typed), E_NOINTERFACE);
    EXPECT_EQ(component.QueryCalls(), queries) << "the object is not touched once gone";
    // The old wrapper is still held, so a different address really means a new wrapper.
    EXPECT_NE(GetSDKAdapterManager().GetAdapter(&component).Get(), wrapper.Get()) << "its entry went";
    EXPECT_EQ(component.AddRefCalls(), component.ReleaseCalls());
}

// A script engine's wrapper around an object.
class TScriptWrapper final : public ole::ComObject<supplier::IScriptObjectWrapper> {
public:
    explicit TScriptWrapper(IUnknown* inner) : inner_(inner) {}
    HRESULT ReservedSlot1() override { return E_NOTIMPL; }
    HRESULT ReservedSlot2() override { return E_NOTIMPL; }
    HRESULT GetWrappedObject(IUnknown** result) override {
        *result = inner_.Get();
        // The caller gets its own reference; an empty inner object is answered as null with S_OK.
        if (*result != nullptr)
            (*result)->AddRef();
        return S_OK;
    }

private:
    ole::ComPtr<IUnknown> inner_;
};

// Covers both outcomes: an inner object with IDispatch is returned directly, and one without it
// leads to an adapter around the script wrapper itself.
TEST(DispatchForInterface, AScriptWrapperGivesItsDispatchObject) {
    auto inner = Make<TFakeDispatch>();
    auto wrapper = Make<TScriptWrapper>(inner.Get());
    EXPECT_EQ(DispatchForInterface(wrapper.Get()).Get(), inner.Get());

    auto typedInner = Make<TTypedObject>();
    auto typedWrapper = Make<TScriptWrapper>(typedInner.Get());
    ole::ComPtr<IDispatch> made = DispatchForInterface(typedWrapper.Get());
    ASSERT_TRUE(made);
    ole::ComPtr<supplier::IScriptObjectWrapper> back;
    EXPECT_EQ(made.As(back), S_OK);
    EXPECT_EQ(back.Get(), typedWrapper.Get()) << "the interface passed in is wrapped, not the one inside";
}

TEST(SDKAdapterManager, LookupsAndReleasesOnManyThreadsNeverReviveADyingWrapper) {
    auto typed = Make<TTypedObject>();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            // Each thread drops its wrapper at the end of every round, so over 8 x 2000 = 16000
            // lookups the last release in one thread can meet a lookup in another.
            for (int i = 0; i < 2000; ++i) {
                ole::ComPtr<IDispatch> wrapper = GetSDKAdapterManager().GetAdapter(typed.Get());
                // A failed ASSERT returns from this lambda only; the other threads carry on and
                // are still joined.
                ASSERT_TRUE(wrapper);
                uint32_t count = 0;
                ASSERT_EQ(wrapper->GetTypeInfoCount(&count), E_NOTIMPL); // the object is alive
            }
        });
    // The threads use typed by reference, so they must end before it goes and before the final
    // count is read.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(typed->References(), 1);
}

} // namespace
} // namespace adapters_test
