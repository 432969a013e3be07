/*
 * Translates the client library's column metadata and MYSQL_TIME structures into the driver
 * layer's types, and date-time values back. DescribeColumn builds on ColumnType, whose answer also
 * decides whether the length is converted from bytes to characters. The two time functions copy
 * field by field and leave the day-count arithmetic to the shared Dbc helpers.
 */
#include "MySQLValues.h"

#include <ombrel/dbc/DbcValueText.h>
#include <ombrel/runtime/FacadeDates.h>

namespace ombrel::mysqldriver {

namespace {

constexpr unsigned cBinaryCharset = 63;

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
        // The length counts digits, sign and point: a signed decimal(18,4) has length 20 and is
        // Currency, while decimal(19,4) has 21 and becomes Float.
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
        // TEXT and BLOB columns arrive under the same type codes, so only the character set number
        // tells them apart.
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
    // Size is a signed 32-bit number, so a longer length is given as 0. A length of 4294967295
    // bytes becomes 0 for a Blob, but 1073741823 for a Memo, which was divided first.
    Column.Size = Length > 0x7FFFFFFF ? 0 : static_cast<std::int32_t>(Length);
    Column.Scale = static_cast<std::int32_t>(Field.decimals);
    return Column;
}

TDbcValue ValueFromTime(const MYSQL_TIME& Time, TDbcType Type) {
    TDbcTimeParts Parts;
    Parts.Year = Time.year;
    Parts.Month = Time.month;
    Parts.Day = Time.day;
    Parts.Hour = Time.hour;
    Parts.Minute = Time.minute;
    Parts.Second = Time.second;
    Parts.Microsecond = Time.second_part;
    Parts.Negative = Time.neg != 0;
    return DbcValueFromTimeParts(Parts, Type);
}

MYSQL_TIME TimeFromValue(const TDbcValue& Value) {
    TDbcTimeParts Parts = DbcTimePartsFromValue(Value);
    MYSQL_TIME Time{};
    Time.year = Parts.Year;
    Time.month = Parts.Month;
    Time.day = Parts.Day;
    Time.hour = Parts.Hour;
    Time.minute = Parts.Minute;
    Time.second = Parts.Second;
    Time.second_part = Parts.Microsecond;
    Time.neg = Parts.Negative;
    // Every type other than Time and Date is sent as a full date and time.
    Time.time_type = Value.Type == TDbcType::Time   ? MYSQL_TIMESTAMP_TIME
                     : Value.Type == TDbcType::Date ? MYSQL_TIMESTAMP_DATE
                                                    : MYSQL_TIMESTAMP_DATETIME;
    return Time;
}

} // namespace ombrel::mysqldriver
