#pragma once
// Cases every database runs on the pricing and item-detail queries: stored snapshots of
// ordinary suppliers, live offers fetched from a fake supplier system for a live-mode supplier,
// the supplier look-ups, and bad GUID lists; and the supplier cache loading suppliers' options
// from the catalogue. A back end's fixture initialises the data source from the schema scripts
// (for the cache, installed in the connection manager), then calls these; each case seeds its
// own rows.

#include <ombrel/api/_jrv_DataSource_AbstractDB.h>

namespace ombrel::test {

void PricingDetailsJoinStoredAndLiveOffers(const TDataSource_AbstractDB& Source);
void ItemDetailsAndSupplierLookUps(const TDataSource_AbstractDB& Source);
// The stored rows come in the order the database itself gives the statement's ORDER BY.
void StoredRowsComeInTheDatabaseOrder(const TDataSource_AbstractDB& Source);
void GUIDListsAreBoundAndBounded(const TDataSource_AbstractDB& Source);
void LiveSupplierFailuresFreeEverything(const TDataSource_AbstractDB& Source);
void SupplierCacheLoadsActiveSuppliersOptions(const TDataSource_AbstractDB& Source);

} // namespace ombrel::test
