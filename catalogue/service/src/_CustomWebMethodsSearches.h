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
// Ownership: the endpoint makes Result (a list that owns its rows) and frees it after the reply;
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
    using JRV_Method::JRV_Method;
    const char* ClassName() const override { return "CustomSupplierWebWethod"; }
    // Appends to Result what the supplier finds; nothing when the supplier is not an active
    // catalogue supplier or is unknown to its plug-in. Raises, with ErrorText set, when the
    // supplier is not registered or has no plug-in file of its own, or the search fails.
    void DoExecuteWebMethod() override;

    // The supplier's brand name.
    std::string Supplier;
    _TSupplierSourceClassList* Result = nullptr;
    // The text the caller is told when the search raised; empty otherwise.
    std::string ErrorText;

protected:
    // Opens the search at a manager; it holds copies of the inputs, since it may outlive the call.
    using TStartSearch = std::function<TSupplierResultListOwner(ISupplierSystem& System, TSupplierHandle Manager)>;
    virtual TStartSearch StartSearch() const = 0;

private:
    // Searches the supplier through its plug-in file Path.
    void Search(const std::string& Path);
};

// The inputs Supplier and the search's own, and the output Result.
template <class TMethod, class TOwnInputs>
struct TSupplierSearchData : TOwnInputs {
    TOwned<_TSupplierSourceClassList> Result = WebMethodEndpoint::NewOwningList<_TSupplierSourceClassList>();
    std::string Supplier;
    std::string ErrorText;
    void Read(TWebMethodInputs& In) {
        TOwnInputs::ReadInputs(In);
        Supplier = In.String("Supplier");
    }
    void Attach(TMethod& Method) {
        static_cast<TOwnInputs&>(Method) = *this;
        Method.Supplier = Supplier;
        Method.Result = Result.get();
    }
    void Collect(TMethod& Method) { ErrorText = Method.ErrorText; }
    void Write(TWebMethodOutputs& Out) {
        Out.Objects("Result", Result.get());
        if (!ErrorText.empty())
            Out.Error(ErrorText);
    }
};

struct TKeywordSearchInputs {
    std::string Keywords;
    std::int32_t RecordCount = 0;
    std::int32_t StartRecord = 0;
    void ReadInputs(TWebMethodInputs& In) {
        Keywords = In.String("Keywords");
        RecordCount = In.Integer("RecordCount");
        StartRecord = In.Integer("StartRecord");
    }
};

class SearchByKeyWord : public CustomSupplierWebWethod, public TKeywordSearchInputs {
public:
    using CustomSupplierWebWethod::CustomSupplierWebWethod;
    using TOwnData = TSupplierSearchData<SearchByKeyWord, TKeywordSearchInputs>;
    const char* ClassName() const override { return "SearchByKeyWord"; }

protected:
    TStartSearch StartSearch() const override;
};

struct TSupplierPartNumberInputs {
    std::string SupplierPartNumber;
    void ReadInputs(TWebMethodInputs& In) { SupplierPartNumber = In.String("SupplierPartNumber"); }
};

class SearchBySupplierPartNumber : public CustomSupplierWebWethod, public TSupplierPartNumberInputs {
public:
    using CustomSupplierWebWethod::CustomSupplierWebWethod;
    using TOwnData = TSupplierSearchData<SearchBySupplierPartNumber, TSupplierPartNumberInputs>;
    const char* ClassName() const override { return "SearchBySupplierPartNumber"; }

protected:
    TStartSearch StartSearch() const override;
};

struct TManufacturerPartNumberInputs {
    std::string ManufacturerPartNumber;
    void ReadInputs(TWebMethodInputs& In) { ManufacturerPartNumber = In.String("ManufacturerPartNumber"); }
};

class SearchByManufacturerPartNumber : public CustomSupplierWebWethod, public TManufacturerPartNumberInputs {
public:
    using CustomSupplierWebWethod::CustomSupplierWebWethod;
    using TOwnData = TSupplierSearchData<SearchByManufacturerPartNumber, TManufacturerPartNumberInputs>;
    const char* ClassName() const override { return "SearchByManufacturerPartNumber"; }

protected:
    TStartSearch StartSearch() const override;
};

} // namespace ombrel
