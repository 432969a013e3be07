#pragma once
// Conversions between the client library's column types, binary times and texts and the
// driver layer's types and values. Pure functions; any thread.

#include <mysql.h>

#include <string_view>

#include <ombrel/dbc/DbcDriver.h>

namespace ombrel::mysqldriver {

// The type of a result column.
TDbcType ColumnType(const MYSQL_FIELD& Field);
TDbcColumn DescribeColumn(const MYSQL_FIELD& Field);

// A binary date/time as a day-count date-time of the type; a zero date reads as null.
TDbcValue ValueFromTime(const MYSQL_TIME& Time, TDbcType Type);
// A date-time value as the binary date/time of its type.
MYSQL_TIME TimeFromValue(const TDbcValue& Value);

} // namespace ombrel::mysqldriver
