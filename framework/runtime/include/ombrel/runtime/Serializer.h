#pragma once
// TSerializer: the one interface through which a serialisable object writes and reads its
// fields by name. The base fixes the text form of every typed value: each typed write turns
// the value into text and calls WriteString, each typed read calls ReadString and converts
// the text back, so a concrete serializer (XML element, XML text, JSON request) only moves
// named strings, objects and lists. No typed read or write raises because of the text.

#include <cstdint>
#include <string>
#include <string_view>

#include <ombrel/runtime/AbstractList.h>
#include <ombrel/runtime/FacadeTypes.h>
#include <ombrel/runtime/Serializable.h>

namespace ombrel {

class TStringList;

enum class TDateTimeFormat : std::uint8_t { dtf_datetime, dtf_date, dtf_time };

class TSerializer : public TSerializable {
    OMBREL_DECLARE_CLASS(TSerializer, TSerializable)
public:
    static constexpr std::int32_t IndentSize = 4;

    // Date-times as XML texts ("2015-12-07T13:45:00.250Z"); when false "yyyy/mm/dd hh:mm:ss".
    bool XMLDateTimeFormat = true;
    // Start tags carry only the first word of a name, without the attributes after it.
    bool ShortXMLTag = false;
    // Attributes carrying the polymorphic type (xsi:type) are written.
    bool Encoded = false;
    // Nesting level of text output.
    std::int32_t Indent = 0;

    // Token and line operations of text serializers; the base does nothing.
    virtual std::string GetToken();
    virtual void Put(std::string_view S);
    virtual void PutLn(std::string_view S);
    virtual void Get(std::string& S);
    virtual void GetLn(std::string& S);
    virtual std::string Peek();
    virtual bool GetLine(std::string& S); // true, S untouched
    virtual bool PutLine(std::string_view S);
    virtual bool Write(std::string_view S);
    // Room for Bytes more bytes of text about to be written (a hint; the base does nothing).
    virtual void ExpectText(std::size_t Bytes);
    virtual void ParseError(std::string_view Msg);
    virtual void Flush();

    // 0 gives NilString; otherwise the XML or local text of the chosen part.
    virtual std::string DTtoStr(TDateTimeFormat Format, TDateTime DT);
    // NilString, a text that does not convert or a conversion error give 0; never raises.
    virtual TDateTime StrtoDT(std::string_view S, TDateTimeFormat Format);

    virtual bool ChildExist(std::string_view Name);
    virtual void ReadString(std::string_view Name, std::string& S);
    virtual void WriteString(std::string_view Name, std::string_view S);

    // Typed values. Writing a nil value writes NilString. Reading an empty text leaves the
    // value unchanged (date-times become 0); NilString gives the nil value.
    virtual void ReadInteger(std::string_view Name, std::int32_t& I);
    virtual void WriteInteger(std::string_view Name, std::int32_t I);
    virtual void ReadBoolean(std::string_view Name, std::uint8_t& B);
    virtual void WriteBoolean(std::string_view Name, std::uint8_t B);
    virtual void ReadFloat(std::string_view Name, float& F);
    virtual void WriteFloat(std::string_view Name, float F);
    virtual void ReadDouble(std::string_view Name, double& D);
    virtual void WriteDouble(std::string_view Name, double D);
    virtual void ReadDateTime(std::string_view Name, TDateTime& DT);
    virtual void WriteDateTime(std::string_view Name, TDateTime DT);
    virtual void ReadDate(std::string_view Name, TDateTime& DT);
    virtual void WriteDate(std::string_view Name, TDateTime DT);
    virtual void ReadTime(std::string_view Name, TDateTime& DT);
    virtual void WriteTime(std::string_view Name, TDateTime DT);
    // EnumValues: the names of the values joined by "|". Writing an ordinal beyond the last
    // name writes the last name; reading a text that names no value (case counts) gives 0.
    virtual void ReadEnum(std::string_view Name, std::uint8_t& Value, std::string_view EnumValues);
    virtual void WriteEnum(std::string_view Name, std::int32_t Value, std::string_view EnumValues);
    virtual void ReadInt64(std::string_view Name, std::int64_t& I);
    virtual void WriteInt64(std::string_view Name, std::int64_t I);
    virtual void ReadCurrency(std::string_view Name, Currency& C);
    virtual void WriteCurrency(std::string_view Name, Currency C);

    // Structure; the base does nothing (ReadPolyObject gives null). The caller owns the
    // object ReadPolyObject makes.
    virtual void ReadObject(std::string_view Name, TSerializable* O);
    virtual void WriteObject(std::string_view Name, TSerializable* O);
    virtual TOwned<TSerializable> ReadPolyObject(std::string_view Name, TClass BaseClass);
    virtual void WritePolyObject(std::string_view Name, TSerializable* O);
    virtual void WriteEncodedArray(std::string_view Name, TAbstractList* List);
    virtual void ReadEncodedArray(std::string_view Name, TAbstractList* List);
    virtual void ReadList(std::string_view Name, TAbstractList* List);
    virtual void WriteList(std::string_view Name, TAbstractList* List);
    virtual void ReadPolyList(std::string_view Name, TAbstractList* List);
    virtual void WritePolyList(std::string_view Name, TAbstractList* List);
    virtual void ReadStrings(std::string_view Name, TStringList* S);
    virtual void WriteStrings(std::string_view Name, TStringList* S);
    virtual void WriteEncodedStrings(std::string_view Name, TStringList* S);
    virtual void ReadEncodedStrings(std::string_view Name, TStringList* S);
    virtual void ReadNames(TStringList* Names);
    virtual void ReadNamesAndValues(TStringList* Strings);

    // IndentSize blanks per level of Indent.
    std::string GetIndent() const;
    // The first word of Name with ShortXMLTag, else Name whole (attributes after a blank).
    std::string StartTag(std::string_view Name) const;
    // Always the first word of Name.
    std::string EndTag(std::string_view Name) const;
};

} // namespace ombrel
