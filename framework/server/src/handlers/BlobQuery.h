#pragma once
// The blob request's statement and cache file: the table, key and blob column named by the
// request are checked against the catalogue, and the catalogue's own names go into the SQL.

#include <ombrel/server/CatalogData.h>
#include <ombrel/runtime/Exception.h>
#include <ombrel/server/ServiceConnector.h>

#include <string>
#include <string_view>

namespace ombrel {

// The column of a catalogued table by system name (or, with BySysName false, by name); raises
// an Exception "Column "X" of "T" is not catalogued" when the table has none.
const TDBFieldInfo& CataloguedColumn(const TTableData& Table, std::string_view Name, bool BySysName = true);

// "SELECT key, column FROM table WHERE key=:key" with the connector's quoting, for the key
// and blob columns (system names) of a catalogued table. Raises an Exception naming the
// column when the table has no such column.
std::string BlobSelectSQL(const TDatabaseServiceConnector& Connector, const TTableData& Table, std::string_view KeyName,
                          std::string_view ColumnName);

// The server-cache file of one blob: a SHA-256 of table, column and key value, in hex, and
// ".blob"; the request's values never become a path.
// Binds Value to Parameter by the column type: Boolean, integer, floating point, currency,
// date-time (fixed format settings) or text. Raises EConvertError for a value of another form.
void BindValueByType(TAnyDBParameter& Parameter, TGenericDBDataType DataType, std::string_view Value);

std::string BlobCacheFileName(std::string_view DataSource, std::string_view ColumnName, std::string_view KeyValue);

} // namespace ombrel
