// The three searches of the supplier manager: one worker per supplier at lowest priority, a work
// item per enabled supplier, and the conversion of every result item into a flat record. A
// supplier whose search fails is logged and left out.
#include <algorithm>
#include <exception>
#include <utility>

#include <supplier/OleErrors.h>
#include <tessaly/FailureLog.h>

#include "ConcurrentTaskProcessor.h"
#include "DispatchDllSupport.h"
#include "SupplierManager.h"
#include "SupplierResults.h"

namespace tessaly {

using namespace supplier;

namespace {

constexpr uint32_t SearchTimeout = 300000; // milliseconds

// The parameters of one search.
struct RSupplierManagerParams {
    std::u16string SupplierPartNumber;
    TSkipOptionSet SkipOptions = 0;
    std::u16string ManufacturerPartNumber;
    std::u16string Keywords;
    int32_t RecordCount = 0;
    int32_t StartRecord = 0;
    TSupplierSearchFilters SearchFilters = 0;
    TWindowHandle Handle = 0;
};

// --- conversion of result items ---

// A text member of the item, kept as a record string (nil for empty): the supplier's own BSTR
// is taken over.
template <class F>
BSTR ReadText(F&& get) {
    BSTR text = nullptr;
    HRESULT hr = get(&text);
    ole::Bstr owned = ole::Bstr::Attach(text);
    OleCheck(hr);
    return owned.Length() == 0 ? nullptr : owned.Detach();
}

template <class F>
int32_t ReadInteger(F&& get) {
    int32_t value = 0;
    OleCheck(get(&value));
    return value;
}

void ReleaseBridge(const IID& iid, IUnknown* typed) {
    ole::ComPtr<IDispatch> dispatch;
    if (typed == nullptr || FAILED(typed->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.Put()))))
        throw EOleSysError(E_NOINTERFACE);
    SdkRemoveHardInterfaceAdapter(iid, dispatch.Get());
}

// What one record holds while it is read: the supplier's texts and the counts, and its arrays in
// room kept from record to record, so reading a record takes no heap memory of its own beyond the
// supplier's texts; the record is then copied into the target list (TSearchResultList::Add) and
// the texts are freed. Belongs to one worker.
class TRecordReader {
public:
    TRecordReader() = default;
    TRecordReader(const TRecordReader&) = delete;
    TRecordReader& operator=(const TRecordReader&) = delete;
    ~TRecordReader() { Discard(); }

    // Reads the item and appends its record to the target.
    void Read(ISupplierSourceRelationship& item, TSearchResultList& target);

private:
    // A counted array's texts, each read before the array is made, so a count the supplier cannot
    // back ends in an error rather than in a huge allocation.
    template <class F>
    void ReadTexts(std::vector<BSTR>& texts, int32_t count, F&& get) {
        for (int32_t i = 0; i < count; ++i)
            texts.push_back(ReadText([&](BSTR* t) { return get(i, t); }));
    }
    template <class F>
    void ReadIntegers(std::vector<int32_t>& values, int32_t count, F&& get) {
        for (int32_t i = 0; i < count; ++i)
            values.push_back(ReadInteger([&](int32_t* v) { return get(i, v); }));
    }
    void ReadParameters(ISupplierSourceRelationship& item, int32_t count);
    // Frees every text read so far and empties the room.
    void Discard();

    TSupplierSourceRecord FFields{};
    std::vector<BSTR> FPricing, FSupportingDocuments, FAvailability;
    std::vector<int32_t> FBreakQuantity, FAvailabilityQuantity;
    std::vector<TItemParameter> FParameters;
};

void TRecordReader::ReadParameters(ISupplierSourceRelationship& item, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        ole::ComPtr<IItemParameter> parameter;
        OleCheck(item.GetParameterAt(i, parameter.Put()));
        if (!parameter)
            throw EOleSysError(E_POINTER);
        TItemParameter& entry = FParameters.emplace_back();
        entry.ParamUnit = ReadText([&](BSTR* t) { return parameter->GetUnit(t); });
        entry.Value = ReadText([&](BSTR* t) { return parameter->GetValue(t); });
        entry.Name = ReadText([&](BSTR* t) { return parameter->GetName(t); });
        ReleaseBridge(IID_IItemParameter, parameter.Get());
    }
}

