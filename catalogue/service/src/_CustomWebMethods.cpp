#include "_CustomWebMethods.h"

#include "_CustomWebMethodsManufacturedItem.h"
#include "_CustomWebMethodsQueries.h"
#include "_CustomWebMethodsSearches.h"
#include "_CustomWebMethodsSupplierInformation.h"
#include "_CustomWebMethodsUpserts.h"

namespace ombrel {

namespace {

constexpr TAPIWebMethod cCustomWebMethods[] = {
    WebMethodEntry<UpsertCAT_SItemCategory>("UpsertCAT_SItemCategory"),
    WebMethodEntry<UpsertCAT_SItem>("UpsertCAT_SItem"),
    WebMethodEntry<UpsertCAT_SItemHistory>("UpsertCAT_SItemHistory"),
    WebMethodEntry<UpsertCAT_SItemPricing>("UpsertCAT_SItemPricing"),
    WebMethodEntry<UpsertCAT_SOrganization>("UpsertCAT_SOrganization"),
    WebMethodEntry<UpsertCAT_SupplierOption>("UpsertCAT_SupplierOption"),
    WebMethodEntry<KeywordSearchCAT_MItems>("KeywordSearchCAT_MItems"),
    WebMethodEntry<UpsertCAT_ManufacturedItem>("UpsertCAT_ManufacturedItem"),
    WebMethodEntry<GETCAT_PricingDetails>("GETCAT_PricingDetails"),
    WebMethodEntry<GetCAT_MItemDetails>("GetCAT_MItemDetails"),
    WebMethodEntry<GetCAT_SItemDetails>("GetCAT_SItemDetails"),
    WebMethodEntry<GETCat_FullItem>("GETCat_FullItem"),
    WebMethodEntry<GetCAT_Statistics>("GetCAT_Statistics"),
    WebMethodEntry<UpsertCAT_SupplierInformation>("UpsertCAT_SupplierInformation"),
    WebMethodEntry<SearchByKeyWord>("SearchByKeyWord"),
    WebMethodEntry<SearchBySupplierPartNumber>("SearchBySupplierPartNumber"),
    WebMethodEntry<SearchByManufacturerPartNumber>("SearchByManufacturerPartNumber"),
    WebMethodEntry<ValidateDBConnection>("ValidateDBConnection"),
    WebMethodEntry<ClearCAT_SupplierOptions>("ClearCAT_SupplierOptions")};

} // namespace

std::span<const TAPIWebMethod> CustomWebMethods() { return cCustomWebMethods; }

void Initialize_CustomWebMethods() { RegisterWebMethodStub("_CustomWebMethods", CustomWebMethods()); }

} // namespace ombrel
