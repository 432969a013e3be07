/*
 * Gathers the method classes of the five included headers into one constant table and hands that
 * table to the registration call under a single stub name. The initializer reads the table through
 * the same accessor that other code can use, so both see the same entries in the same order. No
 * method body runs here.
 */
#include "_CustomWebMethods.h"

#include "_CustomWebMethodsManufacturedItem.h"
#include "_CustomWebMethodsQueries.h"
#include "_CustomWebMethodsSearches.h"
#include "_CustomWebMethodsSupplierInformation.h"
#include "_CustomWebMethodsUpserts.h"

namespace ombrel {

namespace {

// A class joins this stub through its entry here, so a new method needs its header included above
// and a line in this table. Being constexpr, the array is complete before any start-up code runs.
constexpr TAPIWebMethod cCustomWebMethods[] = {WebMethodEntry<UpsertCAT_SItemCategory>(),
                                               WebMethodEntry<UpsertCAT_SItem>(),
                                               WebMethodEntry<UpsertCAT_SItemHistory>(),
                                               WebMethodEntry<UpsertCAT_SItemPricing>(),
                                               WebMethodEntry<UpsertCAT_SOrganization>(),
                                               WebMethodEntry<UpsertCAT_SupplierOption>(),
                                               WebMethodEntry<KeywordSearchCAT_MItems>(),
                                               WebMethodEntry<UpsertCAT_ManufacturedItem>(),
                                               WebMethodEntry<GETCAT_PricingDetails>(),
                                               WebMethodEntry<GetCAT_MItemDetails>(),
                                               WebMethodEntry<GetCAT_SItemDetails>(),
                                               WebMethodEntry<GETCat_FullItem>(),
                                               WebMethodEntry<GetCAT_Statistics>(),
                                               WebMethodEntry<UpsertCAT_SupplierInformation>(),
                                               WebMethodEntry<SearchByKeyWord>(),
                                               WebMethodEntry<SearchBySupplierPartNumber>(),
                                               WebMethodEntry<SearchByManufacturerPartNumber>(),
                                               WebMethodEntry<ValidateDBConnection>(),
                                               WebMethodEntry<ClearCAT_SupplierOptions>()};

} // namespace

// The span points into static storage, so it stays valid for the whole program, and its length
// follows the array when entries are added.
std::span<const TAPIWebMethod> CustomWebMethods() { return cCustomWebMethods; }

void Initialize_CustomWebMethods() { RegisterWebMethodStub("_CustomWebMethods", CustomWebMethods()); }

} // namespace ombrel
