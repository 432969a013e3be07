/*
 * Converts between the client's descriptor form and the program's own types, for fetched columns
 * and input parameters alike. Describe records a column's type and buffer offsets; the typed reads
 * test IsNull first and then take type, scale and data from Value, which looks at the current row
 * or at the parameter's own bytes, so one set of conversions serves both. The value setters go
 * through SetRaw, which stores the bytes with their type, and Bind later points the client's
 * descriptor at them. Blobs are read and written through the statement's database and transaction
 * handles, which must be live at that moment.
 */
#include "IBOBytes.h"
#include "IBOColumn.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/runtime/FacadeNumbers.h>

#include "IBOConnection.h"
#include "IBOError.h"
#include "IBOMonitor.h"
#include "IBOStatement.h"

namespace ombrel {

namespace {

// Days from the client's day 0 (17 November 1858) to TDateTime's day 0 (30 December 1899).
constexpr int cDateOffset = 15018;
constexpr double cTimeUnitsPerDay = 864000000.0; // 1/10000 s

// Gives 1 for N of zero or less, so a scale of 0 passes through the multiplications below
// unchanged.
std::int64_t Pow10(int N) {
    std::int64_t R = 1;
    while (N-- > 0)
        R *= 10;
    return R;
}

TDateTime FromIscDate(ISC_DATE Date) { return static_cast<double>(Date - cDateOffset); }
double FromIscTime(ISC_TIME Time) { return Time / cTimeUnitsPerDay; }

// A TDateTime before day 0 counts its time away from zero: client day 15017 at 06:00 is day -1
// with fraction 0.25, which must become -1.25, as -0.75 would read as 18:00 of day 0.
TDateTime FromIscTimestamp(const ISC_TIMESTAMP& T) {
    const double Day = FromIscDate(T.timestamp_date);
    const double Frac = FromIscTime(T.timestamp_time);
    return Day >= 0 ? Day + Frac : Day - Frac;
}

// The reverse of FromIscTimestamp: trunc cuts towards zero and fabs takes the fraction without its
// sign, so -1.25 gives day -1 and 06:00 again.
ISC_TIMESTAMP ToIscTimestamp(TDateTime V) {
    double Day = std::trunc(V);
    auto Time = static_cast<long long>(std::llround(std::fabs(V - Day) * cTimeUnitsPerDay));
    // Rounding can reach a full day, which is no valid time: 1.99999999999 rounds to 864000000
    // units and becomes day 2 at 0:00. Below zero the next whole day lies further from zero, hence
    // the -1.
    if (Time >= static_cast<long long>(cTimeUnitsPerDay)) {
        Time = 0;
        Day += V >= 0 ? 1 : -1;
    }
    return {static_cast<ISC_DATE>(static_cast<long long>(Day) + cDateOffset), static_cast<ISC_TIME>(Time)};
}

// A scaled integer as exact decimal text, trailing zeros of the fraction dropped.
std::string ScaledToString(std::int64_t V, int Scale) {
    if (Scale >= 0)
        return std::to_string(V * Pow10(Scale));
    const bool Negative = V < 0;
    // Negating in unsigned arithmetic also holds for the smallest 64-bit value, whose positive
    // counterpart does not fit the signed type.
    const auto Abs = Negative ? ~static_cast<std::uint64_t>(V) + 1 : static_cast<std::uint64_t>(V);
    std::string Digits = std::to_string(Abs);
    const auto Places = static_cast<std::size_t>(-Scale);
    // Pads so that at least one digit is left before the point: -5 at scale -2 becomes "005",
    // split into "0" and "05", and gives "-0.05". Without it the substr positions below would wrap
    // around.
    if (Digits.size() <= Places)
        Digits.insert(0, Places - Digits.size() + 1, '0');
    std::string Int = Digits.substr(0, Digits.size() - Places);
    std::string Frac = Digits.substr(Digits.size() - Places);
    while (!Frac.empty() && Frac.back() == '0')
        Frac.pop_back();
    return (Negative ? "-" : "") + Int + (Frac.empty() ? "" : "." + Frac);
}

// V / 10^Places, rounded half away from zero.
std::int64_t DivRound(std::int64_t V, int Places) {
    const std::int64_t D = Pow10(Places);
    // Division cuts towards zero and the remainder has the sign of V, so the rounding step moves
    // away from zero on both sides: -25 with one place gives Q -2 and R -5, and the result is -3.
    const std::int64_t Q = V / D, R = V % D;
    if (2 * (R < 0 ? -R : R) >= D)
        return V < 0 ? Q - 1 : Q + 1;
    return Q;
}

bool IsTextType(int Type) { return Type == SQL_TEXT || Type == SQL_VARYING; }
bool IsIntType(int Type) { return Type == SQL_SHORT || Type == SQL_LONG || Type == SQL_INT64; }

std::string TrimRightBlanks(std::string S) {
    while (!S.empty() && S.back() == ' ')
        S.pop_back();
    return S;
}

} // namespace

TIB_Column::TIB_Column(TIB_Statement& Statement, int Index, bool IsParam)
    : FStatement(Statement), FIndex(Index), FIsParam(IsParam) {}

// Offset and NullOffset are positions in the statement's row buffer, not pointers, so they are
// applied anew to CurrentRow at each read.
void TIB_Column::Describe(const XSQLVAR& Var, std::size_t Offset, std::size_t NullOffset) {
    FDescribedType = Var.sqltype;
    // The lowest bit of the type code only says that the column may be null; it is cleared so that
    // the comparisons with SQL_ constants work.
    FType = Var.sqltype & ~1;
    FScale = Var.sqlscale;
    FSubType = Var.sqlsubtype;
    FLen = Var.sqllen;
    FOffset = Offset;
    FNullOffset = NullOffset;
    auto Name = [](const char* S, short Len) { return std::string(S, static_cast<std::size_t>(Len)); };
    FieldName = Name(Var.aliasname, Var.aliasname_length);
    RelName = Name(Var.relname, Var.relname_length);
    SQLName = Name(Var.sqlname, Var.sqlname_length);
}

bool TIB_Column::IsText() const { return IsTextType(FType) || (FType == SQL_BLOB && FSubType == isc_blob_text); }
bool TIB_Column::IsNumeric() const { return IsIntType(FType) || FType == SQL_FLOAT || FType == SQL_DOUBLE; }
bool TIB_Column::IsCurrency() const {
    return FType == SQL_FLOAT || FType == SQL_DOUBLE || (IsIntType(FType) && FScale < 0);
}
// One to four decimals, which Currency's four decimal places hold exactly; IsCurrency also accepts
// floating point and finer scales.
bool TIB_Column::IsCurrencyDataType() const { return IsIntType(FType) && FScale < 0 && FScale >= -4; }
bool TIB_Column::IsDateTime() const {
    return FType == SQL_TIMESTAMP || FType == SQL_TYPE_DATE || FType == SQL_TYPE_TIME;
}

// Data is null when the statement has no current row. Callers must therefore ask IsNull first,
// which answers true in that case. The pointer refers to the row buffer or to FValue and is good
// only until either changes.
TIB_Column::TValue TIB_Column::Value() const {
    if (FIsParam)
        return {FValType, FValScale, FValSubType, static_cast<int>(FValue.size()), FValue.data()};
    const char* Row = FStatement.CurrentRow();
    return {FType, FScale, FSubType, FLen, Row == nullptr ? nullptr : Row + FOffset};
}

bool TIB_Column::IsNull() const {
    if (FIsParam)
        return FNull != 0;
    const char* Row = FStatement.CurrentRow();
    return Row == nullptr || LoadBytes<short>(Row + FNullOffset) != 0;
}

void TIB_Column::SetIsNull(bool Value) {
    RequireParam();
    FNull = Value ? -1 : 0;
}

// Returns the whole blob, from the cache when the id equals the last one read. The cache is filled
// only after the blob was read and closed without error, so a failed read never leaves partial
// bytes in it.
std::string TIB_Column::ReadBlob(const ISC_QUAD& Id) const {
    if (FHasCachedBlob && std::memcmp(&Id, &FCachedBlobId, sizeof Id) == 0)
        return FCachedBlob;
    if (IBMonitoring(mgBlob))
        IBMonitorOut("[Blob] Read: " + FieldName);
    ISC_STATUS_ARRAY Status;
    isc_blob_handle Blob = 0;
    ISC_QUAD BlobId = Id;
    isc_open_blob2(Status, FStatement.DBHandle(), FStatement.TRHandle(), &Blob, &BlobId, 0, nullptr);
    FStatement.Connection()->Check(Status);
    std::string Result;
    const char Items[] = {isc_info_blob_total_length};
    char Info[32];
    // The length serves only to reserve room, so a failed query is ignored and the loop still
    // reads everything. The reply holds the item code, two bytes with the length of the number,
    // and then the number.
    if (isc_blob_info(Status, &Blob, sizeof Items, Items, sizeof Info, Info) == 0 &&
        Info[0] == isc_info_blob_total_length) {
        const auto Len = static_cast<short>(isc_vax_integer(Info + 1, 2));
        Result.reserve(static_cast<std::size_t>(isc_vax_integer(Info + 3, Len)));
    }
    char Segment[65535];
    for (;;) {
        unsigned short Got = 0;
        const ISC_STATUS Rc = isc_get_segment(Status, &Blob, &Got, sizeof Segment, Segment);
        // isc_segment means that the segment was larger than the buffer: the bytes received are
        // valid and the next call brings the rest, so it is handled like success.
        if (Rc != 0 && Rc != isc_segment) {
            if (Rc == isc_segstr_eof)
                break;
            // The close gets a status vector of its own, since Check still needs the one that
            // describes the failed read.
            ISC_STATUS_ARRAY Ignored;
            isc_close_blob(Ignored, &Blob);
            FStatement.Connection()->Check(Status);
        }
        Result.append(Segment, Got);
    }
    isc_close_blob(Status, &Blob);
    FStatement.Connection()->Check(Status);
    FCachedBlobId = Id;
    FCachedBlob = Result;
    FHasCachedBlob = true;
    return Result;
}

std::string TIB_Column::AsString() const {
    if (IsNull())
        return {};
    const TValue V = Value();
    switch (V.Type) {
    case SQL_TEXT: {
        std::string S(V.Data, static_cast<std::size_t>(V.Len));
        // Fixed-width text is padded with blanks; binary (OCTETS) keeps its bytes.
        return (V.SubType & 0xFF) == 1 ? S : TrimRightBlanks(std::move(S));
    }
    case SQL_VARYING:
        // A varying value starts with its length in two bytes, followed by the text; trailing
        // blanks are kept, unlike those of SQL_TEXT.
        return std::string(V.Data + 2, LoadBytes<unsigned short>(V.Data));
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // Works on the integer's digits rather than through a double, so large values with
        // decimals keep every digit.
        return ScaledToString(AsInt64Raw(V), V.Scale);
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return FloatToStr(AsDouble());
    case SQL_TIMESTAMP:
        return DateTimeToStr(AsDateTime());
    case SQL_TYPE_DATE:
        return DateToStr(AsDateTime());
    case SQL_TYPE_TIME:
        return TimeToStr(AsDateTime());
    case SQL_BOOLEAN:
        return BoolToStr(*V.Data != 0);
    case SQL_BLOB:
        return ReadBlob(LoadBytes<ISC_QUAD>(V.Data));
    }
    // Reached only for a value that is not null; a null of an unsupported type has already come
    // back as an empty string.
    IBRaise("Unsupported column type " + std::to_string(V.Type) + " of " + FieldName);
}

void TIB_Column::AssignText(std::string& Into) const {
    if (IsNull()) {
        Into.clear();
        return;
    }
    const TValue V = Value();
    if (V.Type == SQL_VARYING)
        Into.assign(V.Data + 2, LoadBytes<unsigned short>(V.Data));
    else
        Into = AsString();
}

std::int64_t TIB_Column::AsInt64Raw(const TValue& V) {
    switch (V.Type) {
    case SQL_SHORT:
        return LoadBytes<short>(V.Data);
    case SQL_LONG:
        return LoadBytes<ISC_LONG>(V.Data);
    case SQL_INT64:
        return LoadBytes<ISC_INT64>(V.Data);
    }
    return 0;
}

std::int64_t TIB_Column::AsInt64() const {
    if (IsNull())
        return 0;
    const TValue V = Value();
    // A stored 125 at scale -1 is 12.5 and gives 13. A positive scale multiplies instead: 7 at
    // scale 2 is 700.
    if (IsIntType(V.Type))
        return V.Scale < 0 ? DivRound(AsInt64Raw(V), -V.Scale) : AsInt64Raw(V) * Pow10(V.Scale);
    switch (V.Type) {
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
        return static_cast<std::int64_t>(std::llround(AsDouble()));
    case SQL_BOOLEAN:
        return *V.Data != 0 ? 1 : 0;
    }
    // Text and blobs end up here: their content must parse as an integer as a whole, and an empty
    // string gets no special treatment before the parser sees it.
    std::int64_t R = 0;
    const std::string S = AsString();
    if (!TryStrToInt64(S, R))
        throw EConvertError("'" + S + "' is not a valid integer value");
    return R;
}

// Goes through the 64-bit read so that the range is tested before narrowing; a value outside it
// raises instead of wrapping.
std::int32_t TIB_Column::AsInteger() const {
    const std::int64_t V = AsInt64();
    if (V < INT32_MIN || V > INT32_MAX)
        throw EConvertError("Value " + std::to_string(V) + " of " + FieldName + " is out of integer range");
    return static_cast<std::int32_t>(V);
}

double TIB_Column::AsDouble() const {
    if (IsNull())
        return 0;
    const TValue V = Value();
    if (IsIntType(V.Type))
        return V.Scale < 0 ? static_cast<double>(AsInt64Raw(V)) / static_cast<double>(Pow10(-V.Scale))
                           : static_cast<double>(AsInt64Raw(V) * Pow10(V.Scale));
    switch (V.Type) {
    case SQL_FLOAT:
        return LoadBytes<float>(V.Data);
    case SQL_DOUBLE:
        return LoadBytes<double>(V.Data);
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
        // AsDateTime falls back to AsDouble for other types; the two do not call each other
        // endlessly because AsDateTime handles these three itself.
        return AsDateTime();
    case SQL_BOOLEAN:
        return *V.Data != 0 ? 1 : 0;
    }
    double R = 0;
    const std::string S = AsString();
    if (!TryStrToFloat(S, R))
        throw EConvertError("'" + S + "' is not a valid floating point value");
    return R;
}

Currency TIB_Column::AsCurrency() const {
    if (IsNull())
        return {};
    const TValue V = Value();
    if (IsIntType(V.Type)) {
        // Scaled counts ten-thousandths, so the stored integer is only shifted, without a double
        // between. 1234 at scale -2 has Shift 2 and gives 123400, which is 12.34; 1234567 at scale
        // -6 has Shift -2 and is rounded to 12346, which is 1.2346.
        const int Shift = V.Scale + 4;
        const std::int64_t Raw = AsInt64Raw(V);
        return {Shift >= 0 ? Raw * Pow10(Shift) : DivRound(Raw, -Shift)};
    }
    if (IsTextType(V.Type) || V.Type == SQL_BLOB) {
        Currency R;
        const std::string S = AsString();
        if (!TryStrToCurr(S, R))
            throw EConvertError("'" + S + "' is not a valid currency value");
        return R;
    }
    return {static_cast<std::int64_t>(std::llround(AsDouble() * Currency::Scale))};
}

// Text is compared without regard to case, and AsString has already removed the padding of a CHAR.
// Other text falls through to AsInt64, so "1" is true, "0" is false, and text that is no number
// raises.
bool TIB_Column::AsBoolean() const {
    if (IsNull())
        return false;
    const TValue V = Value();
    if (V.Type == SQL_BOOLEAN)
        return *V.Data != 0;
    if (IsTextType(V.Type)) {
        std::string S = AsString();
        for (char& C : S)
            C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
        if (S == "TRUE" || S == "T" || S == "Y" || S == "YES")
            return true;
        if (S == "FALSE" || S == "F" || S == "N" || S == "NO" || S.empty())
            return false;
    }
    return AsInt64() != 0;
}

TDateTime TIB_Column::AsDateTime() const {
    if (IsNull())
        return 0;
    const TValue V = Value();
    switch (V.Type) {
    case SQL_TIMESTAMP:
        return FromIscTimestamp(LoadBytes<ISC_TIMESTAMP>(V.Data));
    case SQL_TYPE_DATE:
        return FromIscDate(LoadBytes<ISC_DATE>(V.Data));
    case SQL_TYPE_TIME:
        return FromIscTime(LoadBytes<ISC_TIME>(V.Data));
    }
    if (IsTextType(V.Type))
        return StrToDateTime(AsString());
    return AsDouble();
}

std::string TIB_Column::Bytes() const { return AsString(); }

void TIB_Column::RequireParam() const {
    if (!FIsParam)
        IBRaise("Column " + FieldName + " is read-only");
}

// Sets type and bytes together and clears the null flag, so a setter called after SetIsNull(true)
// makes the parameter non-null again.
void TIB_Column::SetRaw(int Type, int Scale, int SubType, std::string_view Bytes) {
    RequireParam();
    FValType = Type;
    FValScale = Scale;
    FValSubType = SubType;
    // The bytes are copied because the typed setters pass views of their own arguments and locals,
    // which are gone before Bind runs.
    FValue.assign(Bytes);
    FNull = 0;
}

void TIB_Column::SetAsString(std::string_view Value) {
    // The text is sent in the character set of the placeholder. A blob's descriptor carries that
    // in its scale, since the sub type there tells text from binary.
    const int CharSet = IsTextType(FType) ? FSubType : (FType == SQL_BLOB ? FScale : 0);
    SetRaw(SQL_TEXT, 0, CharSet, Value);
}

void TIB_Column::SetBytes(std::string_view Value) { SetRaw(SQL_TEXT, 0, IsTextType(FType) ? FSubType : 0, Value); }

void TIB_Column::SetAsInt64(std::int64_t Value) {
    SetRaw(SQL_INT64, 0, 0, {reinterpret_cast<const char*>(&Value), sizeof Value});
}

void TIB_Column::SetAsDouble(double Value) {
    SetRaw(SQL_DOUBLE, 0, 0, {reinterpret_cast<const char*>(&Value), sizeof Value});
}

void TIB_Column::SetAsCurrency(Currency Value) {
    SetRaw(SQL_INT64, -4, 0, {reinterpret_cast<const char*>(&Value.Scaled), sizeof Value.Scaled});
}

void TIB_Column::SetAsBoolean(bool Value) {
    if (FType == SQL_BOOLEAN) {
        const char B = Value ? 1 : 0;
        SetRaw(SQL_BOOLEAN, 0, 0, {&B, 1});
    } else {
        SetAsInt64(Value ? 1 : 0);
    }
}

void TIB_Column::SetAsDateTime(TDateTime Value) {
    // The whole value is rounded before it is split, so a time just short of midnight moves a DATE
    // parameter to the next day and gives a TIME parameter 0:00.
    const ISC_TIMESTAMP T = ToIscTimestamp(Value);
    if (FType == SQL_TYPE_DATE)
        SetRaw(SQL_TYPE_DATE, 0, 0, {reinterpret_cast<const char*>(&T.timestamp_date), sizeof T.timestamp_date});
    else if (FType == SQL_TYPE_TIME)
        SetRaw(SQL_TYPE_TIME, 0, 0, {reinterpret_cast<const char*>(&T.timestamp_time), sizeof T.timestamp_time});
    else
        SetRaw(SQL_TIMESTAMP, 0, 0, {reinterpret_cast<const char*>(&T), sizeof T});
}

// Leaves Var pointing into this column (FValue, FNull, FBoundBlob), so the column must stay in
// place and unchanged until the statement has run. PlaceholderType is the type the server
// described, which decides whether a blob has to be written.
void TIB_Column::Bind(XSQLVAR& Var, int PlaceholderType) {
    const int Placeholder = PlaceholderType & ~1;
    if (FNull != 0) {
        static const char Zeros[32] = {};
        // A null goes out as empty nullable text whatever the placeholder's type, with the
        // indicator at -1; sqldata still points to real memory.
        Var.sqltype = static_cast<short>(SQL_TEXT | 1);
        Var.sqlscale = 0;
        Var.sqlsubtype = 0;
        Var.sqllen = 0;
        Var.sqldata = const_cast<char*>(Zeros);
        Var.sqlind = &FNull;
        return;
    }
    if (Placeholder == SQL_BLOB) {
        // Text is taken from FValue as it stands, because AsString would strip trailing blanks
        // from it; other types are written as their text form.
        const std::string Data = FValType == SQL_TEXT ? FValue : AsString();
        if (IBMonitoring(mgBlob))
            IBMonitorOut("[Blob] Write: " + std::to_string(Data.size()) + " bytes");
        ISC_STATUS_ARRAY Status;
        isc_blob_handle Blob = 0;
        FBoundBlob = {};
        isc_create_blob2(Status, FStatement.DBHandle(), FStatement.TRHandle(), &Blob, &FBoundBlob, 0, nullptr);
        FStatement.Connection()->Check(Status);
        for (std::size_t At = 0; At < Data.size();) {
            // A segment's length is an unsigned short, so the data goes in parts: 70000 bytes are
            // written as 32768, 32768 and 4464. Empty data writes no segment and yields an empty
            // blob.
            const auto Part = static_cast<unsigned short>(std::min<std::size_t>(Data.size() - At, 32768));
            if (isc_put_segment(Status, &Blob, Part, Data.data() + At) != 0) {
                ISC_STATUS_ARRAY Ignored;
                // Cancelling discards the half-written blob, and its separate status vector keeps
                // the original error for Check.
                isc_cancel_blob(Ignored, &Blob);
                FStatement.Connection()->Check(Status);
            }
            At += Part;
        }
        isc_close_blob(Status, &Blob);
        FStatement.Connection()->Check(Status);
        Var.sqltype = static_cast<short>(SQL_BLOB | 1);
        Var.sqlscale = 0;
        Var.sqllen = sizeof(ISC_QUAD);
        Var.sqldata = reinterpret_cast<char*>(&FBoundBlob);
        Var.sqlind = &FNull;
        return;
    }
    // sqllen is a signed short and could not hold a greater length; longer values fit only a blob
    // placeholder, handled above.
    if (FValType == SQL_TEXT && FValue.size() > 32767)
        IBRaise("Value of " + std::to_string(FValue.size()) + " bytes is too long for a parameter");
    Var.sqltype = static_cast<short>(FValType | 1);
    Var.sqlscale = static_cast<short>(FValScale);
    Var.sqlsubtype = static_cast<short>(FValSubType);
    Var.sqllen = static_cast<short>(FValue.size());
    Var.sqldata = FValue.data();
    Var.sqlind = &FNull;
}

} // namespace ombrel
