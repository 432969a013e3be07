/*
 * Converts database values between text, separate date and time parts, and numeric forms: currency
 * as an integer scaled by 10000, dates as days with the time of day as a fraction. Text goes
 * through DbcTimePartsFromText and then DbcValueFromTimeParts; the way back runs through
 * DbcTimePartsFromValue and DbcTimePartsText. The type steers the steps, since a Time may carry a
 * sign while the others begin with a date. Malformed dates become typed nulls, whereas malformed
 * numbers are read as far as they go.
 */
#include <ombrel/dbc/DbcValueText.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <ombrel/runtime/FacadeDates.h>

namespace ombrel {

namespace {

// The result is a fraction of a day, so 06:00:00 gives 21600 / 86400 = 0.25.
TDateTime DayFraction(const TDbcTimeParts& Parts) {
    return (Parts.Hour * 3600.0 + Parts.Minute * 60.0 + Parts.Second + Parts.Microsecond / 1000000.0) / 86400.0;
}

// Consumes digits from the front of Rest and leaves Rest as it was on failure. The number of
// digits is not checked, so "2024-1-2" reads like "2024-01-02".
bool ReadNumber(std::string_view& Rest, unsigned& Out) {
    auto [End, Error] = std::from_chars(Rest.data(), Rest.data() + Rest.size(), Out);
    if (Error != std::errc())
        return false;
    Rest.remove_prefix(static_cast<size_t>(End - Rest.data()));
    return true;
}

bool Skip(std::string_view& Rest, char C) {
    if (Rest.empty() || Rest.front() != C)
        return false;
    Rest.remove_prefix(1);
    return true;
}

} // namespace

// Reads up to four decimals and drops the rest without rounding: "-12.34567" gives Whole 12 and
// Decimals 3456, hence -123456.
std::int64_t DbcCurrencyFromText(std::string_view Text) {
    bool Negative = !Text.empty() && Text.front() == '-';
    if (Negative)
        Text.remove_prefix(1);
    std::int64_t Whole = 0;
    auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Whole);
    (void)Error;
    std::int64_t Decimals = 0;
    int Digits = 0;
    const char* P = End;
    if (P < Text.data() + Text.size() && *P == '.')
        for (++P; P < Text.data() + Text.size() && *P >= '0' && *P <= '9'; ++P)
            if (Digits < 4) {
                Decimals = Decimals * 10 + (*P - '0');
                ++Digits;
            }
    // Short fractions are padded to four places: "1.5" has Decimals 5, which becomes 5000 and
    // gives 15000.
    for (; Digits < 4; ++Digits)
        Decimals *= 10;
    std::int64_t Scaled = Whole * 10000 + Decimals;
    return Negative ? -Scaled : Scaled;
}

std::string DbcCurrencyText(std::int64_t Scaled) {
    bool Negative = Scaled < 0;
    // Negating in unsigned arithmetic also covers the lowest int64 value, whose magnitude does not
    // fit a signed one.
    std::uint64_t Magnitude = Negative ? 0 - static_cast<std::uint64_t>(Scaled) : static_cast<std::uint64_t>(Scaled);
    std::string Decimals = std::to_string(Magnitude % 10000);
    // Restores the zeros after the point: 10005 leaves remainder 5, which must print as 1.0005.
    Decimals.insert(0, 4 - Decimals.size(), '0');
    return (Negative ? "-" : "") + std::to_string(Magnitude / 10000) + "." + Decimals;
}

// Returns false on missing or leftover text, when Parts may already be partly filled. Ranges are
// not checked here; DbcValueFromTimeParts puts the date through TryEncodeDate.
bool DbcTimePartsFromText(std::string_view Text, TDbcType Type, TDbcTimeParts& Parts) {
    Parts = TDbcTimeParts{};
    std::string_view Rest = Text;
    if (Type == TDbcType::Time)
        Parts.Negative = Skip(Rest, '-');
    else {
        if (!ReadNumber(Rest, Parts.Year) || !Skip(Rest, '-') || !ReadNumber(Rest, Parts.Month) || !Skip(Rest, '-') ||
            !ReadNumber(Rest, Parts.Day))
            return false;
        // A date alone is enough for a DateTime too, leaving the time at midnight.
        if (Rest.empty())
            return true;
        if (!Skip(Rest, ' ') && !Skip(Rest, 'T'))
            return false;
    }
    if (!ReadNumber(Rest, Parts.Hour) || !Skip(Rest, ':') || !ReadNumber(Rest, Parts.Minute) || !Skip(Rest, ':') ||
        !ReadNumber(Rest, Parts.Second))
        return false;
    if (Skip(Rest, '.')) {
        std::string Digits;
        while (!Rest.empty() && Rest.front() >= '0' && Rest.front() <= '9') {
            if (Digits.size() < 6)
                Digits += Rest.front();
            Rest.remove_prefix(1);
        }
        // Six digits make microseconds: ".25" becomes 250000, and digits past the sixth were
        // skipped above.
        Digits.resize(6, '0');
        Parts.Microsecond = std::strtoul(Digits.c_str(), nullptr, 10);
    }
    return Rest.empty();
}

