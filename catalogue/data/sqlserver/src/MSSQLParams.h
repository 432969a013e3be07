#pragma once
// What sp_executesql is given for bound values: the definition list ("@a bigint, @b
// nvarchar(max)") and each value's declared type. Pure functions; any thread.

#include <span>
#include <string>

#include <ombrel/DbcDriver.h>

namespace ombrel::mssqldriver {

// The SQL Server type a value of this type is declared as.
const char* DeclaredType(TDbcType Type);
std::string DefinitionList(std::span<const TDbcParam> Params);
// A date-time value as ISO text of its type ("2024-03-05T14:07:09.123", "2024-03-05", "14:07:09.123").
std::string DateTimeText(const TDbcValue& Value);

} // namespace ombrel::mssqldriver
