#include "MySQLValues.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <ombrel/DbcValueText.h>
#include <ombrel/FacadeDates.h>

namespace ombrel::mysqldriver {

namespace {

constexpr unsigned cBinaryCharset = 63;

TDateTime DayTime(unsigned Hour, unsigned Minute, unsigned Second, unsigned long Microseconds) {
    return (Hour * 3600.0 + Minute * 60.0 + Second + Microseconds / 1000000.0) / 86400.0;
}

// Parses "YYYY-MM-DD", "hh:mm:ss[.ffffff]" or both, as the text protocol writes them.
bool ParseTimeText(std::string_view Text, TDbcType Type, MYSQL_TIME& Time) {
    Time = MYSQL_TIME{};
    auto Number = [&](std::string_view& Rest, unsigned& Out) {
        auto [End, Error] = std::from_chars(Rest.data(), Rest.data() + Rest.size(), Out);
        if (Error != std::errc())
            return false;
        Rest.remove_prefix(static_cast<size_t>(End - Rest.data()));
        return true;
    };
    auto Skip = [](std::string_view& Rest, char C) {
        if (Rest.empty() || Rest.front() != C)
            return false;
        Rest.remove_prefix(1);
        return true;
    };
    std::string_view Rest = Text;
    if (Type == TDbcType::Time && Skip(Rest, '-'))
        Time.neg = 1;
    if (Type != TDbcType::Time) {
        if (!Number(Rest, Time.year) || !Skip(Rest, '-') || !Number(Rest, Time.month) || !Skip(Rest, '-') ||
            !Number(Rest, Time.day))
            return false;
        if (Type == TDbcType::Date || Rest.empty())
            return true;
        if (!Skip(Rest, ' '))
            return false;
    }
    if (!Number(Rest, Time.hour) || !Skip(Rest, ':') || !Number(Rest, Time.minute) || !Skip(Rest, ':') ||
        !Number(Rest, Time.second))
        return false;
    if (Skip(Rest, '.')) {
        std::string Digits(Rest.substr(0, 6));
        Digits.resize(6, '0');
        Time.second_part = std::strtoul(Digits.c_str(), nullptr, 10);
    }
    return true;
}

} // namespace

TDbcType ColumnType(const MYSQL_FIELD& Field) {
    switch (Field.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR:
        return TDbcType::Integer;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
        return TDbcType::Float;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return Field.decimals <= 4 && Field.length <= 20 ? TDbcType::Currency : TDbcType::Float;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        return TDbcType::Date;
    case MYSQL_TYPE_TIME:
        return TDbcType::Time;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        return TDbcType::DateTime;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_JSON:
        return Field.charsetnr == cBinaryCharset ? TDbcType::Blob : TDbcType::Memo;
    case MYSQL_TYPE_BIT:
    case MYSQL_TYPE_GEOMETRY:
        return TDbcType::Blob;
    default:
        return Field.charsetnr == cBinaryCharset ? TDbcType::Blob : TDbcType::String;
    }
}

TDbcColumn DescribeColumn(const MYSQL_FIELD& Field) {
    TDbcColumn Column;
    Column.Name.assign(Field.name, Field.name_length);
    Column.Type = ColumnType(Field);
    // Text lengths come in bytes, four per character in utf8mb4.
    unsigned long Length = Field.length;
    if ((Column.Type == TDbcType::String || Column.Type == TDbcType::Memo) && Field.charsetnr != cBinaryCharset)
        Length /= 4;
    Column.Size = Length > 0x7FFFFFFF ? 0 : static_cast<std::int32_t>(Length);
    Column.Scale = static_cast<std::int32_t>(Field.decimals);
    return Column;
}

TDbcValue ValueFromTime(const MYSQL_TIME& Time, TDbcType Type) {
    if (Type == TDbcType::Time) {
        double Value = DayTime(Time.hour, Time.minute, Time.second, Time.second_part);
        return TDbcValue::FromDateTime(Time.neg ? -Value : Value, Type);
    }
    TDateTime Day = 0;
    if (!TryEncodeDate(static_cast<int>(Time.year), static_cast<int>(Time.month), static_cast<int>(Time.day), Day))
        return TDbcValue::Null(Type);
    if (Type == TDbcType::Date)
        return TDbcValue::FromDateTime(Day, Type);
    double Fraction = DayTime(Time.hour, Time.minute, Time.second, Time.second_part);
    return TDbcValue::FromDateTime(Day < 0 ? Day - Fraction : Day + Fraction, Type);
}

MYSQL_TIME TimeFromValue(const TDbcValue& Value) {
    MYSQL_TIME Time{};
    double Whole = std::trunc(Value.Float);
    // The time of day of a negative (pre-1900) value is its fraction without sign.
    double Fraction = std::fabs(Value.Float - Whole);
    long long Ms = std::llround(Fraction * 86400000.0);
    if (Value.Type == TDbcType::Time) {
        if (Value.Float < 0)
            Time.neg = 1;
        Ms = std::llround(std::fabs(Value.Float) * 86400000.0);
        Time.time_type = MYSQL_TIMESTAMP_TIME;
    } else {
        int Year = 0, Month = 0, Day = 0;
        if (Ms >= 86400000) {
            Ms -= 86400000;
            Whole += Value.Float < 0 ? -1 : 1;
        }
        DecodeDate(Whole, Year, Month, Day);
        Time.year = static_cast<unsigned>(Year);
        Time.month = static_cast<unsigned>(Month);
        Time.day = static_cast<unsigned>(Day);
        Time.time_type = Value.Type == TDbcType::Date ? MYSQL_TIMESTAMP_DATE : MYSQL_TIMESTAMP_DATETIME;
        if (Value.Type == TDbcType::Date)
            return Time;
    }
    Time.hour = static_cast<unsigned>(Ms / 3600000);
    Time.minute = static_cast<unsigned>(Ms / 60000 % 60);
    Time.second = static_cast<unsigned>(Ms / 1000 % 60);
    Time.second_part = static_cast<unsigned long>(Ms % 1000) * 1000;
    return Time;
}

TDbcValue ValueFromText(std::string_view Text, TDbcType Type) {
    switch (Type) {
    case TDbcType::Boolean:
    case TDbcType::Integer: {
        std::int64_t Value = 0;
        std::from_chars(Text.data(), Text.data() + Text.size(), Value);
        TDbcValue Result = TDbcValue::FromInteger(Value);
        Result.Type = Type;
        return Result;
    }
    case TDbcType::Float:
        return TDbcValue::FromFloat(std::strtod(std::string(Text).c_str(), nullptr));
    case TDbcType::Currency:
        return TDbcValue::FromCurrency(DbcCurrencyFromText(Text));
    case TDbcType::Date:
    case TDbcType::Time:
    case TDbcType::DateTime: {
        MYSQL_TIME Time;
        if (!ParseTimeText(Text, Type, Time))
            return TDbcValue::Null(Type);
        return ValueFromTime(Time, Type);
    }
    case TDbcType::Blob:
        return TDbcValue::FromBlob(std::string(Text));
    case TDbcType::String:
    case TDbcType::Memo:
        break;
    }
    TDbcValue Result = TDbcValue::FromText(std::string(Text));
    Result.Type = Type;
    return Result;
}

} // namespace ombrel::mysqldriver
