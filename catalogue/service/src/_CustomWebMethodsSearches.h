#pragma once
// The live supplier searches: a search at one supplier through the supplier system while the
// caller waits, answering the raw result rows and touching no catalogue table. The supplier must
// be a brand the update manager registered; its own plug-in file is opened for the one call and
// handed the supplier's stored options. The search runs under the live searches' time-out
// (SupplierLiveCalls.h): a supplier that does not answer in time answers no rows. No session is
// needed. A JSON reply names a failure beside its rows: "Invalid supplier name <name>" for a
// supplier that is not registered (letter case counts) or has no plug-in file of its own,
// "Server error." for any other (the log holds the cause); a SOAP reply keeps its rows alone.
//
// Ownership: the endpoint makes Result (a list that owns its rows), the method owns it while it
// runs, and the endpoint frees it after the reply;
// the manager and the result list of the supplier system live only within the search and are
// finalized on every path, by the search's own thread. Threads: one method object per call, on the
// request thread; calls may run at the same time as each other and as the price refresh.

#include <cstdint>
#include <functional>
#include <string>

#include <ombrel/catalogue/SupplierSourceClass.h>
#include <ombrel/catalogue/SupplierSystemOwners.h>
#include "_API_WebMethodEndpoints.h"
#include <ombrel/api/_jrv_API_AbstractWebMethods.h>

namespace ombrel {

// The common run of the three searches; the spelling of the class name is the system's own.
class CustomSupplierWebWethod : public JRV_Method {
public:
    OMBREL_WEB_CLASS(CustomSupplierWebWethod, JRV_Method);
    const char* ClassName() const override { return "CustomSupplierWebWethod"; }
    // Appends to Result what the supplier finds; nothing when the supplier is not an active
    // catalogue supplier or is unknown to its plug-in. Raises, with ErrorText set, when the
    // supplier is not registered or has no plug-in file of its own, or the search fails.
    void DoExecuteWebMethod() override;

    // The supplier's brand name.
    std::string Supplier;
    TOwned<_TSupplierSourceClassList> Result;
    // The text the caller is told when the search raised; empty otherwise.
    std::string ErrorText;

    // The fields of every search, after the search's own inputs.
    OMBREL_WEB_FIELDS(OMBREL_IN(Supplier, "The supplier's brand name, as registered (letter case counts)."),
                      OMBREL_OUT(Result, "The rows the supplier found; none when it did not answer in time."),
                      OMBREL_ERROR(ErrorText, "Over JSON, why the search failed, beside the rows."));

protected:
    // Opens the search at a manager; it holds copies of the inputs, since it may outlive the call.
    using TStartSearch = std::function<TSupplierResultListOwner(ISupplierSystem& System, TSupplierHandle Manager)>;
    virtual TStartSearch StartSearch() const = 0;

private:
    // Searches the supplier through its plug-in file Path.
    void Search(const std::string& Path);
};

class SearchByKeyWord : public CustomSupplierWebWethod {
public:
    OMBREL_WEB_METHOD(SearchByKeyWord, CustomSupplierWebWethod);

    std::string Keywords;
    std::int32_t RecordCount = 0;
    std::int32_t StartRecord = 0;
    OMBREL_WEB_FIELDS(OMBREL_IN(Keywords, "The words to search the supplier's parts for."),
                      OMBREL_IN(RecordCount, "How many rows the supplier is asked for."),
                      OMBREL_IN(StartRecord, "The first row wanted, counted by the supplier."));

protected:
    TStartSearch StartSearch() const override;
};

class SearchBySupplierPartNumber : public CustomSupplierWebWethod {
public:
    OMBREL_WEB_METHOD(SearchBySupplierPartNumber, CustomSupplierWebWethod);

    std::string SupplierPartNumber;
    OMBREL_WEB_FIELDS(OMBREL_IN(SupplierPartNumber, "The supplier's own part number."));

protected:
    TStartSearch StartSearch() const override;
};

class SearchByManufacturerPartNumber : public CustomSupplierWebWethod {
public:
    OMBREL_WEB_METHOD(SearchByManufacturerPartNumber, CustomSupplierWebWethod);

    std::string ManufacturerPartNumber;
    OMBREL_WEB_FIELDS(OMBREL_IN(ManufacturerPartNumber, "The maker's part number, as the supplier lists it."));

protected:
    TStartSearch StartSearch() const override;
};

} // namespace ombrel
