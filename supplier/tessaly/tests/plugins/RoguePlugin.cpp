// Supplier_Rogue.so: a test plug-in that misbehaves as its options text asks ("mode=<name>"):
// raise (every search raises), nil (searches answer no result set), negative (an item reporting
// negative counts), overcount (a result set reporting more items than it holds), nul (texts with
// NUL characters inside), notitem (a result set holding a non-item entry), badtype (a member
// answering another kind of value than it should), badcount (a count answered as text), long
// (300 items, every third with a description of 20,000 characters, each with a lone surrogate in
// its part number and no manufacturer; the stock is the item's place).
#include <memory>
#include <mutex>
#include <stdexcept>

#include <qzw/PluginExports.h>
#include <qzw/SearchHandler.h>
#include <qzw/Supplier.h>
#include <supplier/DispIds.h>

namespace {

using qzw::TDispatchRef;

class TRogueItem final : public qzw::TSupplierSourceRelationship {
public:
    explicit TRogueItem(std::u16string mode, int32_t place = 0) : FMode(std::move(mode)) {
        FManufacturerPartNumber = u"ROGUE-1";
        FSupplierPartNumber = u"R1";
        FDescription = FMode == u"nul" ? std::u16string(u"before\0after", 12) : u"rogue item";
        FPricing = {{u"1.00", 1}, {u"0.50", 10}};
        FParameters = {FMode == u"nul" ? std::u16string(u"Key=va\0lue", 10) : u"Key=value"};
        FQuantityOnHand = 7;
        if (FMode == u"long") {
            FManufacturerPartNumber = u"ROGUE-\xD800";
            if (place % 3 == 0)
                FDescription = std::u16string(20000, u'x');
            FQuantityOnHand = place;
        }
    }
    std::u16string GetState_SupplierName() override { return u"Rogue"; }
    int32_t GetState_UnitPriceCount() override {
        return FMode == u"negative" ? -3 : TSupplierSourceRelationship::GetState_UnitPriceCount();
    }
    int32_t GetState_ParametersCount() override {
        return FMode == u"negative" ? -1 : TSupplierSourceRelationship::GetState_ParametersCount();
    }
    int32_t GetState_AvailabilityCount() override { return FMode == u"negative" ? -2 : 0; }

protected:
    bool InvokeMember(DISPID id, const supplier::TInvokeArgs& a, supplier::TInvokeResult& r) override {
        if (FMode == u"badtype" && id == supplier::DISPID_Item_GetState_Description) {
            r.Integer(42); // a number where a text belongs
            return true;
        }
        if (FMode == u"badcount" && id == supplier::DISPID_Item_GetState_ParametersCount) {
            r.Text(u"many");
            return true;
        }
        return TSupplierSourceRelationship::InvokeMember(id, a, r);
    }

private:
    std::u16string FMode;
};

class TOvercountResults final : public qzw::TSupplierSearchResults {
public:
    int32_t GetCount() override { return TSupplierSearchResults::GetCount() + 2; }
};

class TRogueHandler final : public qzw::TSupplierSearchHandler {
public:
    explicit TRogueHandler(std::u16string mode) : TSupplierSearchHandler(false, u"Rogue"), FMode(std::move(mode)) {}

    void SearchByKeyword(const std::u16string&, int32_t, int32_t, uint8_t, TDispatchRef, TDispatchRef, winmsg::HWND,
                         TDispatchRef& results) override {
        results = Results();
    }
    void SearchBySupplierPartNumber(const std::u16string&, uint8_t, TDispatchRef& item, winmsg::HWND) override {
        Check();
        if (FMode != u"nil")
            item = qzw::MakeObject<TRogueItem>(FMode)->AsDispatch();
    }
    void SearchByManufacturerPartNumber(const std::u16string&, winmsg::HWND, TDispatchRef& results) override {
        results = Results();
    }
    void GetCategoryParameters(TDispatchRef, winmsg::HWND, TDispatchRef&) override {}

private:
    void Check() {
        if (FMode == u"raise")
            throw std::runtime_error("rogue failure");
    }
    TDispatchRef Results() {
        Check();
        if (FMode == u"nil")
            return nullptr;
        ole::ComPtr<qzw::TSupplierSearchResults> list =
            FMode == u"overcount" ? ole::ComPtr<qzw::TSupplierSearchResults>(qzw::MakeObject<TOvercountResults>().Get())
                                  : qzw::MakeObject<qzw::TSupplierSearchResults>();
        if (FMode == u"notitem")
            list->Add(
                ole::ComPtr<IUnknown>(qzw::MakeObject<qzw::TSupplierSearchStatistics>(u"Rogue")->AsDispatch().Get()));
        for (int32_t place = 0, count = FMode == u"long" ? 300 : 1; place < count; ++place)
            list->Add(ole::ComPtr<IUnknown>(qzw::MakeObject<TRogueItem>(FMode, place)->AsDispatch().Get()));
        return list->AsDispatch();
    }

    std::u16string FMode;
};

class TRogueSupplier final : public qzw::TSupplier {
public:
    TRogueSupplier() : TSupplier(0) { FSourceName = u"Rogue"; }

protected:
    std::unique_ptr<qzw::TSupplierSearchHandler> CreateSearchHandler() override {
        std::lock_guard guard(FLock);
        return std::make_unique<TRogueHandler>(FMode);
    }
    void ApplyOptions(const std::u16string& options) override {
        std::lock_guard guard(FLock);
        FMode = options.rfind(u"mode=", 0) == 0 ? options.substr(5) : std::u16string();
    }

private:
    std::mutex FLock;
    std::u16string FMode;
};

} // namespace

QZW_PLUGIN_EXPORT HRESULT SupplierBrandCount(int32_t* Count) {
    return qzw::CatchAll([&] { *Count = 1; });
}

QZW_PLUGIN_EXPORT HRESULT SupplierSource(int32_t, BSTR* Name) {
    return qzw::CatchAll([&] { *Name = ole::AllocBstr(u"Rogue"); });
}

QZW_PLUGIN_EXPORT HRESULT SupplierFactory(int32_t, qzw::TSupplierCarrier* Supplier) {
    return qzw::CatchAll([&] { Supplier->Dispatch = qzw::MakeObject<TRogueSupplier>()->AsDispatch().Detach(); });
}
