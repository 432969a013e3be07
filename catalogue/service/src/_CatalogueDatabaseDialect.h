#pragma once
// The price-history statements, the look for the price refresh lease table, and the stored
// pricing rows' ordering, that differ between
// database kinds: one interface, a back end per kind (Firebird, MySQL, Oracle, SQL Server),
// picked by the data connection's database kind. Every value is bound as a ":name" parameter;
// only the row limit, our own integer, is written into the text. The back ends are stateless
// singletons that any thread may use.

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include <ombrel/api/_jrv_DataSource_AbstractDB.h>

namespace ombrel {

class CAT_SItemHistory;

class TCatalogueDialect {
public:
    virtual ~TCatalogueDialect() = default;

    // Items of :SupplierGUID whose refresh date lies before :DueBefore, oldest first, at most
    // Limit, each with its refresh date as HistoryDate.
    virtual std::string DueItemsSQL(std::int32_t Limit) const = 0;
    // Makes History its supplier item's latest snapshot in CAT_SItemHistoryOptimization.
    virtual void WriteLatestSnapshot(TDataConnection_AbstractDB& Connection, const CAT_SItemHistory& History) const = 0;
    // The clean-up's deletes, breaks before snapshots.
    virtual std::vector<std::string> CleanUpSQL() const;
    // Whether the stored pricing rows are put in order after reading them rather than by the
    // statement's ORDER BY.
    virtual bool OrdersPricingRowsAfterReading() const { return false; }
    // One row when the database has the price refresh lease table CAT_RefreshLease, else none.
    virtual std::string LeaseTableSQL() const = 0;
};

// The back end of Kind.
const TCatalogueDialect& CatalogueDialect(TDatabaseKind Kind);

// The data connection as one that runs SQL; raises for any other kind of connection.
TDataConnection_AbstractDB& SQLConnection(TDataConnection_Abstract& Connection);

// Whether E is a deadlock that Connection, outside any transaction, may try again.
bool IsRetryableDeadlock(TDataConnection_Abstract& Connection, const std::exception& E);

// Binds the text, or NULL for the nil string.
void BindText(TAnyDBParameter& Param, std::string_view Value);

// Runs SQL with the snapshot's four values bound as SItemGUID, HistoryGUID, AvailableQuantity
// and Currency.
void ExecuteWithSnapshot(TDataConnection_AbstractDB& Connection, const std::string& SQL,
                         const CAT_SItemHistory& History);

} // namespace ombrel
