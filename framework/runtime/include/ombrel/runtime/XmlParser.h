#pragma once
// TXmlParser: cuts XML text, held as a list of lines, into tokens for the XML text serializer.
//
// Table-driven: for each parser state a table of 256 entries names the handler that reads a
// token starting with that character. Constructs that may run over several lines (CDATA,
// comments, quoted values, text) end a line in a continuation state; the serializer asks for
// tokens until the state is left and then takes the text between the start and end positions
// (GetTokenAt). No well-formedness is checked: the tokenizer only classifies characters.
//
// The lines are views into a buffer the caller owns; a token is a pair of positions, so
// reading a token allocates nothing.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

// Token kinds.
inline constexpr std::int32_t tokNone = -1;        // no token yet; inside the scanner: go on
inline constexpr std::int32_t tokEOF = 0;          // end of the current line, or of the input
inline constexpr std::int32_t tokString = 1;       // quoted attribute value, quotes included
inline constexpr std::int32_t tokSymbol = 3;       // "=", an unquoted value, an identifier
inline constexpr std::int32_t tokInteger = 4;      // attribute value made of digits
inline constexpr std::int32_t tokFloat = 5;        // attribute value with a fraction or exponent
inline constexpr std::int32_t tokXmlParamName = 6; // attribute name
inline constexpr std::int32_t tokWhiteChar = 7;    // any other single character inside a tag
inline constexpr std::int32_t tokXmlTag = 8;       // "<", "</", ">", "/>"
inline constexpr std::int32_t tokXmlTagName = 9;   // name right after "<", "</" or "<?"
inline constexpr std::int32_t tokCData = 11;       // "<![CDATA[" to "]]>"
inline constexpr std::int32_t tokXmlVersion = 12;  // "<?" and "?>"
inline constexpr std::int32_t tokXmlComment = 13;  // "<!--" to "-->"
inline constexpr std::int32_t tokXmlSymbol = 14;   // text between tags

// Parser states; the last five are the continuation states.
inline constexpr std::int32_t psNormal = 0;
inline constexpr std::int32_t psHtmlTag = 3;
inline constexpr std::int32_t psHtmlParam = 15;
inline constexpr std::int32_t psXmlCDATA = 19;
inline constexpr std::int32_t psXmlComment = 20;
inline constexpr std::int32_t psXmlString = 21;
inline constexpr std::int32_t psXmlSymbol = 22;
inline constexpr std::int32_t psXmlString2 = 23;

// A position in the line list: column X (from 0) in line Y (from 0).
struct TXmlPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    friend bool operator==(TXmlPoint, TXmlPoint) = default;
};

// The line list the tokenizer reads: views into a text that outlives the tokenizer's use.
using TXmlLines = std::vector<std::string_view>;

// Splits Text at CR LF, CR and LF; a final line break adds no empty line.
TXmlLines SplitXmlLines(std::string_view Text);

// Letters, digits and "_-.:": the characters a name goes on with after its first.
inline constexpr std::array<bool, 256> XmlNameChars = [] {
    std::array<bool, 256> T{};
    for (int C = 0; C < 256; ++C)
        T[C] = (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_' || C == '-' ||
               C == '.' || C == ':';
    return T;
}();

// A letter or "_": the characters a name starts with.
inline bool IsXmlNameStart(unsigned char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; }

// Tab and codes 32 to 255.
bool IsValidChar(unsigned char C);
// Tab, LF, CR and codes 32 to 255.
bool IsValidXmlChar(unsigned char C);

class TXmlParser {
public:
    TXmlParser() = default;

    // The line list is not owned. Reset and NextToken raise "Strings cannot be nil" without one.
    const TXmlLines* Strings() const { return FStrings; }
    void SetStrings(const TXmlLines* Lines) { FStrings = Lines; }

    // Line 0 becomes current, the state psNormal, the token tokNone.
    void Reset();
    // The next token kind, moving to the next non-empty line at the end of a line; tokEOF at
    // the end of the input.
    std::int32_t NextToken();
    // The next token kind within the current line (tokEOF at its end).
    std::int32_t SimpleNextToken();
    // Makes the next non-empty line current; false (token tokNone) when none is left.
    bool UpdateString();
    void UpdateLine(std::int32_t Index);

    bool EndOfSource() const { return FToken == tokEOF; }
    std::int32_t Token() const { return FToken; }
    std::int32_t LineIndex() const { return FIndex; }
    std::int32_t ParserState() const { return FParserState; }
    void SetParserState(std::int32_t State) { FParserState = State; }
    std::int32_t InitialState() const { return FInitialState; }
    void SetInitialState(std::int32_t State) { FInitialState = State; }
    std::string_view SourceString() const { return FString; }

    TXmlPoint GetTokenPos() const { return {static_cast<std::int32_t>(FTokenPtr - FLinePtr), FIndex}; }
    TXmlPoint GetCurrentPos() const { return {static_cast<std::int32_t>(FSourcePtr - FLinePtr), FIndex}; }
    // The text of the last token piece, a view into the current line.
    std::string_view TokenString() const { return FString.substr(FTokenPtr, FSourcePtr - FTokenPtr); }
    // The text from StartPt to EndPt over the lines between, joined with CR LF; characters
    // that IsValidXmlChar rejects are dropped. CDATA lines after the first lose the StartPt.X
    // blanks of indentation the writer put before them.
    std::string GetTokenAt(TXmlPoint StartPt, TXmlPoint EndPt, std::int32_t Token) const;

private:
    std::int32_t CallHandler(unsigned char Handler);
    bool SkipToChar(char Ch);
    bool SkipToString(std::string_view S);
    bool LookingAt(std::string_view S) const;
    std::int32_t ParseXmlTag();
    std::int32_t ParseXmlCData();
    std::int32_t ParseXmlCDataEnd();
    std::int32_t ParseXMLCommentEnd();
    std::int32_t ParseXmlVersionEnd();
    std::int32_t ParseXmlSymbol();
    std::int32_t ParseXMLSymbolEnd();
    std::int32_t ParseWhiteChar();
    std::int32_t ParseXMLTagEnd();
    std::int32_t ParseXMLTagName();
    std::int32_t ParseXMLIdentifier();
    std::int32_t ParseXMLTagEqual();
    std::int32_t ParseUniStrConst(char Quote, std::int32_t ContinuationState);
    std::int32_t ParseUniStrConstEnd(char Quote);
    std::int32_t ParseXMLParamValue();
    std::int32_t ParseNumConst();
    std::int32_t ParseEol(char Other);
    void RequireStrings() const;

    const TXmlLines* FStrings = nullptr;
    std::string_view FString;   // the current line
    std::size_t FLinePtr = 0;   // start of the line within FString (moves at a raw line break)
    std::size_t FTokenPtr = 0;  // where the last token began
    std::size_t FSourcePtr = 0; // reading position
    std::int32_t FIndex = 0;
    std::int32_t FInitialState = psNormal;
    std::int32_t FToken = tokNone;
    std::int32_t FParserState = psNormal;
};

} // namespace ombrel
