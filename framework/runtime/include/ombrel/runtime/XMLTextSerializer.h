#pragma once
// TXMLTextSerializer: the serializer interface as XML text. On output it builds indented lines
// and hands them to a line sink (PutLine, Write); on input it delivers the tokens of the XML
// tokenizer, joining the pieces of constructs that run over several lines into one token.
// Its descendants give it a sink or a source: TXMLStringSerializer (a string, both ways),
// TXMLTextStreamReader (the lines of a stream) and TXMLDebug (the debug channel).
//
// In text form, objects, strings, lists and string lists can be written and read (forward
// only: an element that is not the one asked for is consumed). A list is an element of the
// list's name holding one element of that name per item. Input
// errors raise through ParseError: "XML Parse error ( <message> ) in line : <n>:" CR LF
// "<<" <the line, at most 300 characters of it around the error, "..." where cut> ">>", the
// line counted from 0.

#include <cstddef>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

#include <ombrel/runtime/Serializer.h>
#include <ombrel/runtime/XmlParser.h>
#include <ombrel/runtime/XmlText.h>

namespace ombrel {

class TXMLElement;

class TXMLTextSerializer : public TSerializer {
    OMBREL_DECLARE_CLASS(TXMLTextSerializer, TSerializer)
public:
    TXMLTextSerializer() = default;

    // Output.
    void Put(std::string_view S) override;
    void PutLn(std::string_view S) override;
    void Flush() override;
    void WriteString(std::string_view Name, std::string_view S) override;
    void WriteObject(std::string_view Name, TSerializable* O) override;
    void WriteList(std::string_view Name, TAbstractList* List) override;
    void WriteStrings(std::string_view Name, TStringList* S) override;
    void BeginWriteObject(std::string_view Name);
    void EndWriteObject(std::string_view Name);

    // Input.
    std::string GetToken() override { return std::string(FToken); }
    // The current token as a view, valid until the next token is taken.
    std::string_view TokenView() const { return FToken; }
    void Get(std::string& S) override;
    void GetLn(std::string& S) override;
    std::string Peek() override;
    [[noreturn]] void ParseError(std::string_view Msg) override;
    void ReadString(std::string_view Name, std::string& S) override;
    // The elements named Name that follow, one entry each (WriteStrings' form).
    void ReadStrings(std::string_view Name, TStringList* S) override;
    void ReadObject(std::string_view Name, TSerializable* O) override;
    // Replaces List's items by those of the element Name (WriteList's form), each a new
    // instance of the list's item class.
    void ReadList(std::string_view Name, TAbstractList* List) override;
    // Takes the next token, joining multi-line pieces; EndOfFile at the end of the input.
    void NextToken();
    // ParseError "Expected : <AToken>" unless the current token is AToken; then the next token.
    void CheckToken(std::string_view AToken);
    // When the current token is AToken: the next token and true.
    bool IsToken(std::string_view AToken);
    // Skips processing instructions and comments.
    void SkipXMLExtraneous();
    // Moves past the start tag of the next element named Name; true when it is an empty
    // element ("/>"), which has no end tag to read.
    bool BeginReadObject(std::string_view Name);
    void EndReadObject(std::string_view Name);

    TXmlParser& Parser() { return FParser; }

protected:
    // Gives the tokenizer its lines (which the caller keeps) and resets it.
    void SetLines(const TXmlLines* Lines);

    std::string OutBuf;

private:
    // Whether the next element (after comments and processing instructions) is named Name;
    // takes no token.
    bool NextElementIs(std::string_view Name);

    TXmlParser FParser;
    std::string_view FToken;
    std::string FJoined; // the text of the current token when it was joined from pieces
};

class TXMLStringSerializer : public TXMLTextSerializer {
    OMBREL_DECLARE_CLASS(TXMLStringSerializer, TXMLTextSerializer)
public:
    TXMLStringSerializer() = default;
    // Writes a pending partial line.
    ~TXMLStringSerializer() override;

    // The input text after SetBuffer, followed by everything written since.
    const std::string& Buffer() const { return FInputIsBuffer ? *FInput : FBuffer; }
    // Buffer, moved out: the serializer is left with no text.
    std::string TakeBuffer();
    // Makes Value the input (converted to UTF-8 first when it declares another encoding).
    void SetBuffer(std::string Value);

    bool PutLine(std::string_view S) override;
    bool Write(std::string_view S) override;
    void ExpectText(std::size_t Bytes) override;

private:
    void TakeOverInput();

    std::string FBuffer;
    // The input the tokenizer's lines point into; it stays where it is while text is written,
    // so Buffer is copied from it only when something is written after SetBuffer.
    std::unique_ptr<std::string> FInput;
    bool FInputIsBuffer = false;
    TXmlLines FLines;
};

class TXMLTextStreamReader : public TXMLTextSerializer {
    OMBREL_DECLARE_CLASS(TXMLTextStreamReader, TXMLTextSerializer)
public:
    TXMLTextStreamReader() = default;
    // Reads the whole stream as the input (converted to UTF-8 first when it declares another
    // encoding).
    explicit TXMLTextStreamReader(std::istream& Stream);

    // The tokenizer's current line; true at the end of the input.
    bool GetLine(std::string& S) override;

private:
    std::string FText;
    TXmlLines FStrings;
};

// Sends every line written to it through DebugOut.
class TXMLDebug : public TXMLTextSerializer {
    OMBREL_DECLARE_CLASS(TXMLDebug, TXMLTextSerializer)
public:
    // Sends a pending partial line.
    ~TXMLDebug() override;
    bool PutLine(std::string_view S) override;
    bool Write(std::string_view S) override;
};

inline constexpr std::size_t cMaxDebugOutSize = 64512;

// o written as XML text to the debug channel.
void DumpXML(TSerializable* o);
// DebugOut of S, cut to cMaxDebugOutSize characters and marked when longer.
void DebugOutExt(std::string_view S);
// The debug record of an XML request and its reply.
void AddToDebug_XML(std::string_view Req, std::string_view Res);
void AddToDebug_XML(TXMLElement& Req, TXMLElement& Res);

} // namespace ombrel