TDbcTimeParts DbcTimePartsFromValue(const TDbcValue& Value) {
    TDbcTimeParts Parts;
    double Whole = std::trunc(Value.Float);
    // The time of day is the distance from the whole day whatever the sign, so -1.25 is day -1 at
    // 06:00.
    long long Ms = std::llround(std::fabs(Value.Float - Whole) * 86400000.0);
    if (Value.Type == TDbcType::Time) {
        // Within a day either way it is a signed duration; a full date-time gives its time of day.
        if (Whole == 0) {
            Parts.Negative = Value.Float < 0;
            Ms = std::llround(std::fabs(Value.Float) * 86400000.0);
        }
    } else {
        if (Ms >= 86400000) {
            Ms -= 86400000;
            Whole += Value.Float < 0 ? -1 : 1;
        }
        int Year = 0, Month = 0, Day = 0;
        DecodeDate(Whole, Year, Month, Day);
        Parts.Year = static_cast<unsigned>(Year);
        Parts.Month = static_cast<unsigned>(Month);
        Parts.Day = static_cast<unsigned>(Day);
        if (Value.Type == TDbcType::Date)
            return Parts;
    }
    Parts.Hour = static_cast<unsigned>(Ms / 3600000);
    Parts.Minute = static_cast<unsigned>(Ms / 60000 % 60);
    Parts.Second = static_cast<unsigned>(Ms / 1000 % 60);
    Parts.Microsecond = static_cast<unsigned long>(Ms % 1000) * 1000;
    return Parts;
}

std::string DbcTimePartsText(const TDbcTimeParts& Parts, TDbcType Type) {
    char Time[64];
    // Microseconds are cut to milliseconds, not rounded, so 999999 prints as .999.
    std::snprintf(Time, sizeof(Time), "%s%02u:%02u:%02u.%03lu", Parts.Negative ? "-" : "", Parts.Hour, Parts.Minute,
                  Parts.Second, Parts.Microsecond / 1000);
    if (Type == TDbcType::Time)
        return Time;
    char Date[48];
    std::snprintf(Date, sizeof(Date), "%04u-%02u-%02u", Parts.Year, Parts.Month, Parts.Day);
    return Type == TDbcType::Date ? std::string(Date) : std::string(Date) + "T" + Time;
}

TDbcValue DbcValueFromTimeParts(const TDbcTimeParts& Parts, TDbcType Type) {
    if (Type == TDbcType::Time) {
        double Value = DayFraction(Parts);
        return TDbcValue::FromDateTime(Parts.Negative ? -Value : Value, Type);
    }
    TDateTime Day = 0;
    // A date that TryEncodeDate refuses ends as a null of the requested type rather than an error.
    if (!TryEncodeDate(static_cast<int>(Parts.Year), static_cast<int>(Parts.Month), static_cast<int>(Parts.Day), Day))
        return TDbcValue::Null(Type);
    if (Type == TDbcType::Date)
        return TDbcValue::FromDateTime(Day, Type);
    double Fraction = DayFraction(Parts);
    // Before 1899-12-30 the time of day is the fraction without its sign.
    return TDbcValue::FromDateTime(Day < 0 ? Day - Fraction : Day + Fraction, Type);
}

TDbcValue DbcValueFromText(std::string_view Text, TDbcType Type) {
    switch (Type) {
    case TDbcType::Boolean:
    case TDbcType::Integer: {
        std::int64_t Value = 0;
        // Value stays 0 when the text does not start with a number or the number overflows.
        std::from_chars(Text.data(), Text.data() + Text.size(), Value);
        TDbcValue Result = TDbcValue::FromInteger(Value);
        // Set afterwards so that a Boolean keeps its type although it is read as an integer.
        Result.Type = Type;
        return Result;
    }
    case TDbcType::Float:
        // strtod needs a terminated string, which a string_view does not promise.
        return TDbcValue::FromFloat(std::strtod(std::string(Text).c_str(), nullptr));
    case TDbcType::Currency:
        return TDbcValue::FromCurrency(DbcCurrencyFromText(Text));
    case TDbcType::Date:
    case TDbcType::Time:
    case TDbcType::DateTime: {
        TDbcTimeParts Parts;
        if (!DbcTimePartsFromText(Text, Type, Parts))
            return TDbcValue::Null(Type);
        return DbcValueFromTimeParts(Parts, Type);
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

} // namespace ombrel
