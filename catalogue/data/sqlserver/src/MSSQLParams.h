#pragma once
// What sp_executesql is given for bound values: the definition list ("@a bigint, @b
// nvarchar(max)") and each value's declared type. Pure functions; any thread.

#include <span>
#include <string>

#include <ombrel/dbc/DbcDriver.h>

namespace ombrel::mssqldriver {

// The SQL Server type a value of this type is declared as.
const char* DeclaredType(TDbcType Type);
std::string DefinitionList(std::span<const TDbcParam> Params);

} // namespace ombrel::mssqldriver
