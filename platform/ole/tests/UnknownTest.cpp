/*
 * Checks reference counting, interface queries and per-thread error information. The object tests
 * create a Counter, pass references through ComPtr or VARIANT, and watch g_destroyed to see that
 * the destructor runs exactly when the last reference goes.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "ole/ole.h"

namespace {

// {0130C08B-40A4-4EF1-8BF3-C605D284AE16}
constexpr IID IID_ICounter{0x0130C08B, 0x40A4, 0x4EF1, {0x8B, 0xF3, 0xC6, 0x05, 0xD2, 0x84, 0xAE, 0x16}};

struct ICounter : IUnknown {
    static constexpr const IID& iid = IID_ICounter;
    virtual int Value() = 0;
};

// Raised by the Counter destructor and set to zero at the start of each test that uses it. A plain
// int is enough because the last reference is dropped on the test's own thread.
int g_destroyed = 0;

// Implements two interfaces that both derive from IUnknown, which makes the identity check below
// meaningful.
class Counter : public ole::ComObject<ICounter, IDispatch> {
public:
    int Value() override { return 5; }
    HRESULT GetTypeInfoCount(uint32_t* n) override {
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const IID&, char16_t**, uint32_t, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, const IID&, LCID, uint16_t, DISPPARAMS*, VARIANT*, EXCEPINFO*, uint32_t*) override {
        return DISP_E_MEMBERNOTFOUND;
    }

protected:
    // Protected, so outside code cannot delete a Counter and has to release it.
    ~Counter() override { ++g_destroyed; }
};

TEST(ComObject, QueryInterfaceAndReferenceCounts) {
    g_destroyed = 0;
    // Attach takes over the reference the new object starts with; adding another would keep the
    // object alive past the final Reset.
    auto obj = ole::ComPtr<ICounter>::Attach(new Counter);
    ole::ComPtr<IDispatch> disp;
    ASSERT_EQ(obj.As(disp), S_OK);
    ole::ComPtr<IUnknown> unk1, unk2;
    ASSERT_EQ(obj.As(unk1), S_OK);
    ASSERT_EQ(disp.As(unk2), S_OK);
    EXPECT_EQ(unk1.Get(), unk2.Get()) << "one identity for IUnknown";

    // Starts as a non-null marker, so the check shows that a failed query sets the pointer to
    // null.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(obj->QueryInterface(IID_NULL, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(obj->QueryInterface(IID_IDispatch, nullptr), E_POINTER);

    obj.Reset();
    disp.Reset();
    unk1.Reset();
    // Three of the four holders are gone and unk2 still keeps the object alive.
    EXPECT_EQ(g_destroyed, 0);
    unk2.Reset();
    EXPECT_EQ(g_destroyed, 1);
}

TEST(ComObject, ReferencesFromManyThreads) {
    g_destroyed = 0;
    auto obj = ole::ComPtr<ICounter>::Attach(new Counter);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The raw pointer stays valid because obj holds its reference until all threads are
        // joined.
        threads.emplace_back([raw = obj.Get()] {
            for (int i = 0; i < 10000; ++i) {
                ole::ComPtr<ICounter> copy(raw);
                ole::ComPtr<IUnknown> u;
                copy.As(u);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(g_destroyed, 0);
    obj.Reset();
    EXPECT_EQ(g_destroyed, 1);
}

TEST(ComObject, VariantHoldsAReference) {
    g_destroyed = 0;
    auto obj = ole::ComPtr<IDispatch>::Attach(new Counter);
    VARIANT a{};
    a.vt = VT_DISPATCH;
    a.pdispVal = obj.Get();
    // The pointer was stored by hand, so the variant needs its own reference for VariantClear to
    // release.
    obj->AddRef();
    VARIANT b{};
    VariantCopy(&b, &a);
    obj.Reset();
    VariantClear(&a);
    // Only b refers to the object now, which shows that VariantCopy added a reference.
    EXPECT_EQ(g_destroyed, 0);
    VARIANT u{};
    ASSERT_EQ(VariantChangeType(&u, &b, 0, VT_UNKNOWN), S_OK);
    VariantClear(&b);
    EXPECT_EQ(g_destroyed, 0);
    VariantClear(&u);
    EXPECT_EQ(g_destroyed, 1);
}

TEST(ErrorInfo, PerThreadAndTakenOnce) {
    ole::SetErrorInfo(u"broken", u"Supplier");
    std::thread([] {
        ole::ErrorInfo other;
        EXPECT_FALSE(ole::GetErrorInfo(other)) << "another thread sees none";
    }).join();
    ole::ErrorInfo info;
    ASSERT_TRUE(ole::GetErrorInfo(info));
    EXPECT_EQ(info.description, u"broken");
    EXPECT_EQ(info.source, u"Supplier");
    // The first successful read removed the entry.
    EXPECT_FALSE(ole::GetErrorInfo(info));
}

} // namespace