void TRecordReader::Discard() {
    for (BSTR text : {FFields.SupplierName, FFields.SupplierSource, FFields.SupplierPartNumber,
                      FFields.ManufacturerName, FFields.ManufacturerPartNumber, FFields.RoHS, FFields.Description,
                      FFields.Category, FFields.ProductPhotoURL, FFields.Currency})
        SysFreeString(text);
    for (auto* texts : {&FPricing, &FSupportingDocuments, &FAvailability}) {
        for (BSTR text : *texts)
            SysFreeString(text);
        texts->clear();
    }
    for (const TItemParameter& parameter : FParameters) {
        SysFreeString(parameter.Name);
        SysFreeString(parameter.Value);
        SysFreeString(parameter.ParamUnit);
    }
    FFields = TSupplierSourceRecord{};
    FParameters.clear();
    FBreakQuantity.clear();
    FAvailabilityQuantity.clear();
}

// Reads the item in the order FillSourceRecord always has and appends its record to the target;
// the texts read are freed either way.
void TRecordReader::Read(ISupplierSourceRelationship& item, TSearchResultList& target) {
    using I = ISupplierSourceRelationship;
    auto text = [&](HRESULT (I::*get)(BSTR*)) { return ReadText([&](BSTR* t) { return (item.*get)(t); }); };
    auto integer = [&](HRESULT (I::*get)(int32_t*)) { return ReadInteger([&](int32_t* v) { return (item.*get)(v); }); };
    TSupplierSourceRecord& r = FFields;
    try {
        r.SupplierName = text(&I::GetSupplierName);
        r.SupplierSource = text(&I::GetSupplierSource);
        r.SupplierPartNumber = text(&I::GetSupplierPartNumber);
        r.ManufacturerName = text(&I::GetManufacturerName);
        r.ManufacturerPartNumber = text(&I::GetManufacturerPartNumber);
        r.RoHS = text(&I::GetRoHS);
        r.Description = text(&I::GetDescription);
        r.Category = text(&I::GetCategory);

        r.UnitPriceCount = integer(&I::GetUnitPriceCount);
        if (r.UnitPriceCount > 0) {
            ReadTexts(FPricing, r.UnitPriceCount, [&](int32_t i, BSTR* t) { return item.GetUnitPrice(i, t); });
            ReadIntegers(FBreakQuantity, r.UnitPriceCount,
                         [&](int32_t i, int32_t* v) { return item.GetBreakQuantity(i, v); });
        }
        r.QuantityInStock = integer(&I::GetQuantityInStock);
        r.ParametersCount = integer(&I::GetParametersCount);
        if (r.ParametersCount > 0)
            ReadParameters(item, r.ParametersCount);
        r.SupportingDocumentsCount = integer(&I::GetSupportingDocumentsIdsCount);
        if (r.SupportingDocumentsCount > 0)
            ReadTexts(FSupportingDocuments, r.SupportingDocumentsCount,
                      [&](int32_t i, BSTR* t) { return item.GetSupportingDocumentIdAt(i, t); });
        r.ProductPhotoURL = text(&I::GetProductPhotoURL);
        r.Currency = text(&I::GetCurrency);
        r.AvailabilityCount = integer(&I::GetAvailabilityCount);
        if (r.AvailabilityCount > 0) {
            ReadTexts(FAvailability, r.AvailabilityCount,
                      [&](int32_t i, BSTR* t) { return item.GetAvailabilityLeadTime(i, t); });
            ReadIntegers(FAvailabilityQuantity, r.AvailabilityCount,
                         [&](int32_t i, int32_t* v) { return item.GetAvailabilityQuantity(i, v); });
        }
        target.Add(r, TSourceRecordArrays{FPricing, FBreakQuantity, FParameters, FSupportingDocuments, FAvailability,
                                          FAvailabilityQuantity});
    } catch (...) {
        Discard();
        throw;
    }
    Discard();
}

