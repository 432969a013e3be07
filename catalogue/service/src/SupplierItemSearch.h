#pragma once
// Searches of manufactured items' SKUs at one supplier, each in a live supplier call
// (SupplierLiveCalls.h): marked in the supplier call markers while inside the plug-in, and
// answered without the supplier once it has not answered within its time-out. The live prices of
// the pricing queries and the refresh of one new item use it.
//
// Ownership: the search works on copies and on results it shares with its caller, so a search the
// caller stopped waiting for touches nothing of the caller's. Threads: any thread.
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <ombrel/catalogue/SupplierSourceClass.h>

namespace ombrel {

// What a supplier found: per SKU, in the order of the SKUs, the results whose manufacturer part
// number is the SKU itself (suppliers answer with every part that begins with it).
using TLiveResults = std::vector<std::vector<TOwned<TSupplierSourceClass>>>;

// One supplier to search: its catalogue GUID, brand name, plug-in file and options text.
struct TSupplierToSearch {
    std::string GUID;
    std::string Name;
    std::string Path;
    std::string Options;
};

// Searches every SKU at the supplier: its results once it answered (the caller's alone then),
// null when it timed out or was skipped (logged by the live call). A failure of the search is
// raised again.
std::shared_ptr<TLiveResults> SearchSupplierItems(const TSupplierToSearch& Supplier,
                                                  const std::vector<std::string>& SKUs);

// Searches the SKU at every supplier at once, each in its own live call, and answers the results
// of those that answered, in the order of the suppliers. Failure is the first supplier's failure
// (null when none failed); the others' results are answered all the same.
std::vector<TOwned<TSupplierSourceClass>> SearchSuppliersAtOnce(const std::vector<TSupplierToSearch>& Suppliers,
                                                                const std::string& SKU, std::exception_ptr& Failure);

} // namespace ombrel
