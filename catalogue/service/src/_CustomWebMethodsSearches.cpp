/*
 * Runs a live search at one supplier's plug-in and hands its rows to the caller.
 * DoExecuteWebMethod checks the brand and finds the plug-in file, then Search reads the supplier's
 * row and options and starts SearchSupplier through RunLiveSupplierCall. The derived classes add
 * only StartSearch, the function that opens their kind of search. Rows collect in a vector shared
 * with the running search and move into Result once that search has ended.
 */
#include "_CustomWebMethodsSearches.h"

#include <ombrel/runtime/FrameworkUtils.h>
#include "SupplierLiveCalls.h"
#include <ombrel/catalogue/_CAT_SupplierListUnit.h>
#include <ombrel/catalogue/_CatalogueDatabase.h>
#include "_CustomWebMethodsRecordAccess.h"
#include <ombrel/catalogue/_RT_Supplier_Procs.h>
#include "_UpdateThread.h"

#include <exception>
#include <memory>
#include <vector>

namespace ombrel {

namespace {

// Only a brand the update manager registered may name a plug-in file: the name comes from any
// anonymous caller.
bool IsRegisteredBrand(const std::string& Supplier) {
    // The supplier load is waited for first, so that the registration check does not run ahead of
    // it. Without a manager no brand counts as registered.
    WaitingForSupplierLoad();
    const TUpdateThreadManager* Manager = UpdateManager();
    return Manager && Manager->IsRegisteredSupplier(Supplier);
}

// The found rows of a search, kept by whichever of the request and the search ends last; rows
// found before a failure stay.
using TFoundRows = std::vector<TOwned<TSupplierSourceClass>>;

void SearchSupplier(const std::string& Path, const std::string& Supplier, const std::string& Options,
                    const std::function<TSupplierResultListOwner(ISupplierSystem&, TSupplierHandle)>& Start,
                    TFoundRows& Rows) {
    ISupplierSystem& System = SupplierSystem();
    TSupplierManagerOwner Manager = TSupplierManagerOwner::Single(System, Path, Supplier);
    // Options that are not accepted end the search with no rows and no error.
    if (!System.Suppliers_Set_Info(Manager.Handle(), Supplier, Options))
        return;
    TSupplierResultListOwner Found = Start(System, Manager.Handle());
    // Rows are added one at a time, so a failure at the fourth leaves the first three in Rows.
    while (const TSupplierSourceRecord* Row = Found.Next())
        Rows.push_back(TSupplierSourceClass::CreateFromRecord(*Row));
    // The result list was opened at the manager, so it is finalized before it.
    Found.Finalize();
    Manager.Finalize();
}

} // namespace

void CustomSupplierWebWethod::DoExecuteWebMethod() {
    std::string Path;
    // Two try blocks keep two kinds of text apart: a failure over the name or its plug-in file is
    // told to the caller in its own words, a failure of the search only as cServerError.
    try {
        if (!IsRegisteredBrand(Supplier))
            RaiseInvalidSupplierName(Supplier);
        Path = GetSupplierLibraryPath(Supplier);
    } catch (const std::exception& E) {
        ErrorText = E.what();
        throw;
    }
    try {
        Search(Path);
    } catch (...) {
        ErrorText = cServerError;
        throw;
    }
}

void CustomSupplierWebWethod::Search(const std::string& Path) {
    TOwned<_CAT_SupplierList> Suppliers =
        GetRecords<_CAT_SupplierList, CAT_Supplier>(*Request, "HRID = " + QuotedStr(Supplier));
    // A failed read, an unknown supplier and an inactive one all look the same to the caller: no
    // rows and no error.
    if (!Suppliers || Suppliers->Count() == 0 || !Suppliers->GetItems(0)->IsActive)
        return;
    const std::string SupplierGUID = Suppliers->GetItems(0)->GUID;
    std::int32_t Interval = 0;
    std::string Options;
    if (!GetSupplierInfo(*Request, SupplierGUID, Interval, Options))
        return;
    auto Rows = std::make_shared<TFoundRows>();
    std::exception_ptr Error;
    TLiveCallOutcome Outcome = TLiveCallOutcome::lcSkipped;
    try {
        // The closure holds copies and a share of Rows but not this, because after a time-out the
        // search can go on when the method object is gone.
        Outcome = RunLiveSupplierCall(SupplierGUID, Supplier,
                                      [Path, Supplier = Supplier, Options, Start = StartSearch(), Rows] {
                                          SearchSupplier(Path, Supplier, Options, Start, *Rows);
                                      });
    } catch (...) {
        Error = std::current_exception();
    }
    // A search that timed out may still be adding rows: only an ended one's rows are read.
    if (Error || Outcome == TLiveCallOutcome::lcAnswered)
        for (TOwned<TSupplierSourceClass>& Row : *Rows)
            Result->Add(std::move(Row));
    // Raised again only after the rows found before the failure have moved into Result, so the
    // reply can carry both.
    if (Error)
        std::rethrow_exception(Error);
}

CustomSupplierWebWethod::TStartSearch SearchByKeyWord::StartSearch() const {
    // Each capture copies a field under its own name; using the member directly would capture this
    // and tie the search to the method object's lifetime.
    return [Keywords = Keywords, RecordCount = RecordCount, StartRecord = StartRecord](ISupplierSystem& System,
                                                                                       TSupplierHandle Manager) {
        return TSupplierResultListOwner::SearchByKeyword(System, Manager, Keywords, RecordCount, StartRecord, 0);
    };
}

CustomSupplierWebWethod::TStartSearch SearchBySupplierPartNumber::StartSearch() const {
    return [SupplierPartNumber = SupplierPartNumber](ISupplierSystem& System, TSupplierHandle Manager) {
        return TSupplierResultListOwner::SearchBySupplierPartNumber(System, Manager, SupplierPartNumber, 0);
    };
}

// Search calls this on the request thread while it builds its closure; only the returned function
// runs later, with the search.
CustomSupplierWebWethod::TStartSearch SearchByManufacturerPartNumber::StartSearch() const {
    return [ManufacturerPartNumber = ManufacturerPartNumber](ISupplierSystem& System, TSupplierHandle Manager) {
        return TSupplierResultListOwner::SearchByManufacturePartNumber(System, Manager, ManufacturerPartNumber);
    };
}

} // namespace ombrel
