/*
 * Supplies the declarations that let the server convert values sent as text into typed parameters.
 */
#include "MSSQLParams.h"

namespace ombrel::mssqldriver {

// Depends on the type alone, so a NULL value is declared like any other.
const char* DeclaredType(TDbcType Type) {
    switch (Type) {
    case TDbcType::Boolean:
        return "bit";
    case TDbcType::Integer:
        return "bigint";
    case TDbcType::Float:
        return "float";
    case TDbcType::Currency:
        return "decimal(19,4)";
    case TDbcType::Date:
        return "date";
    case TDbcType::Time:
        return "time(3)";
    case TDbcType::DateTime:
        return "datetime2(3)";
    case TDbcType::Blob:
        return "varbinary(max)";
    case TDbcType::String:
    case TDbcType::Memo:
        break;
    }
    return "nvarchar(max)";
}

std::string DefinitionList(std::span<const TDbcParam> Params) {
    std::string Result;
    for (const TDbcParam& Param : Params) {
        // The separator goes in only once something precedes it, so no parameters give an empty
        // string.
        if (!Result.empty())
            Result += ", ";
        Result += "@" + Param.Name + " " + DeclaredType(Param.Value.Type);
    }
    return Result;
}

} // namespace ombrel::mssqldriver
