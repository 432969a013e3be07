/*
 * Implements a supplier whose searches run over a list of items taken from an options text.
 * ApplyOptions parses the text into a constant configuration and swaps it in under a lock;
 * CreateSearchHandler takes the current one under the same lock, so a handler keeps its
 * configuration even when new options arrive. Each search method starts in Begin, which logs,
 * waits and may abort or throw. The item searches then scan the items in their listed order, wrap
 * a hit in a new object and post it to the caller's window; the list searches also collect it in
 * their results.
 */
#include "StubBrand.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include <ole/bstr.h>
#include <qzw/SearchHandler.h>
#include <qzw/Supplier.h>

#include "StubOptions.h"

namespace stub {

namespace {

using qzw::TDispatchRef;

// Appends "<process id> <brand> <search> <text>" to the file OMBREL_STUB_SEARCH_LOG names, when
// it names one: one write per line, so that the lines of several processes do not mix.
void LogSearch(std::u16string_view brand, const char* search, std::u16string_view text) {
    // Read once, at the first search; changing the variable later has no effect in this process.
    static const char* const path = std::getenv("OMBREL_STUB_SEARCH_LOG");
    if (path == nullptr || *path == '\0')
        return;
    const std::string line =
        std::to_string(::getpid()) + " " + ole::Utf16ToUtf8(brand) + " " + search + " " + ole::Utf16ToUtf8(text) + "\n";
    // O_APPEND moves to the end of the file with each write, so processes do not overwrite one
    // another. The file is opened anew for each search, so one deleted between searches is created
    // again.
    const int file = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0)
        return;
    if (::write(file, line.data(), line.size()) < 0) {
        // A test that reads the file finds the line missing.
    }
    ::close(file);
}

// Filled from the configured item when constructed, with no reference kept to it. The currency is
// fixed because the options carry none.
class TStubItemObject final : public qzw::TSupplierSourceRelationship {
public:
    TStubItemObject(const TStubItem& item, std::u16string brand) : FBrand(std::move(brand)) {
        FSupplierPartNumber = item.SupplierPartNumber;
        FManufacturerName = item.Manufacturer;
        FManufacturerPartNumber = item.ManufacturerPartNumber;
        FDescription = item.Description;
        FQuantityOnHand = item.Stock;
        FPricing = item.Prices;
        FParameters = item.Parameters;
        FCurrency = u"USD";
    }
    std::u16string GetState_SupplierName() override { return FBrand; }

private:
    std::u16string FBrand;
};

class TStubSearchHandler final : public qzw::TSupplierSearchHandler {
public:
    TStubSearchHandler(std::shared_ptr<const TStubConfig> config, std::u16string brand)
        : TSupplierSearchHandler(false, std::move(brand)), FConfig(std::move(config)) {}

    void SearchByKeyword(const std::u16string& keywords, int32_t recordCount, int32_t startRecord, uint8_t,
                         TDispatchRef, TDispatchRef, winmsg::HWND handle, TDispatchRef& results) override {
        Begin("keyword", keywords);
        // startRecord counts matches from 1, and lower values mean 1. With startRecord 3,
        // recordCount 2 and five matches, skip is 2: matches 1 and 2 are passed over, 3 and 4 are
        // added, and the loop then stops.
        int32_t skip = std::max(startRecord, 1) - 1;
        // A count of zero or less still allows one result.
        const int32_t most = std::max(recordCount, 1);
        auto list = qzw::MakeObject<qzw::TSupplierSearchResults>();
        for (const TStubItem& item : FConfig->Items) {
            if (list->GetCount() >= most)
                break;
            // Empty keywords match each item, since ContainsIgnoringCase finds an empty part in
            // any text.
            if (!ContainsIgnoringCase(item.Description, keywords) &&
                !ContainsIgnoringCase(item.ManufacturerPartNumber, keywords))
                continue;
            // Comes after the match test, so that items that do not match use up none of the skip
            // count.
            if (skip > 0) {
                --skip;
                continue;
            }
            Add(*list.Get(), item, handle);
        }
        results = list->AsDispatch();
    }

