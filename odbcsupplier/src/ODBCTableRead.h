// One table's query of a search: opens its own connection, runs the statement with a row limit
// and turns rows into items, one per row and manufacturer pair.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "ODBCPreferences.h"
#include "ODBCRowItem.h"
#include "ODBCSql.h"
#include "odbcsupplier/OdbcQuery.h"

namespace quillon {

struct TableReadCounts {
    int64_t rows = 0;    // rows of the limited result
    int32_t skipped = 0; // items dropped for an empty supplier part number or manufacturer name
};

// Reads rows StartRecord, StartRecord+1, ... (the query is limited to StartRecord-1+max(RecordCount,1)
// rows) until the table has handed RecordCount items to onItem; the limit is applied after each
// whole row, so the first row is always read. Raises OdbcError or SqlNameError.
TableReadCounts ReadTableItems(const TODBCConnectObject& connect, const TODBCTable& table,
                               const SqlStatement& statement, int32_t recordCount, int32_t startRecord,
                               const std::function<void(ODBCItemData&&)>& onItem, OdbcTimeouts timeouts = {});

// The item of the first row with pair 1's columns, or nothing. Raises OdbcError or SqlNameError.
std::optional<ODBCItemData> ReadFirstItem(const TODBCConnectObject& connect, const TODBCTable& table,
                                          const SqlStatement& statement, OdbcTimeouts timeouts = {});

} // namespace quillon