void AddSearchResults(TSearchResultList& target, ISupplierSearchResults* results, bool fromSupplier) {
    if (results == nullptr)
        return;
    int32_t count = 0;
    OleCheck(results->GetCount(&count));
    TRecordReader reader;
    for (int32_t i = 0; i < count; ++i) {
        ole::ComPtr<ISupplierSourceRelationship> item;
        OleCheck(results->GetSourceRelationship(i, item.Put()));
        if (!item)
            continue; // an entry that is no result item contributes nothing
        reader.Read(*item.Get(), target);
        // The item's bridge goes with the dispatch object the item answers for.
        ReleaseBridge(IID_ISupplierSourceRelationship, item.Get());
    }
    if (fromSupplier)
        ReleaseBridge(IID_ISupplierSearchResults, results);
}

// The work item of one supplier; written by the one worker that takes it.
struct TStubObject {
    explicit TStubObject(TSupplierRef supplier) : Supplier(std::move(supplier)) {}
    ~TStubObject() { Release(); }
    // Empties the supplier's result set, then lets it go.
    void Release() {
        if (FResult)
            FResult->Clear();
        FResult.Reset();
    }
    ole::ComPtr<ISupplierSearchResults> FResult;
    bool FFromSupplier = true; // the result set came from the supplier (it has an SDK bridge)
    TSupplierRef Supplier;
    // The records of FResult, converted by the worker; a failure while reading them is kept for the
    // caller, as it fails the whole search.
    TSearchResultList FRecords;
    std::exception_ptr FConversionError;
};

class TSupplierManagerProcessor : public TConcurrentTaskProcessor {
public:
    TSupplierManagerProcessor(std::vector<std::unique_ptr<TStubObject>> stubs, TWorkerThreadClass workerClass,
                              int32_t workerCount, RSupplierManagerParams params)
        : TConcurrentTaskProcessor(Objects(stubs), std::move(workerClass), workerCount), FStubList(std::move(stubs)),
          FParams(std::move(params)) {}

    const RSupplierManagerParams& Params() const { return FParams; }
    const std::vector<std::unique_ptr<TStubObject>>& Stubs() const { return FStubList; }

private:
    static std::vector<void*> Objects(const std::vector<std::unique_ptr<TStubObject>>& stubs) {
        std::vector<void*> objects;
        for (const auto& stub : stubs)
            objects.push_back(stub.get());
        return objects;
    }

    std::vector<std::unique_ptr<TStubObject>> FStubList;
    RSupplierManagerParams FParams;
};

// The supplier's name for a log line; the supplier that just failed may fail to give it too.
std::string NameForLog(const TSupplierRef& supplier) noexcept {
    try {
        return ole::Utf16ToUtf8(SupplierSourceName(supplier));
    } catch (...) {
        return "(name unknown)";
    }
}

// A worker of one search kind: asks the stub's supplier and keeps what it answers. A supplier
// that fails contributes nothing.
class TSearchWorker : public TWorkerThread {
public:
    using TWorkerThread::TWorkerThread;

protected:
    bool ProcessObject(void* object) override {
        if (object == nullptr)
            return false;
        auto* stub = static_cast<TStubObject*>(object);
        const RSupplierManagerParams& params = static_cast<TSupplierManagerProcessor&>(FTaskProcessor).Params();
        try {
            Search(*stub, params);
        } catch (...) {
            stub->FResult.Reset();
            LogFailure("the search of supplier " + NameForLog(stub->Supplier) +
                       " failed; the search answers without it: " + FailureText(std::current_exception()));
            return false;
        }
        // Each worker converts its own supplier's items, so the suppliers' results are read in parallel.
        if (params.Handle == 0 && stub->FResult) {
            try {
                AddSearchResults(stub->FRecords, stub->FResult.Get(), stub->FFromSupplier);
                stub->Release(); // converted: the supplier's objects go while the worker still runs
            } catch (...) {
                stub->FConversionError = std::current_exception();
            }
        }
        return true;
    }
    virtual void Search(TStubObject& stub, const RSupplierManagerParams& p) = 0;
};