    // Compares exactly, case included, and stops at the first match, so a later item with the same
    // number is not reached. Without a match, item is left untouched and the window is told that
    // nothing was found.
    void SearchBySupplierPartNumber(const std::u16string& supplierPartNumber, uint8_t, TDispatchRef& item,
                                    winmsg::HWND handle) override {
        Begin("spn", supplierPartNumber);
        for (const TStubItem& candidate : FConfig->Items)
            if (candidate.SupplierPartNumber == supplierPartNumber) {
                item = NewItem(candidate);
                PostResult(item.Get(), handle);
                return;
            }
        PostNothingSearched(handle);
    }

    // Matches by prefix, ignoring ASCII case, with no limit on the results; an empty number
    // matches each item.
    void SearchByManufacturerPartNumber(const std::u16string& manufacturerPartNumber, winmsg::HWND handle,
                                        TDispatchRef& results) override {
        Begin("mpn", manufacturerPartNumber);
        auto list = qzw::MakeObject<qzw::TSupplierSearchResults>();
        for (const TStubItem& item : FConfig->Items)
            if (StartsWithIgnoringCase(item.ManufacturerPartNumber, manufacturerPartNumber))
                Add(*list.Get(), item, handle);
        results = list->AsDispatch();
    }

    void GetCategoryParameters(TDispatchRef, winmsg::HWND, TDispatchRef&) override { Begin("parameters", u""); }

private:
    // Every search is logged (LogSearch), waits the configured delay and fails when asked to; a
    // brand told to crash ends the whole process after the delay, as a plug-in that faults would.
    void Begin(const char* search, std::u16string_view text) {
        // Logged before the delay and the failures, so that searches that crash or throw are
        // counted too.
        LogSearch(FSupplierName, search, text);
        if (FConfig->DelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(FConfig->DelayMs));
        // Tested before Fail, so a brand told to do both crashes.
        if (FConfig->Crash)
            std::abort();
        if (FConfig->Fail)
            throw std::runtime_error("The stub supplier was told to fail");
    }
    TDispatchRef NewItem(const TStubItem& item) {
        return qzw::MakeObject<TStubItemObject>(item, FSupplierName)->AsDispatch();
    }
    // The same object goes into the list and to the window.
    void Add(qzw::TSupplierSearchResults& list, const TStubItem& item, winmsg::HWND handle) {
        TDispatchRef object = NewItem(item);
        list.Add(ole::ComPtr<IUnknown>(object.Get()));
        PostResult(object.Get(), handle);
    }

    std::shared_ptr<const TStubConfig> FConfig;
};

class TStubSupplier final : public qzw::TSupplier {
public:
    explicit TStubSupplier(std::u16string brandName) : TSupplier(0) { FSourceName = std::move(brandName); }

protected:
    std::unique_ptr<qzw::TSupplierSearchHandler> CreateSearchHandler() override {
        std::lock_guard guard(FConfigLock);
        return std::make_unique<TStubSearchHandler>(FConfig, FSourceName);
    }
    void ApplyOptions(const std::u16string& options) override {
        // Parsed before the lock is taken, so handlers can be created meanwhile, and an exception
        // in parsing leaves the old configuration in place.
        auto config = std::make_shared<const TStubConfig>(ParseStubOptions(options));
        std::lock_guard guard(FConfigLock);
        // Must precede the move below, which leaves config null.
        FEnabled = !config->Disabled;
        FConfig = std::move(config);
    }

private:
    std::mutex FConfigLock;
    // Starts as a default configuration, not null, because a handler reads through the pointer
    // without a check even when no options were ever applied.
    std::shared_ptr<const TStubConfig> FConfig = std::make_shared<const TStubConfig>();
};

} // namespace

ole::ComPtr<IDispatch> NewStubSupplier(std::u16string brandName) {
    return qzw::MakeObject<TStubSupplier>(std::move(brandName))->AsDispatch();
}

} // namespace stub
