// Fuzz target of the XML input side: the tokenizer, the tree readers (element and document;
// the one-pass reader checked against the token reader), the streaming text reader, the escape
// decoder and the encoding conversion. Input errors must end in the parse error and nothing else.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <ombrel/runtime/SystemExceptions.h>
#include <ombrel/runtime/XMLDocument.h>
#include <ombrel/runtime/XMLTextSerializer.h>
#include <ombrel/runtime/XmlParser.h>
#include <ombrel/runtime/XmlText.h>

using namespace ombrel;

namespace {

void Tokenize(std::string_view Text) {
    TXmlLines Lines = SplitXmlLines(Text);
    TXmlParser Parser;
    Parser.SetStrings(&Lines);
    Parser.Reset();
    TXmlPoint Start{};
    while (Parser.NextToken() != tokEOF) {
        if (Parser.ParserState() == psNormal)
            Start = Parser.GetTokenPos();
        (void)Parser.GetTokenAt(Start, Parser.GetCurrentPos(), Parser.Token());
    }
}

void ReadTree(std::string_view Text) {
    try {
        TXMLDocument Doc;
        Doc.SetValue(Text);
        std::string Written = Doc.Value();
        TXMLElement Again;
        Again.SetValue(Written);
    } catch (const EYRQException&) {
    }
}

// A root read by SetValue (Direct) or through the tokens of a string serializer, written out;
// or the error the read raised.
template <class TRoot>
std::string ReadOutcome(std::string_view Text, bool Direct) {
    TRoot Root;
    Root.Encoded = true;
    try {
        if (Direct) {
            Root.SetValue(Text);
        } else {
            TXMLStringSerializer S;
            S.SetBuffer(std::string(Text.substr(GetUnicodeHeaderLength(Text) == 3 ? 3 : 0)));
            Root.DeSerialize(S);
        }
        return Root.Value();
    } catch (const EYRQException& E) {
        return "error: " + E.Message();
    }
}

// SetValue's one-pass reader gives the tree, or the error, of the token reader.
void CompareReaders(std::string_view Text) {
    if (ReadOutcome<TXMLDocument>(Text, true) != ReadOutcome<TXMLDocument>(Text, false) ||
        ReadOutcome<TXMLElement>(Text, true) != ReadOutcome<TXMLElement>(Text, false))
        __builtin_trap();
}

void ReadStream(std::string_view Text) {
    try {
        TXMLStringSerializer S;
        S.SetBuffer(std::string(Text));
        S.NextToken();
        std::string Value;
        S.ReadString("a", Value);
        S.ReadString("b", Value);
    } catch (const EYRQException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    std::string_view Text(reinterpret_cast<const char*>(Data), Size);
    Tokenize(Text);
    ReadTree(Text);
    CompareReaders(Text);
    ReadStream(Text);
    (void)DeQuote(Text);
    std::string Converted;
    (void)XmlTextToUtf8(Text, Converted);
    return 0;
}