class TSearchByKeywordThread final : public TSearchWorker {
public:
    TSearchByKeywordThread(uint32_t idx, TConcurrentTaskProcessor& processor)
        : TSearchWorker("TSearchByKeywordThread", idx, processor) {
        SetLowestPriority();
    }

private:
    void Search(TStubObject& stub, const RSupplierManagerParams& p) override {
        if (p.Handle != 0) {
            OleCheck(stub.Supplier->BackgroundSearchByKeyword(p.Keywords.c_str(), p.RecordCount, p.StartRecord,
                                                              p.SearchFilters, nullptr, nullptr, p.Handle));
            return;
        }
        OleCheck(stub.Supplier->SearchByKeyword(p.Keywords.c_str(), p.RecordCount, p.StartRecord, p.SearchFilters,
                                                nullptr, nullptr, stub.FResult.Put()));
    }
};

class TSearchBySupplierPartNumberThread final : public TSearchWorker {
public:
    TSearchBySupplierPartNumberThread(uint32_t idx, TConcurrentTaskProcessor& processor)
        : TSearchWorker("TSearchBySupplierPartNumberThread", idx, processor) {
        SetLowestPriority();
    }

private:
    void Search(TStubObject& stub, const RSupplierManagerParams& p) override {
        if (p.Handle != 0) {
            OleCheck(stub.Supplier->BackgroundSearchBySupplierPartNumber(p.SupplierPartNumber.c_str(), p.SkipOptions,
                                                                         p.Handle));
            return;
        }
        ole::ComPtr<ISupplierSourceRelationship> item;
        OleCheck(stub.Supplier->SearchBySupplierPartNumber(p.SupplierPartNumber.c_str(), p.SkipOptions, item.Put()));
        if (!item)
            return;
        auto holder = ole::ComPtr<ISupplierSearchResults>::Attach(new TSupplierSearchResults);
        OleCheck(holder->Add(item.Get(), nullptr));
        stub.FResult = std::move(holder);
        stub.FFromSupplier = false;
    }
};

class TSearchByManufacturerPartNumberThread final : public TSearchWorker {
public:
    TSearchByManufacturerPartNumberThread(uint32_t idx, TConcurrentTaskProcessor& processor)
        : TSearchWorker("TSearchByManufacturerPartNumberThread", idx, processor) {
        SetLowestPriority();
    }

private:
    void Search(TStubObject& stub, const RSupplierManagerParams& p) override {
        if (p.Handle != 0) {
            OleCheck(
                stub.Supplier->BackgroundSearchByManufacturerPartNumber(p.ManufacturerPartNumber.c_str(), p.Handle));
            return;
        }
        OleCheck(stub.Supplier->SearchByManufacturerPartNumber(p.ManufacturerPartNumber.c_str(), stub.FResult.Put()));
    }
};

template <class Worker>
TWorkerThreadClass WorkerClass() {
    return [](uint32_t idx, TConcurrentTaskProcessor& processor) -> std::unique_ptr<TWorkerThread> {
        return std::make_unique<Worker>(idx, processor);
    };
}

// Stubs for the enabled suppliers of the list that pass the filter, in list order.
std::vector<std::unique_ptr<TStubObject>> BuildStubs(const TSupplierList& list, const TNameFilter* filter) {
    std::vector<std::unique_ptr<TStubObject>> stubs;
    for (size_t i = 0; i < list.Count(); ++i) {
        bool enabled = false;
        OleCheck(list[i]->GetEnabled(&enabled));
        if (!enabled)
            continue;
        if (filter != nullptr) {
            const std::u16string name = SupplierSourceName(list[i]);
            if (std::none_of(filter->begin(), filter->end(),
                             [&](const std::u16string& line) { return SameSupplierName(line, name); }))
                continue;
        }
        stubs.push_back(std::make_unique<TStubObject>(list[i]));
    }
    return stubs;
}

