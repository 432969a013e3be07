// Tessaly's adapters between typed interfaces and dispatch objects, in process, with the real
// platform library (found in "System/" beside the program).
//   TypedMemberThroughAdapter vs InvokePackedByHand: IServerDocument.GetCount through its adapter
//     (the adapter, DispatchCallById, the object's Invoke) against the same Invoke with its
//     parameters packed by hand. Goal: at most 1.5 times.
//   HardInterface/platform vs HardInterface/supplier: GetHardInterfaceByDispatch for a platform
//     interface (Tessaly's factory callback and adapter cache) against the same for ISupplier (the
//     library's own cache), each thread with its own object. Goal: at most 2 times at 8 threads.
#include <benchmark/benchmark.h>

#include <supplier/PlatformInterfaces.h>
#include <supplier/SupplierInterfaces.h>

#include "DispatchToTypedAdapters.h"
#include "DispatchDllSupport.h"
#include "KVNDispAdapters.h"

namespace {

using namespace supplier;

// Answers every member with the integer 7.
class TCountingDispatch final : public ole::ComObject<IDispatch> {
public:
    HRESULT GetTypeInfoCount(uint32_t*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const IID&, char16_t**, uint32_t, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, const IID&, LCID, uint16_t, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   uint32_t*) override {
        if (params == nullptr || params->cArgs != 0 || result == nullptr)
            return DISP_E_BADPARAMCOUNT;
        result->vt = VT_I4;
        result->lVal = 7;
        return S_OK;
    }
};

void Start() {
    static const bool started = [] {
        tessaly::RegisterKVNDispAdapters();
        tessaly::RegisterAdaptersFactory();
        return true;
    }();
    (void)started;
}

void TypedMemberThroughAdapter(benchmark::State& state) {
    Start();
    auto dispatch = ole::ComPtr<IDispatch>::Attach(new TCountingDispatch);
    ole::ComPtr<IServerDocument> document = tessaly::SdkTypedInterface<IServerDocument>(dispatch.Get());
    if (!document) {
        state.SkipWithError("no platform library");
        return;
    }
    for (auto _ : state) {
        int32_t count = 0;
        benchmark::DoNotOptimize(document->GetCount(&count));
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(TypedMemberThroughAdapter);

void InvokePackedByHand(benchmark::State& state) {
    auto dispatch = ole::ComPtr<IDispatch>::Attach(new TCountingDispatch);
    for (auto _ : state) {
        DISPPARAMS params{nullptr, nullptr, 0, 0};
        VARIANT result;
        VariantInit(&result);
        EXCEPINFO excep{};
        benchmark::DoNotOptimize(dispatch->Invoke(81, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params,
                                                  &result, &excep, nullptr));
        int32_t count = result.lVal;
        VariantClear(&result);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(InvokePackedByHand);

void HardInterface(benchmark::State& state, const IID& iid) {
    Start();
    auto dispatch = ole::ComPtr<IDispatch>::Attach(new TCountingDispatch);
    if (!tessaly::SdkGetHardInterface(iid, dispatch.Get())) {
        state.SkipWithError("no typed interface");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(tessaly::SdkGetHardInterface(iid, dispatch.Get()));
    tessaly::SdkRemoveHardInterfaceAdapter(iid, dispatch.Get());
}
BENCHMARK_CAPTURE(HardInterface, platform, IID_IServerDocument)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK_CAPTURE(HardInterface, supplier, IID_ISupplier)->Threads(1)->Threads(8)->UseRealTime();

} // namespace
