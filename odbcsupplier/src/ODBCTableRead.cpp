/*
 * Runs one statement on a connection of its own and turns the rows into items through ItemFromRow.
 * Both readers check the mapped columns before they read a row, so a wrong mapping is an error
 * instead of an empty result. ReadTableItems pages through rows and hands each item to a callback,
 * while ReadFirstItem looks at one row and one pair only.
 */
#include "ODBCTableRead.h"

#include <algorithm>

namespace quillon {

namespace {

// Raises OdbcError naming the first mapped field that is no column of the table. A quoted name the
// database does not know can be read as a text (SQLite does so), and a condition on it then
// matches nothing without an error.
void CheckMappedColumns(const TODBCTable& table, const OdbcQuery& query) {
    for (const TFieldMapping& mapping : table.FieldsMapping.Items())
        if (!mapping.FieldName.empty() && !query.HasField(mapping.FieldName))
            throw OdbcError("The field \"" + mapping.FieldName + "\" mapped to \"" + mapping.ParamName +
                            "\" is not a column of the table");
}

} // namespace

TableReadCounts ReadTableItems(const TODBCConnectObject& connect, const TODBCTable& table,
                               const SqlStatement& statement, int32_t recordCount, int32_t startRecord,
                               const std::function<void(ODBCItemData&&)>& onItem, OdbcTimeouts timeouts) {
    const TFieldsMapping& map = table.FieldsMapping;
    // StartRecord counts from 1, and smaller values are taken as 1. With StartRecord 11 and
    // RecordCount 10, 10 rows are skipped and the query is limited to 20; the 64-bit type keeps
    // that sum from overflowing.
    const int64_t skip = std::max<int64_t>(startRecord, 1) - 1;
    OdbcConnection connection(connect.FConnectString, timeouts);
    OdbcQuery query(connection, statement.sql, statement.BoundValues(), skip + std::max(recordCount, 1));
    CheckMappedColumns(table, query);
    TableReadCounts counts;
    int32_t added = 0;
    query.Skip(skip);
    while (!query.Eof()) {
        for (int pair = 0; pair < map.ManufacturerCount(); ++pair) {
            auto item = ItemFromRow(table, query, map.ManufacturerNameField(pair), map.ManufacturerPartField(pair));
            if (!item)
                continue;
            if (item->SupplierPartNumber.empty() || item->ManufacturerName.empty()) {
                ++counts.skipped;
                continue;
            }
            onItem(std::move(*item));
            ++added;
        }
        // Tested after all pairs of a row, so the count can be exceeded: with two pairs giving
        // items in every row and RecordCount 3, four items are handed over.
        if (added >= recordCount)
            break;
        query.Next();
    }
    counts.rows = query.RecordCount();
    return counts;
}

std::optional<ODBCItemData> ReadFirstItem(const TODBCConnectObject& connect, const TODBCTable& table,
                                          const SqlStatement& statement, OdbcTimeouts timeouts) {
    const TFieldsMapping& map = table.FieldsMapping;
    // Pair 0 is read below, and its accessors throw when the table has no pairs.
    if (map.ManufacturerCount() == 0)
        return std::nullopt;
    OdbcConnection connection(connect.FConnectString, timeouts);
    OdbcQuery query(connection, statement.sql, statement.BoundValues(), 1);
    CheckMappedColumns(table, query);
    if (query.Eof())
        return std::nullopt;
    return ItemFromRow(table, query, map.ManufacturerNameField(0), map.ManufacturerPartField(0));
}

} // namespace quillon