// Runs a processor over the stubs; with handle 0 converts what the suppliers delivered.
std::unique_ptr<TSearchResultList> RunSearch(const TSupplierList& list, std::vector<std::unique_ptr<TStubObject>> stubs,
                                             TWorkerThreadClass workerClass, RSupplierManagerParams params) {
    const TWindowHandle handle = params.Handle;
    TSupplierManagerProcessor processor(std::move(stubs), std::move(workerClass), static_cast<int32_t>(list.Count()),
                                        std::move(params));
    processor.Run(SearchTimeout, handle != 0);
    if (handle != 0)
        return nullptr;
    auto target = std::make_unique<TSearchResultList>();
    size_t total = 0;
    for (const auto& stub : processor.Stubs()) {
        if (stub->FConversionError)
            std::rethrow_exception(stub->FConversionError);
        total += stub->FRecords.Count();
    }
    target->Reserve(total);
    for (const auto& stub : processor.Stubs())
        target->Append(std::move(stub->FRecords));
    return target;
}

} // namespace

std::unique_ptr<TSearchResultList> TSupplierManager::BackgroundSearchByKeyword(const std::u16string& keywords,
                                                                               int32_t recordCount, int32_t startRecord,
                                                                               uint8_t searchFilters,
                                                                               TWindowHandle handle,
                                                                               const TNameFilter* supplierFilters) {
    RSupplierManagerParams params;
    params.Keywords = keywords;
    params.RecordCount = recordCount;
    params.StartRecord = startRecord;
    params.SearchFilters = searchFilters;
    params.Handle = handle;
    return RunSearch(FSupplierSourceList, BuildStubs(FSupplierSourceList, supplierFilters),
                     WorkerClass<TSearchByKeywordThread>(), std::move(params));
}

std::unique_ptr<TSearchResultList>
TSupplierManager::BackgroundSearchBySupplierPartNumber(const std::u16string& supplierName,
                                                       const std::u16string& supplierPartNumber, uint8_t skipOptions,
                                                       TWindowHandle handle) {
    RSupplierManagerParams params;
    params.SupplierPartNumber = supplierPartNumber;
    params.SkipOptions = skipOptions;
    params.Handle = handle;
    if (supplierName.empty())
        return RunSearch(FSupplierSourceList, BuildStubs(FSupplierSourceList, nullptr),
                         WorkerClass<TSearchBySupplierPartNumberThread>(), std::move(params));
    TSupplierRef named = GetSupplierSourceByName(supplierName);
    if (!named)
        return nullptr;
    TSupplierList single;
    single.Add(named);
    params.SkipOptions = 0;
    return RunSearch(single, BuildStubs(single, nullptr), WorkerClass<TSearchBySupplierPartNumberThread>(),
                     std::move(params));
}

std::unique_ptr<TSearchResultList>
TSupplierManager::BackgroundSearchByManufacturerPartNumber(const std::u16string& manufacturerPartNumber,
                                                           TWindowHandle handle) {
    RSupplierManagerParams params;
    params.ManufacturerPartNumber = manufacturerPartNumber;
    params.Handle = handle;
    return RunSearch(FSupplierSourceList, BuildStubs(FSupplierSourceList, nullptr),
                     WorkerClass<TSearchByManufacturerPartNumberThread>(), std::move(params));
}

std::unique_ptr<TSearchResultList> TSupplierManager::SearchByKeyword(const std::u16string& keywords,
                                                                     int32_t recordCount, int32_t startRecord,
                                                                     uint8_t searchFilters,
                                                                     const TNameFilter* supplierFilters) {
    return BackgroundSearchByKeyword(keywords, recordCount, startRecord, searchFilters, 0, supplierFilters);
}

std::unique_ptr<TSearchResultList>
TSupplierManager::SearchBySupplierPartNumber(const std::u16string& supplierName,
                                             const std::u16string& supplierPartNumber, uint8_t skipOptions) {
    return BackgroundSearchBySupplierPartNumber(supplierName, supplierPartNumber, skipOptions, 0);
}

std::unique_ptr<TSearchResultList>
TSupplierManager::SearchByManufacturerPartNumber(const std::u16string& manufacturerPartNumber) {
    return BackgroundSearchByManufacturerPartNumber(manufacturerPartNumber, 0);
}

} // namespace tessaly
