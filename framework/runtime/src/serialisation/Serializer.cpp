/*
 * Gives the serializer base class its default behaviour. The text, list and object operations do
 * nothing here, and derived serializers supply them, while the typed readers and writers are
 * complete and work through two of those operations, ReadString and WriteString. A writer turns
 * its value into text, using NilString for the nil marker of types that have one; the matching
 * reader fetches the text and turns it back. Empty text means that nothing was read: number,
 * Boolean and enum readers then keep the caller's value, while date and time readers set 0.
 */
#include <ombrel/runtime/Serializer.h>

#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/runtime/FrameworkUtils.h>
#include <ombrel/runtime/NilValues.h>
#include "SystemSerialiser.h"

namespace ombrel {

OMBREL_DEFINE_CLASS(TSerializer)

namespace {
// Built on the first call and kept, so WriteDouble formats the nil marker once instead of for each
// value it writes.
const std::string& NilRealText() {
    static const std::string Text = FloatToStr(NilReal);
    return Text;
}
// A nil float holds NilReal rounded to single precision. Comparing a float with the double itself
// could miss it, so ReadFloat and WriteFloat both use this rounded value.
constexpr float NilSingle = static_cast<float>(NilReal);
} // namespace

std::string TSerializer::GetToken() { return {}; }
void TSerializer::Put(std::string_view) {}
void TSerializer::PutLn(std::string_view) {}
void TSerializer::Get(std::string&) {}
void TSerializer::GetLn(std::string&) {}
std::string TSerializer::Peek() { return {}; }
bool TSerializer::GetLine(std::string&) { return true; }
bool TSerializer::PutLine(std::string_view) { return false; }
bool TSerializer::Write(std::string_view) { return false; }

void TSerializer::ExpectText(std::size_t) {}
// A serializer that reads no text has no line to report, so the XML tree reader goes on with what it
// has; the text serializers raise from their own.
void TSerializer::ParseError(std::string_view) {}
void TSerializer::Flush() {}

// Zero stands for "no moment" and is written as NilString, which StrtoDT turns back into 0. With
// XMLDateTimeFormat off, dates and full moments share one layout that includes the time.
std::string TSerializer::DTtoStr(TDateTimeFormat Format, TDateTime DT) {
    if (DT == 0)
        return std::string(NilString);
    if (XMLDateTimeFormat) {
        switch (Format) {
        case TDateTimeFormat::dtf_datetime:
            return DateTimeToXML(DT);
        case TDateTimeFormat::dtf_date:
            return DateToXML(DT);
        case TDateTimeFormat::dtf_time:
            return TimeToXML(DT);
        }
    }
    if (Format == TDateTimeFormat::dtf_time)
        return TimeToStr(DT);
    return FormatDateTime("yyyy/mm/dd hh:mm:ss", DT);
}

// The inverse of DTtoStr, and it must follow the same XMLDateTimeFormat setting as the writer did.
TDateTime TSerializer::StrtoDT(std::string_view S, TDateTimeFormat Format) {
    if (S == NilString)
        return 0;
    try {
        if (XMLDateTimeFormat) {
            switch (Format) {
            case TDateTimeFormat::dtf_datetime:
                return XMLToDateTime(S);
            case TDateTimeFormat::dtf_date:
                return XMLToDate(S);
            case TDateTimeFormat::dtf_time:
                return XMLToTime(S);
            }
        }
        return Format == TDateTimeFormat::dtf_time ? StrToTime(S) : StrToDateTime(S);
    } catch (const std::exception&) {
        // Malformed text ends as 0, the same result as the nil text, so a caller can't tell the
        // two apart.
        return 0;
    }
}

// Answers yes for each name, so a caller that asks first still goes on to read; with the
// ReadString below it then gets no text.
bool TSerializer::ChildExist(std::string_view) { return true; }
// Leaves the string as it came. The typed readers pass in an empty one, so an override reports a
// missing value by not touching it.
void TSerializer::ReadString(std::string_view, std::string&) {}
void TSerializer::WriteString(std::string_view, std::string_view) {}

// Three outcomes besides a parsed number: empty text keeps I, the nil text gives NilInteger, and
// text that is no integer gives 0.
void TSerializer::ReadInteger(std::string_view Name, std::int32_t& I) {
    std::string S;
    ReadString(Name, S);
    if (S.empty())
        return;
    I = S == NilString ? NilInteger : StrToIntDef(S, 0);
}

void TSerializer::WriteInteger(std::string_view Name, std::int32_t I) {
    WriteString(Name, I == NilInteger ? std::string(NilString) : IntToStr(I));
}

void TSerializer::ReadBoolean(std::string_view Name, std::uint8_t& B) {
    std::string S;
    ReadString(Name, S);
    if (S.empty())
        return;
    // Text other than the nil text, "true" or "1" gives 0, so "True" reads as false.
    B = S == NilString ? NilBoolean : static_cast<std::uint8_t>(SystemSerialiser::StrToBool(S));
}

void TSerializer::WriteBoolean(std::string_view Name, std::uint8_t B) {
    WriteString(Name, B == NilBoolean ? std::string(NilString) : SystemSerialiser::BoolToStr(B));
}

void TSerializer::ReadFloat(std::string_view Name, float& F) {
    std::string S;
    ReadString(Name, S);
    if (S.empty())
        return;
    F = S == NilString ? NilSingle : static_cast<float>(StrToFloat(S));
}

void TSerializer::WriteFloat(std::string_view Name, float F) {
    WriteString(Name, F == NilSingle ? std::string(NilString) : FloatToStr(F));
}

void TSerializer::ReadDouble(std::string_view Name, double& D) {
    std::string S;
    ReadString(Name, S);
    if (S.empty())
        return;
    D = S == NilString ? NilReal : StrToFloat(S);
}

void TSerializer::WriteDouble(std::string_view Name, double D) {
    std::string Text = FloatToStr(D);
    // Compares texts rather than doubles: a value that differs from NilReal only beyond the digits
    // FloatToStr prints is still written as nil.
    WriteString(Name, Text == NilRealText() ? std::string(NilString) : Text);
}

namespace {
// Shared by the three moment readers. Unlike the number readers it overwrites DT when there is no
// text, because 0 already means "no moment".
void ReadMoment(TSerializer& Self, std::string_view Name, TDateTime& DT, TDateTimeFormat Format) {
    std::string S;
    Self.ReadString(Name, S);
    DT = S.empty() ? 0 : Self.StrtoDT(S, Format);
}
} // namespace

void TSerializer::ReadDateTime(std::string_view Name, TDateTime& DT) {
    ReadMoment(*this, Name, DT, TDateTimeFormat::dtf_datetime);
}
void TSerializer::WriteDateTime(std::string_view Name, TDateTime DT) {
    // Zero must not take this shortcut; it has to reach DTtoStr below to be written as the nil
    // text.
    if (DT != 0 && XMLDateTimeFormat) {
        // DTtoStr's text without a string of its own (a page of records writes several per row).
        TDateTimeXMLRoom Room;
        WriteString(Name, DateTimeToXML(DT, Room));
        return;
    }
    WriteString(Name, DTtoStr(TDateTimeFormat::dtf_datetime, DT));
}
void TSerializer::ReadDate(std::string_view Name, TDateTime& DT) {
    ReadMoment(*this, Name, DT, TDateTimeFormat::dtf_date);
}
void TSerializer::WriteDate(std::string_view Name, TDateTime DT) {
    WriteString(Name, DTtoStr(TDateTimeFormat::dtf_date, DT));
}
void TSerializer::ReadTime(std::string_view Name, TDateTime& DT) {
    ReadMoment(*this, Name, DT, TDateTimeFormat::dtf_time);
}
void TSerializer::WriteTime(std::string_view Name, TDateTime DT) {
    WriteString(Name, DTtoStr(TDateTimeFormat::dtf_time, DT));
}

// EnumValues lists the names in ordinal order, separated by bars. With "a|b|c" and the text "c",
// two names are cut off and Value becomes 2. The comparison is exact, including case.
void TSerializer::ReadEnum(std::string_view Name, std::uint8_t& Value, std::string_view EnumValues) {
    std::string S;
    ReadString(Name, S);
    if (S.empty())
        return;
    std::uint8_t Ordinal = 0;
    std::string_view Rest = EnumValues;
    while (true) {
        const auto Bar = Rest.find('|');
        if (Rest.substr(0, Bar) == S) {
            Value = Ordinal;
            return;
        }
        if (Bar == std::string_view::npos)
            break;
        Rest.remove_prefix(Bar + 1);
        ++Ordinal;
    }
    // A name that isn't in the list falls back to the first ordinal, whereas empty text has left
    // Value alone.
    Value = 0;
}

// Cuts Value names off the front and writes the next one: with "a|b|c", 1 writes "b". A Value past
// the end stops at the last name, so 5 writes "c", and a negative one writes "a".
void TSerializer::WriteEnum(std::string_view Name, std::int32_t Value, std::string_view EnumValues) {
    std::string_view Rest = EnumValues;
    for (std::int32_t i = 0; i < Value; ++i) {
        const auto Bar = Rest.find('|');
        if (Bar == std::string_view::npos)
            break;
        Rest.remove_prefix(Bar + 1);
    }
    WriteString(Name, Rest.substr(0, Rest.find('|')));
}

// There is no nil marker for this type: WriteInt64 writes each value as digits, and text that
// doesn't parse reads as 0.
void TSerializer::ReadInt64(std::string_view Name, std::int64_t& I) {
    std::string S;
    ReadString(Name, S);
    if (S.empty())
        return;
    if (!TryStrToInt64(S, I))
        I = 0;
}

void TSerializer::WriteInt64(std::string_view Name, std::int64_t I) { WriteString(Name, IntToStr(I)); }

void TSerializer::ReadCurrency(std::string_view Name, Currency& C) {
    std::string S;
    ReadString(Name, S);
    if (S.empty())
        return;
    if (!TryStrToCurr(S, C))
        C = Currency{};
}

void TSerializer::WriteCurrency(std::string_view Name, Currency C) { WriteString(Name, CurrToStr(C)); }

void TSerializer::ReadObject(std::string_view, TSerializable*) {}
void TSerializer::WriteObject(std::string_view, TSerializable*) {}
TOwned<TSerializable> TSerializer::ReadPolyObject(std::string_view, TClass) { return nullptr; }
void TSerializer::WritePolyObject(std::string_view, TSerializable*) {}
void TSerializer::WriteEncodedArray(std::string_view, TAbstractList*) {}
void TSerializer::ReadEncodedArray(std::string_view, TAbstractList*) {}
void TSerializer::ReadList(std::string_view, TAbstractList*) {}
void TSerializer::WriteList(std::string_view, TAbstractList*) {}
void TSerializer::ReadPolyList(std::string_view, TAbstractList*) {}
void TSerializer::WritePolyList(std::string_view, TAbstractList*) {}
void TSerializer::ReadStrings(std::string_view, TStringList*) {}
void TSerializer::WriteStrings(std::string_view, TStringList*) {}
void TSerializer::WriteEncodedStrings(std::string_view, TStringList*) {}
void TSerializer::ReadEncodedStrings(std::string_view, TStringList*) {}
void TSerializer::ReadNames(TStringList*) {}
void TSerializer::ReadNamesAndValues(TStringList*) {}

std::string TSerializer::GetIndent() const { return Blanks(IndentSize * Indent); }

// Name may carry attributes after a blank. "Item a:b" stays whole in the start tag unless
// ShortXMLTag is set, which cuts it to "Item".
std::string TSerializer::StartTag(std::string_view Name) const { return ShortXMLTag ? Head(Name) : std::string(Name); }

// Drops the attributes whatever ShortXMLTag says, since an XML end tag can't carry them.
std::string TSerializer::EndTag(std::string_view Name) const { return Head(Name); }

} // namespace ombrel
