/*
 * Searches SKUs at supplier plug-ins through live calls, for one supplier or for several at once.
 * SearchSupplierItems runs SearchAtSupplier inside RunLiveSupplierCall and passes on the shared
 * results only when the call answered. SearchSuppliersAtOnce starts one caller thread per
 * supplier, each writing to its own result and error slot, joins them all, and then merges the
 * slots in supplier order.
 */
#include "SupplierItemSearch.h"

#include <thread>

#include <ombrel/runtime/RequestWork.h>

#include "SupplierLiveCalls.h"
#include "SupplierPartNumberMatch.h"
#include <ombrel/catalogue/SupplierSystemOwners.h>
#include <ombrel/catalogue/_RT_Supplier_Procs.h>

namespace ombrel {

namespace {

// Runs on the live call's own thread and uses only its arguments.
void SearchAtSupplier(const TSupplierToSearch& Supplier, const std::vector<std::string>& SKUs, TLiveResults& Found) {
    ISupplierSystem& System = SupplierSystem();
    TSupplierManagerOwner Manager = TSupplierManagerOwner::Single(System, Supplier.Path, Supplier.Name);
    System.Suppliers_Set_Info(Manager.Handle(), Supplier.Name, Supplier.Options);
    for (const std::string& SKU : SKUs) {
        // Added before the search, so a SKU without matches still has its empty entry and Found[i]
        // belongs to SKUs[i].
        Found.emplace_back();
        TSupplierResultListOwner Results =
            TSupplierResultListOwner::SearchByManufacturePartNumber(System, Manager.Handle(), SKU);
        while (const TSupplierSourceRecord* Record = Results.Next()) {
            TOwned<TSupplierSourceClass> Result = TSupplierSourceClass::CreateFromRecord(*Record);
            // Drops the longer part numbers a supplier also returns: a search for AB12 may bring
            // AB123, which is not the same part.
            if (IsSamePartNumber(Result->ManufacturerPartNumber, SKU))
                Found.back().push_back(std::move(Result));
        }
        Results.Finalize();
    }
    Manager.Finalize();
}

} // namespace

std::shared_ptr<TLiveResults> SearchSupplierItems(const TSupplierToSearch& Supplier,
                                                  const std::vector<std::string>& SKUs) {
    auto Found = std::make_shared<TLiveResults>();
    // The lambda holds copies and a share of Found, because after a time-out the search may still
    // be running when this function has returned.
    const TLiveCallOutcome Outcome = RunLiveSupplierCall(
        Supplier.GUID, Supplier.Name, [Supplier, SKUs, Found] { SearchAtSupplier(Supplier, SKUs, *Found); });
    // After a time-out the search thread may still be writing to Found, so it must not be read or
    // given out here.
    if (Outcome != TLiveCallOutcome::lcAnswered)
        return nullptr;
    return Found;
}

std::vector<TOwned<TSupplierSourceClass>> SearchSuppliersAtOnce(const std::vector<TSupplierToSearch>& Suppliers,
                                                                const std::string& SKU, std::exception_ptr& Failure) {
    const std::vector<std::string> SKUs{SKU};
    // Sized up front and not resized while the threads run: each thread keeps references to its
    // own elements, so the slots need no lock.
    std::vector<std::shared_ptr<TLiveResults>> Found(Suppliers.size());
    std::vector<std::exception_ptr> Errors(Suppliers.size());
    {
        // What the request holds for its database work goes to another while the suppliers answer.
        TOutsideWait Waiting;
        // Each caller thread waits for its supplier's live call; all are joined before the slots
        // they fill are read, also when starting one fails.
        std::vector<std::thread> Callers;
        // Declared after Callers and so destroyed before it; destroying a thread that is still
        // joinable would terminate the process.
        struct TJoinAll {
            std::vector<std::thread>& Threads;
            ~TJoinAll() {
                for (std::thread& Thread : Threads)
                    Thread.join();
            }
        } JoinAll{Callers};
        for (std::size_t I = 0; I < Suppliers.size(); ++I)
            Callers.emplace_back([&Supplier = Suppliers[I], &SKUs, &Answer = Found[I], &Error = Errors[I]] {
                try {
                    Answer = SearchSupplierItems(Supplier, SKUs);
                } catch (...) {
                    // An exception leaving a thread's function would terminate the process, so it
                    // is carried to the caller in the slot.
                    Error = std::current_exception();
                }
            });
    }
    std::vector<TOwned<TSupplierSourceClass>> Records;
    // A null answer is a supplier that was skipped, timed out or failed; the others hold exactly
    // one entry, as one SKU was searched.
    for (const std::shared_ptr<TLiveResults>& Answer : Found)
        if (Answer)
            for (TOwned<TSupplierSourceClass>& Record : Answer->front())
                Records.push_back(std::move(Record));
    // Supplier order decides, not time: with errors {none, E1, E2} Failure becomes E1. A Failure
    // already set on entry is kept.
    for (const std::exception_ptr& Error : Errors)
        if (Error && !Failure)
            Failure = Error;
    return Records;
}

} // namespace ombrel
