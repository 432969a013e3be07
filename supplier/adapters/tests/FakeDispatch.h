// Test doubles for the adapter tests. TFakeDispatch records every Invoke (DISPID, invoke kind,
// arguments in call order as text) and answers canned results per DISPID, by-reference writes, a
// dispatch exception, or DISP_E_MEMBERNOTFOUND for a DISPID it was not given. TTypedObject is a
// typed, non-dispatch object with a visible reference count, optionally one that does not count.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <ole/ole.h>
#include <supplier/PlatformInterfaces.h>

namespace adapters_test {

// "I4:5", "BSTR:abc", "BOOL:-1", "R8:2.5", "DISPATCH", "UNKNOWN", "EMPTY"; by reference "&" after the
// kind and the value the caller's variable held.
std::string ArgText(const VARIANTARG& arg);

struct TRecordedCall {
    DISPID id;
    uint16_t flags;
    std::string args; // call order, comma separated
};

class TFakeDispatch final : public ole::ComObject<IDispatch> {
public:
    HRESULT GetTypeInfoCount(uint32_t*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const IID&, char16_t**, uint32_t, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID member, const IID&, LCID, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excep, uint32_t*) override;

    // Answers `member` with a copy of `value`.
    void Answer(DISPID member, const VARIANT& value);
    void AnswerInteger(DISPID member, int32_t value);
    void AnswerText(DISPID member, const std::u16string& value);
    void AnswerBoolean(DISPID member, bool value);
    void AnswerObject(DISPID member, IDispatch* value);
    // Runs on every call of `member` after recording, before the result is written.
    void OnCall(DISPID member, std::function<void(DISPPARAMS*)> action);
    // Every call answers DISP_E_EXCEPTION with this description and code.
    void Raise(const std::string& description, HRESULT code);

    std::vector<TRecordedCall> Calls() const;
    // The one call recorded; fails the test when there were others.
    TRecordedCall OnlyCall() const;

private:
    ~TFakeDispatch() override;

    mutable std::mutex lock_;
    std::vector<TRecordedCall> calls_;
    std::map<DISPID, VARIANT> answers_;
    std::map<DISPID, std::function<void(DISPPARAMS*)>> actions_;
    std::string raiseText_;
    HRESULT raiseCode_ = S_OK;
};

// {6F1C2E70-5A43-4C0B-9D2E-0A1B2C3D4E5F}: a test interface of the typed object.
constexpr IID IID_ITestTyped{0x6F1C2E70, 0x5A43, 0x4C0B, {0x9D, 0x2E, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}};
struct ITestTyped : IUnknown {
    static constexpr const IID& iid = IID_ITestTyped;

protected:
    ~ITestTyped() = default;
};

class TTypedObject final : public ITestTyped {
public:
    // A component-style object answers -1 to AddRef and Release and never goes by itself.
    explicit TTypedObject(bool counts = true) : counts_(counts) {}
    HRESULT QueryInterface(const IID& riid, void** object) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    int32_t References() const { return refs_.load(); }
    int32_t AddRefCalls() const { return addRefs_.load(); }
    int32_t ReleaseCalls() const { return releases_.load(); }
    int32_t QueryCalls() const { return queries_.load(); }

private:
    const bool counts_;
    std::atomic<int32_t> refs_{1};
    std::atomic<int32_t> addRefs_{0};
    std::atomic<int32_t> releases_{0};
    std::atomic<int32_t> queries_{0};
};

// A dispatch object that implements a platform interface (IStrings) itself.
class TOwnStrings final : public ole::ComObject<IDispatch, supplier::IStrings> {
public:
    HRESULT GetTypeInfoCount(uint32_t*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const IID&, char16_t**, uint32_t, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, const IID&, LCID, uint16_t, DISPPARAMS*, VARIANT*, EXCEPINFO*, uint32_t*) override {
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT GetCount(int32_t* count) override {
        *count = 2;
        return S_OK;
    }
    HRESULT GetItem(int32_t, BSTR*) override { return E_NOTIMPL; }
    HRESULT IndexOf(const char16_t*, int32_t*) override { return E_NOTIMPL; }
    HRESULT Add(const char16_t*, int32_t*) override { return E_NOTIMPL; }
};

template <class T, class... A>
ole::ComPtr<T> Make(A&&... args) {
    return ole::ComPtr<T>::Attach(new T(std::forward<A>(args)...));
}

std::u16string Text(BSTR text);

} // namespace adapters_test
