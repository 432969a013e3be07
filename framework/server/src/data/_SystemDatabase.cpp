/*
 * Supports record sets with field and parameter creation, blob addresses, display text and a small
 * byte-stream format. A native record set makes its fields and parameters through class objects,
 * so a derived record set decides their concrete types. Display text is produced by trying null,
 * binary, number and date-time in turn before falling back to stored text. The stream readers
 * share one position inside TByteReader and stop at the end of its bytes, while the writers append
 * to a string in the matching layout.
 */
#include <ombrel/server/_SystemDatabase.h>
#include <ombrel/runtime/WebControlsQuote.h>

#include <ombrel/server/DBFieldInfo.h>
#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/runtime/FacadeEncoding.h>
#include <ombrel/runtime/FrameworkUtils.h>
#include <ombrel/runtime/LocaleTypeMethods.h>
#include <ombrel/runtime/Serializable.h>
#include <ombrel/server/URLEncoding.h>

#include "DataCatalog.h"

#include <algorithm>
#include <cstring>

namespace ombrel {

OMBREL_DEFINE_CLASS(TNativeDBField)
OMBREL_DEFINE_CLASS(TNativeDBParameter)

namespace {

// A value of the blob address: percent-encoded, the single quote too, so that no value ends an
// attribute or adds a parameter.
std::string EncodeURLValue(std::string_view Value) {
    std::string Encoded = encodeURIComponent(Value);
    std::string Result;
    // Encoding the quote in a second pass turns O'Brien into O%27Brien.
    for (char c : Encoded)
        if (c == '\'')
            Result += "%27";
        else
            Result += c;
    return Result;
}

} // namespace

// Native bases ------------------------------------------------------------------------------

TNativeDBField::TNativeDBField(std::string_view AName, TDBColumnHandle AHandle, TAnyDBRecordset& ARecordset)
    : Handle(AHandle) {
    Name = AName;
    Recordset = &ARecordset;
}

std::string TNativeDBField::DisplayName() const { return Name; }

// Builds the address from the row the record set stands on: the key column comes from the
// catalogue, its value from the sibling field of that name. Without a record set, key name or key
// field, kv stays empty and the address is still returned. XHTMLCompatible changes two things, the
// separator and whether cn carries the system name or this field's own name.
std::string TNativeDBField::AsURL(const TDBFieldInfo& Description, bool, bool XHTMLCompatible) const {
    std::string KeyName = DataCatalog().TableKeyField(Description.TableName);
    std::string KeyValue;
    if (const TAnyDBField* Key = Recordset && !KeyName.empty() ? Recordset->FindField(KeyName) : nullptr)
        KeyValue = Key->GetProperty_AsString();
    std::string_view Amp = XHTMLCompatible ? "&amp;" : "&";
    std::string URL = "?cls=Blob";
    URL += Amp;
    URL += "ds=" + EncodeURLValue(Description.TableSysName);
    URL += Amp;
    URL += "cn=" + EncodeURLValue(XHTMLCompatible ? Description.SysName : Name);
    URL += Amp;
    URL += "kn=" + EncodeURLValue(KeyName);
    URL += Amp;
    URL += "kv=" + EncodeURLValue(KeyValue);
    return PrependURLWithBaseURL(URL);
}

TNativeDBParameter::TNativeDBParameter(std::string_view AName, TDBColumnHandle AHandle, TAnyDBRecordset& ARecordset)
    : Handle(AHandle) {
    Name = AName;
    Recordset = &ARecordset;
}

void TNativeDBRecordset::Init() {
    ClearFields();
    ClearParams();
}

// Parameters stay in place here, whereas Init drops them together with the fields.
void TNativeDBRecordset::Done() { ClearFields(); }

TAnyDBField* TNativeDBRecordset::CreateField(std::string_view Name, TDBColumnHandle ColumnHandle) {
    TAnyDBField* Field = FieldClass().Create(Name, ColumnHandle, *this);
    AddField(Field);
    return Field;
}

TAnyDBParameter* TNativeDBRecordset::CreateParameter(std::string_view Name, TDBColumnHandle ParamHandle) {
    TAnyDBParameter* Param = ParameterClass().Create(Name, ParamHandle, *this);
    AddParam(Param);
    return Param;
}

void TNativeDBRecordset::SetProperty_Active(bool Value) {
    // Setting the current state again is a no-op, so an open record set is not opened twice.
    if (Value == GetProperty_Active())
        return;
    if (Value)
        Open();
    else
        Close();
}

// Display text ----------------------------------------------------------------------------------

TDateTimeSelector DateTimeSelectorOf(const TAnyDBField& Field) {
    if (Field.IsTime())
        return dtsTimeOnly;
    if (Field.IsDate())
        return dtsDateOnly;
    return dtsDateAndTime;
}

std::string FormatDBField(const TAnyDBField& Field, const TRichTextDefaultAttrs* DefaultAttrs,
                          std::string_view DisplayFormat, const TLocaleInfo* Locale, std::string_view DBCharSet,
                          std::string_view FormatType, TDateTimeSelector Selector) {
    if (Field.GetProperty_IsNull())
        return {};
    // A binary blob has no readable text, so a field displayed as Photo yields "( Photo )".
    if (Field.IsBlob() && !Field.IsText())
        return "( " + Field.DisplayName() + " )";
    bool Formatted = !DisplayFormat.empty() || Locale;
    // A plain number with neither format nor locale falls through to its stored text, but a
    // currency field is formatted even then.
    if ((Field.IsNumeric() && Formatted) || Field.IsCurrency()) {
        if (Field.IsCurrencyDataType())
            return Currency_ToLocaleString(Field.GetProperty_AsCurrency(), DisplayFormat, Locale, "");
        return Extended_ToLocaleString(static_cast<double>(Field.GetProperty_AsExtended()), DisplayFormat, Locale, "");
    }
    if (Field.IsDateTime() && Formatted)
        return TDateTime_ToLocaleString(Field.GetProperty_AsDateTime(), DisplayFormat,
                                        Field.GetProperty_TimeZoneOffset(), Selector, Locale);
    std::string Text = Field.GetProperty_AsString();
    // HTML output gets the stored text escaped once, here; PDF output draws it as it is.
    const bool Html = FormatType == "HTML";
    if (DefaultAttrs)
        Text = WideStringToUtf8(MakeRichText(Utf8ToWideString(Text), DisplayFormat, *DefaultAttrs, FormatType, Html));
    else if (Html)
        Text = webcontrols::EnQuote(Text);
    // Only text that reached this point is converted between character sets; formatted numbers and
    // dates have already returned.
    return ChangeEncoding(Text, DBCharSet, BrowserCharSetToDatabaseCharSet(DataCatalog().BrowserCharSet()));
}

std::string FormatDBField(const TAnyDBField& Field, const TRichTextDefaultAttrs* DefaultAttrs,
                          std::string_view DisplayFormat, const TLocaleInfo* Locale, std::string_view DBCharSet,
                          std::string_view FormatType) {
    return FormatDBField(Field, DefaultAttrs, DisplayFormat, Locale, DBCharSet, FormatType, DateTimeSelectorOf(Field));
}

// Byte streams ----------------------------------------------------------------------------------

bool EOS(const TByteReader& Stream) { return Stream.Position >= Stream.Bytes.size(); }

namespace {

// Testing EOS first keeps the unsigned subtraction from wrapping to a huge count when Position
// lies beyond the end.
std::size_t Remaining(const TByteReader& Stream) { return EOS(Stream) ? 0 : Stream.Bytes.size() - Stream.Position; }

} // namespace

// Assembles four bytes, lowest first: 44, 1, 0, 0 give 44 + 256 = 300. ReadByte supplies 0 past
// the end, so a truncated integer keeps the bytes it has and reads the rest as zero.
int32_t ReadInteger(TByteReader& Stream) {
    uint32_t Value = 0;
    for (int i = 0; i < 4; ++i)
        Value |= static_cast<uint32_t>(ReadByte(Stream)) << (8 * i);
    return static_cast<int32_t>(Value);
}

std::string ReadString(TByteReader& Stream) {
    if (EOS(Stream))
        return {};
    int32_t Length = ReadInteger(Stream);
    if (Length <= 0)
        return {};
    // The stored length is capped by what is left: a length of 10 with 4 bytes remaining returns
    // those 4 and leaves the stream at its end.
    std::size_t Count = std::min(static_cast<std::size_t>(Length), Remaining(Stream));
    std::string Result(Stream.Bytes.substr(Stream.Position, Count));
    Stream.Position += Count;
    return Result;
}

TDateTime ReadServerDateTime(TByteReader& Stream) {
    TDateTime Value;
    if (Remaining(Stream) < sizeof Value) {
        // A partial value is consumed whole, so later reads meet the end of the stream instead of
        // its leftover bytes; the caller gets the current time.
        Stream.Position = Stream.Bytes.size();
        return Now();
    }
    // Copying bytes avoids an unaligned read, as Position can be at any offset. The value keeps
    // the machine's own byte order, unlike the integers, and WriteDateTime does the same.
    std::memcpy(&Value, Stream.Bytes.data() + Stream.Position, sizeof Value);
    Stream.Position += sizeof Value;
    return Value;
}

uint8_t ReadByte(TByteReader& Stream) {
    if (EOS(Stream))
        return 0;
    return static_cast<uint8_t>(Stream.Bytes[Stream.Position++]);
}

void SkipBytes(TByteReader& Stream, int32_t Length) {
    // Zero and negative lengths leave the position alone, and a length that is too large stops at
    // the end.
    if (Length > 0)
        Stream.Position += std::min(static_cast<std::size_t>(Length), Remaining(Stream));
}

void WriteInteger(std::string& Stream, int32_t Value) {
    for (int i = 0; i < 4; ++i)
        Stream += static_cast<char>((static_cast<uint32_t>(Value) >> (8 * i)) & 0xFF);
}

void WriteString(std::string& Stream, std::string_view Text) {
    // The prefix counts bytes, not characters. Empty text is written as four zero bytes, which
    // ReadString turns back into an empty string.
    WriteInteger(Stream, static_cast<int32_t>(Text.size()));
    Stream += Text;
}

void WriteDateTime(std::string& Stream, TDateTime Value) {
    char Bytes[sizeof Value];
    std::memcpy(Bytes, &Value, sizeof Value);
    Stream.append(Bytes, sizeof Value);
}

void WriteByte(std::string& Stream, uint8_t Value) { Stream += static_cast<char>(Value); }

std::string CorrectFileSeparator(std::string Path) {
    for (char& c : Path)
        if (c == '\\')
            c = '/';
    return Path;
}

} // namespace ombrel
