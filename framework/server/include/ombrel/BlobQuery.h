#pragma once
// The blob request's statement and cache file: the table, key and blob column named by the
// request are checked against the catalogue, and the catalogue's own names go into the SQL.

#include <ombrel/CatalogData.h>
#include <ombrel/Exception.h>
#include <ombrel/ServiceConnector.h>

#include <string>
#include <string_view>

namespace ombrel {

// "SELECT key, column FROM table WHERE key=:key" with the connector's quoting, for the key
// and blob columns (system names) of a catalogued table. Raises an Exception naming the
// column when the table has no such column.
std::string BlobSelectSQL(const TDatabaseServiceConnector& Connector, const TTableData& Table,
                          std::string_view KeyName, std::string_view ColumnName);

// The server-cache file of one blob: a SHA-256 of table, column and key value, in hex, and
// ".blob"; the request's values never become a path.
std::string BlobCacheFileName(std::string_view DataSource, std::string_view ColumnName, std::string_view KeyValue);

} // namespace ombrel
