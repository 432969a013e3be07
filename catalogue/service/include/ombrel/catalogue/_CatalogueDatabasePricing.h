#pragma once
// The catalogue's pricing and item-detail queries for a set of manufactured items, and the
// supplier look-ups they use. Stored pricing comes from the latest snapshots of ordinary
// suppliers; live-mode suppliers are searched through the supplier system at query time and
// their offers are never stored.
//
// Every value is a bound parameter; a GUID list holds at most cMaxQueryGUIDs GUIDs (a longer
// one raises cTooManyGUIDsMessage before any statement) and an empty list runs no statement.
// GUIDs are compared exactly (letter case counts) on every database kind.
// A database error is logged at debug level with the statement and raised again. The functions
// append to the caller's lists (which own what they hold). One thread uses a connection at a
// time; the functions keep no state and run in many request threads at once.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <ombrel/catalogue/CAT_DetailRecords.h>
#include <ombrel/runtime/_StringListUnit.h>
#include <ombrel/api/_jrv_DataSource_AbstractDB.h>

namespace ombrel {

inline constexpr std::size_t cMaxQueryGUIDs = 500;
inline constexpr std::string_view cTooManyGUIDsMessage = "Too many manufactured items (at most 500).";

// The stored rows (ordinary suppliers), then the live rows (live-mode suppliers, searched
// through SupplierSystem(); only results whose part number is the item's SKU).
void FindPricingDetails_For_MItemGUIDs(TDataConnection_AbstractDB& Connection, const _StringList& MItemGUIDs,
                                       _CAT_PricingDetailList& PricingDetails);
void FindSItemDetails_For_MItemGUIDs(TDataConnection_AbstractDB& Connection, const _StringList& MItemGUIDs,
                                     _CAT_SItemDetailList& SItemDetails);
void FindMItemDetails_For_MItemGUIDs(TDataConnection_AbstractDB& Connection, const _StringList& MItemGUIDs,
                                     _CAT_MItemDetailList& MItemDetails);

// Appends the GUIDs of the active suppliers that are (LiveMode) or are not live-mode suppliers
// (a supplier without options, or with a null interval, is not).
void GetSuppliers(TDataConnection_AbstractDB& Connection, bool LiveMode, std::vector<std::string>& SupplierGUIDs);
// The supplier's name, empty unless exactly one supplier has that GUID.
std::string FindSupplierNameByGuid(TDataConnection_AbstractDB& Connection, std::string_view SupplierGUID);

// A supplier's price text as a number: the first "$" removed, the first "," read as the
// decimal point ("$1,25" is 1.25; "1,234.50" is no number). A text that is no number gives 0
// and its error is logged at debug level: "<SupplierName> -> <error>" when a supplier name is
// given (the price refresh), else the error alone.
double StrToFloatExt(std::string_view PriceText, std::string_view SupplierName = {});

} // namespace ombrel
