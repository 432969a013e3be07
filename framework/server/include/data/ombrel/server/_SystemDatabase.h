// What every concrete connector shares: the native bases that wrap one object of a database pack
// (a dataset, cursor, column, parameter or transaction) behind the connector model's operations,
// a field's display text for controls (FormatDBField), and the helpers that read and write
// fixed-width little-endian values on byte streams (the file-blob container's format).
//
// Ownership: a native field or parameter keeps its pack column as a plain handle (the pack's
// dataset owns it); a concrete record set or transaction holds its pack's statement, result or
// transaction by type.
// Threads: like the record set they belong to, one thread at a time.
#pragma once

#include <ombrel/runtime/FacadeTypes.h>
#include <ombrel/runtime/Locales.h>
#include <ombrel/runtime/RichText.h>
#include <ombrel/server/ServiceConnector.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace ombrel {

class TNativeDBField : public TAnyDBField {
    OMBREL_DECLARE_CLASS(TNativeDBField, TAnyDBField)
public:
    TNativeDBField() = default;
    TNativeDBField(std::string_view AName, TDBColumnHandle AHandle, TAnyDBRecordset& ARecordset);

    // Name.
    std::string DisplayName() const override;
    // Reads as 0; setting it does nothing.
    int32_t GetProperty_TimeZoneOffset() const override { return 0; }
    void SetProperty_TimeZoneOffset(int32_t) override {}
    // "?cls=Blob&ds=<table>&cn=<column>&kn=<key name>&kv=<key value>" after the base URL, each
    // value percent-encoded; with XHTMLCompatible "&amp;" joins the parts and the column is the
    // description's SysName, otherwise this field's Name. Hyperlink is not used.
    std::string AsURL(const TDBFieldInfo& Description, bool Hyperlink, bool XHTMLCompatible) const override;

    TDBColumnHandle Handle = nullptr; // not owned
};

class TNativeDBParameter : public TAnyDBParameter {
    OMBREL_DECLARE_CLASS(TNativeDBParameter, TAnyDBParameter)
public:
    TNativeDBParameter() = default;
    TNativeDBParameter(std::string_view AName, TDBColumnHandle AHandle, TAnyDBRecordset& ARecordset);

    TDBColumnHandle Handle = nullptr; // not owned
};

class TNativeDBRecordset : public TAnyDBRecordset {
public:
    using TAnyDBRecordset::TAnyDBRecordset;

    // Clears fields and parameters.
    virtual void Init();
    // Clears the fields.
    virtual void Done();
    // A new field (parameter) of FieldClass (ParameterClass), appended to the list and returned.
    virtual TAnyDBField* CreateField(std::string_view Name, TDBColumnHandle ColumnHandle);
    virtual TAnyDBParameter* CreateParameter(std::string_view Name, TDBColumnHandle ParamHandle);
    // Opens or closes the record set when Active changes; nothing when it does not.
    void SetProperty_Active(bool Value) override;
};

// A pack's transaction: the concrete class holds the pack's transaction (or connection) by type.
class TNativeDBTransaction : public TAnyDBTransaction {
public:
    using TAnyDBTransaction::TAnyDBTransaction;
};

// The part of a date-time a control shows (the locale formatting's mode).
enum TDateTimeSelector : int32_t { dtsDateAndTime = 0, dtsDateOnly = 1, dtsTimeOnly = 2 };

// Time-only for a time field, date-only for a date field, otherwise both.
TDateTimeSelector DateTimeSelectorOf(const TAnyDBField& Field);

// The display text of Field's value for a control: empty for null; "( <display name> )" for a
// blob that is not text; numbers with a display format or locale and every currency field by
// the locale formatting; date-times likewise with the field's time-zone offset and Selector;
// otherwise the text (as rich text when DefaultAttrs is given; for FormatType "HTML" escaped
// once: "&", "<", ">" and the double quote as entities), converted from the database
// character set to the browser's.
std::string FormatDBField(const TAnyDBField& Field, const TRichTextDefaultAttrs* DefaultAttrs,
                          std::string_view DisplayFormat, const TLocaleInfo* Locale, std::string_view DBCharSet,
                          std::string_view FormatType, TDateTimeSelector Selector);
std::string FormatDBField(const TAnyDBField& Field, const TRichTextDefaultAttrs* DefaultAttrs,
                          std::string_view DisplayFormat, const TLocaleInfo* Locale, std::string_view DBCharSet,
                          std::string_view FormatType);

// ---------------------------------------------------------------------------------------------
// Byte streams: a read position over bytes; writers append. All integers are little-endian.

struct TByteReader {
    std::string_view Bytes;
    std::size_t Position = 0;
};

// Readers never raise and never read past the end: a value cut short reads as far as it goes.
// At or past the end.
bool EOS(const TByteReader& Stream);
// 4 bytes as a signed 32-bit integer; missing bytes read as 0 (0 at the end).
int32_t ReadInteger(TByteReader& Stream);
// Empty at the end; else a 32-bit length n, then n bytes (empty for n <= 0; the bytes that
// remain when fewer than n do).
std::string ReadString(TByteReader& Stream);
// 8 bytes as a date-time; the current time (and the end) when fewer than 8 remain.
TDateTime ReadServerDateTime(TByteReader& Stream);
// 1 byte; 0 at the end.
uint8_t ReadByte(TByteReader& Stream);
// Moves past Length bytes (to the end at most); nothing for Length <= 0.
void SkipBytes(TByteReader& Stream, int32_t Length);

void WriteInteger(std::string& Stream, int32_t Value);
void WriteString(std::string& Stream, std::string_view Text);
void WriteDateTime(std::string& Stream, TDateTime Value);
void WriteByte(std::string& Stream, uint8_t Value);

// Every "\" becomes "/".
std::string CorrectFileSeparator(std::string Path);

} // namespace ombrel
