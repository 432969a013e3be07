#include "MSSQLParams.h"

#include <cmath>
#include <cstdio>

#include <ombrel/FacadeDates.h>

namespace ombrel::mssqldriver {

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
        if (!Result.empty())
            Result += ", ";
        Result += "@" + Param.Name + " " + DeclaredType(Param.Value.Type);
    }
    return Result;
}

std::string DateTimeText(const TDbcValue& Value) {
    long long Ms = std::llround(std::fabs(Value.Float - std::trunc(Value.Float)) * 86400000.0);
    double Whole = std::trunc(Value.Float);
    if (Ms >= 86400000) {
        Ms -= 86400000;
        Whole += Value.Float < 0 ? -1 : 1;
    }
    char Time[64];
    std::snprintf(Time, sizeof(Time), "%02lld:%02lld:%02lld.%03lld", Ms / 3600000, Ms / 60000 % 60, Ms / 1000 % 60,
                  Ms % 1000);
    if (Value.Type == TDbcType::Time)
        return Time;
    int Year = 0, Month = 0, Day = 0;
    DecodeDate(Whole, Year, Month, Day);
    char Date[32];
    std::snprintf(Date, sizeof(Date), "%04d-%02d-%02d", Year, Month, Day);
    return Value.Type == TDbcType::Date ? std::string(Date) : std::string(Date) + "T" + Time;
}

} // namespace ombrel::mssqldriver
