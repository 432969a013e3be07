// The XML text serializer: indented output lines, tokens joined over lines, and the streaming
// reader and writer of objects, strings and lists.

#include <ombrel/runtime/XMLTextSerializer.h>

#include <algorithm>
#include <iterator>

#include <ombrel/runtime/DebugChannel.h>
#include <ombrel/runtime/FacadeEncoding.h>
#include <ombrel/runtime/Format.h>
#include <ombrel/runtime/StringList.h>
#include <ombrel/runtime/SystemExceptions.h>

namespace ombrel {
namespace {

// The states in which a token is still open at the end of a line, so that NextToken has to go on
// collecting pieces from the next one.
bool IsContinuationState(std::int32_t State) {
    return State == psXmlCDATA || State == psXmlComment || State == psXmlString || State == psXmlSymbol ||
           State == psXmlString2;
}

std::string Quoted(std::string_view Name) {
    std::string Result = "\"";
    Result += Name;
    Result += '"';
    return Result;
}

// Runs Done when the scope ends, also when it ends by an exception.
template <class F>
struct TFinally {
    F Done;
    ~TFinally() { Done(); }
};
template <class F>
TFinally(F) -> TFinally<F>;

} // namespace

OMBREL_DEFINE_CLASS(TXMLTextSerializer)
OMBREL_DEFINE_CLASS(TXMLStringSerializer)
OMBREL_DEFINE_CLASS(TXMLTextStreamReader)
OMBREL_DEFINE_CLASS(TXMLDebug)

// Output -----------------------------------------------------------------------------------

void TXMLTextSerializer::Put(std::string_view S) { OutBuf += S; }

void TXMLTextSerializer::PutLn(std::string_view S) {
    // Text left by Put goes out in front of S as one line; with nothing waiting, S is passed on
    // without a copy.
    if (OutBuf.empty()) {
        PutLine(S);
    } else {
        OutBuf += S;
        PutLine(OutBuf);
        OutBuf.clear();
    }
}

void TXMLTextSerializer::Flush() {
    if (OutBuf.empty())
        return;
    Write(OutBuf);
    OutBuf.clear();
}

void TXMLTextSerializer::WriteString(std::string_view Name, std::string_view S) {
    std::string Line = GetIndent();
    Line += '<';
    Line += StartTag(Name);
    // An empty string becomes an element without content, which ReadString reads back as an empty
    // string.
    if (S.empty()) {
        Line += " />";
    } else {
        Line += '>';
        // The nil string leaves the process as the UTF-8 characters U+00FF "NIL" U+00FF.
        Line += S == NilString ? NilStringToUtf8(std::string(S)) : EnQuote(S);
        Line += "</";
        Line += EndTag(Name);
        Line += '>';
    }
    PutLn(Line);
}

void TXMLTextSerializer::BeginWriteObject(std::string_view Name) {
    PutLn(GetIndent() + "<" + StartTag(Name) + ">");
    ++Indent;
}

void TXMLTextSerializer::EndWriteObject(std::string_view Name) {
    // Lowered before the line is built, so the end tag stands at the same depth as its start tag.
    --Indent;
    PutLn(GetIndent() + "</" + EndTag(Name) + ">");
}

void TXMLTextSerializer::WriteObject(std::string_view Name, TSerializable* O) {
    if (!O)
        return;
    BeginWriteObject(Name);
    // The end tag is written even when O throws, which also brings Indent back to its value before
    // the object.
    TFinally End{[&] { EndWriteObject(Name); }};
    O->Serialize(*this);
}

void TXMLTextSerializer::WriteList(std::string_view Name, TAbstractList* List) {
    // Objects in the list carry the list's own name: two objects under Item give an outer Item
    // element with two Item elements in it. A null list still writes its start and end tag.
    BeginWriteObject(Name);
    TFinally End{[&] { EndWriteObject(Name); }};
    if (!List)
        return;
    for (std::int32_t I = 0; I < List->Count(); ++I) {
        if (List->HoldsObjects())
            WriteObject(Name, dynamic_cast<TSerializable*>(List->GetObjectItem(I)));
        else
            List->SerializeItem(Name, I, *this);
    }
}

void TXMLTextSerializer::WriteStrings(std::string_view Name, TStringList* S) {
    if (!S)
        return;
    // The strings follow each other without an element around them; ReadStrings therefore takes
    // the run of elements with this name.
    for (std::int32_t I = 0; I < S->Count(); ++I)
        WriteString(Name, S->Strings(I));
}

// Input ------------------------------------------------------------------------------------

void TXMLTextSerializer::SetLines(const TXmlLines* Lines) {
    FParser.SetStrings(Lines);
    FParser.Reset();
    // No token is taken here. The reading methods start from the current token, so NextToken has
    // to be called once before them.
    FToken = {};
}

void TXMLTextSerializer::NextToken() {
    TXmlPoint Start;
    std::int32_t Kind;
    int Pieces = 0;
    do {
        Kind = FParser.NextToken();
        // Only the first piece sets Start. A comment over three lines takes three rounds, and its
        // text is then fetched as a whole, from Start to the current position.
        if (Pieces++ == 0)
            Start = FParser.GetTokenPos();
    } while (!FParser.EndOfSource() && IsContinuationState(FParser.ParserState()));
    // Tested before the number of pieces, so a section still open at the end of the text gives
    // EndOfFile and not half a token.
    if (FParser.EndOfSource()) {
        FToken = EndOfFile;
    } else if (Pieces == 1) {
        FToken = FParser.TokenString();
    } else {
        // The joined text is kept in a member because FToken only refers to it; the next joined
        // token overwrites it.
        FJoined = FParser.GetTokenAt(Start, FParser.GetCurrentPos(), Kind);
        FToken = FJoined;
    }
}

void TXMLTextSerializer::Get(std::string& S) {
    NextToken();
    S.assign(FToken);
}

void TXMLTextSerializer::GetLn(std::string& S) { GetLine(S); }

std::string TXMLTextSerializer::Peek() { return std::string(FParser.TokenString()); }

namespace {

constexpr std::size_t cQuotedBefore = 100, cQuotedAfter = 200;

// Tests for the bit pattern 10xxxxxx, which the second and later bytes of a UTF-8 character have:
// 0xA9 in C3 A9 matches, 0xC3 does not.
bool IsUtf8Continuation(char C) { return (static_cast<unsigned char>(C) & 0xC0) == 0x80; }

// At most a few hundred characters of Line around Pos, never splitting a UTF-8 character;
// "..." marks a cut.
std::string QuotedExcerpt(std::string_view Line, std::size_t Pos) {
    // For a line of 1000 bytes and Pos 500 the excerpt runs from 400 to 700, with dots at both
    // ends. The loops below move Start forward and End back, so it can only get shorter.
    Pos = std::min(Pos, Line.size());
    std::size_t Start = Pos > cQuotedBefore ? Pos - cQuotedBefore : 0;
    std::size_t End = std::min(Line.size(), Pos + cQuotedAfter);
    while (Start > 0 && Start < Line.size() && IsUtf8Continuation(Line[Start]))
        ++Start;
    while (End < Line.size() && End > Start && IsUtf8Continuation(Line[End]))
        --End;
    return (Start > 0 ? "..." : "") + std::string(Line.substr(Start, End - Start)) + (End < Line.size() ? "..." : "");
}

} // namespace

void TXMLTextSerializer::ParseError(std::string_view Msg) {
    std::string Text = Format("XML Parse error ( %s ) in line : %d:", {Msg, FParser.LineIndex()});
    std::string_view Line = FParser.SourceString();
    std::string_view Token = FParser.TokenString();
    // The token's text need not lie within the current line. Only when it does is the difference
    // of the pointers a position; otherwise the excerpt begins at the start of the line.
    bool TokenInLine = Token.data() >= Line.data() && Token.data() <= Line.data() + Line.size();
    Text += "\r\n<<";
    Text += QuotedExcerpt(Line, TokenInLine ? static_cast<std::size_t>(Token.data() - Line.data()) : 0);
    Text += ">>";
    DebugOut(Text);
    RaiseError(Text);
}

void TXMLTextSerializer::CheckToken(std::string_view AToken) {
    if (FToken != AToken)
        ParseError(std::string("Expected : ") + std::string(AToken));
    NextToken();
}

// A match also moves on to the next token, while a mismatch leaves the current one for the next
// test.
bool TXMLTextSerializer::IsToken(std::string_view AToken) {
    if (FToken != AToken)
        return false;
    NextToken();
    return true;
}

void TXMLTextSerializer::SkipXMLExtraneous() {
    while (FToken == "<?" || IsCommentSection(FToken)) {
        if (FToken == "<?") {
            // The test for EndOfFile ends the loop when a declaration is never closed.
            while (FToken != "?>" && FToken != EndOfFile)
                NextToken();
        }
        NextToken();
    }
}

void TXMLTextSerializer::ReadString(std::string_view Name, std::string& S) {
    // Each round reads one whole element; those with another name are passed over until the wanted
    // one has been read or the text ends.
    for (;;) {
        SkipXMLExtraneous();
        if (FToken == EndOfFile)
            ParseError("Reached EOF - Unable to find string tag name " + Quoted(Name));
        CheckToken("<");
        bool Match = FToken == Name;
        NextToken();
        // After the tag name either "/>" or ">" has to follow, so an attribute in a string element
        // is a parse error.
        if (IsToken("/>")) {
            if (Match)
                S.clear();
        } else {
            CheckToken(">");
            if (Match)
                S.clear();
            // A "<" ends the text as well and then fails the check for "</": child elements are
            // not accepted here, not even in an element that is passed over.
            while (FToken != "</" && FToken != "<" && FToken != EndOfFile) {
                if (Match)
                    AppendDeQuoted(S, FToken);
                NextToken();
            }
            CheckToken("</");
            if (Match)
                CheckToken(Name);
            else
                NextToken();
            CheckToken(">");
        }
        if (Match) {
            // Done once the text is complete, since the nil string's text form may arrive in more
            // than one token.
            S = Utf8ToNilString(std::move(S));
            return;
        }
    }
}

bool TXMLTextSerializer::NextElementIs(std::string_view Name) {
    SkipXMLExtraneous();
    if (FToken != "<")
        return false;
    // Looks at the tag name and steps back.
    const TXmlParser Before = FParser;
    // Parser and current token form one state and go back together; otherwise FToken would no
    // longer be the token the parser stands behind.
    const std::string_view BeforeToken = FToken;
    NextToken();
    const bool Match = FToken == Name;
    FParser = Before;
    FToken = BeforeToken;
    return Match;
}

void TXMLTextSerializer::ReadStrings(std::string_view Name, TStringList* S) {
    if (!S)
        return;
    S->Clear();
    // An element of another name belongs to the next field.
    while (NextElementIs(Name)) {
        std::string Entry;
        ReadString(Name, Entry);
        S->Add(Entry);
    }
}

bool TXMLTextSerializer::BeginReadObject(std::string_view Name) {
    for (;;) {
        SkipXMLExtraneous();
        if (FToken == EndOfFile)
            ParseError("Reached EOF - Unable to find object tag name " + Quoted(Name));
        CheckToken("<");
        bool Match = FToken == Name;
        // Attributes are skipped unread. Of an element with another name only the start tag is
        // passed, so the search goes on inside it: looking for b in <a><b>, it ends up within b,
        // and the end tag of a is still to come.
        while (FToken != ">" && FToken != "/>" && FToken != EndOfFile)
            NextToken();
        const bool Empty = FToken == "/>";
        NextToken();
        // True means the element was closed by "/>", in which case the caller must not call
        // EndReadObject.
        if (Match)
            return Empty;
    }
}

void TXMLTextSerializer::EndReadObject(std::string_view Name) {
    // The fields must have been read up to the end tag; an element left over before it is a parse
    // error.
    SkipXMLExtraneous();
    CheckToken("</");
    CheckToken(Name);
    CheckToken(">");
}

void TXMLTextSerializer::ReadObject(std::string_view Name, TSerializable* O) {
    // An empty element leaves O as it was.
    if (BeginReadObject(Name))
        return;
    if (O)
        O->DeSerialize(*this);
    EndReadObject(Name);
}

void TXMLTextSerializer::ReadList(std::string_view Name, TAbstractList* List) {
    if (!List)
        return;
    const bool Empty = BeginReadObject(Name);
    List->Clear();
    if (Empty)
        return;
    // The items are the elements of the list's name inside it; anything else is a parse error.
    while (NextElementIs(Name)) {
        // The entry is added first and then read in place, through the object it holds or by its
        // index.
        List->AddNewItem();
        const std::int32_t Last = List->Count() - 1;
        if (List->HoldsObjects())
            ReadObject(Name, dynamic_cast<TSerializable*>(List->GetObjectItem(Last)));
        else
            List->DeSerializeItem(Name, Last, *this);
    }
    EndReadObject(Name);
}

// Descendants ------------------------------------------------------------------------------

TXMLStringSerializer::~TXMLStringSerializer() { Flush(); }

void TXMLStringSerializer::SetBuffer(std::string Value) {
    // The text sits on the heap and only the pointer to it moves into FInput, so what the lines
    // refer to keeps its address.
    auto Input = std::make_unique<std::string>();
    if (!XmlTextToUtf8(Value, *Input))
        *Input = std::move(Value);
    FLines = SplitXmlLines(*Input);
    FInput = std::move(Input);
    // Until something is written, the input also serves as the buffer, which saves a copy for a
    // serializer that only reads.
    FInputIsBuffer = true;
    FBuffer.clear();
    SetLines(&FLines);
}

void TXMLStringSerializer::TakeOverInput() {
    if (!FInputIsBuffer)
        return;
    // Copied and not moved, as the parser may still be reading the input. Whatever is written next
    // follows the text that was set.
    FBuffer = *FInput;
    FInputIsBuffer = false;
}

bool TXMLStringSerializer::PutLine(std::string_view S) {
    TakeOverInput();
    FBuffer += S;
    FBuffer += "\r\n";
    return false;
}

bool TXMLStringSerializer::Write(std::string_view S) {
    TakeOverInput();
    FBuffer += S;
    return false;
}

void TXMLStringSerializer::ExpectText(std::size_t Bytes) {
    TakeOverInput();
    // An eighth more for what follows the expected text, so the end of a long text does not
    // grow it once more by copying.
    FBuffer.reserve(FBuffer.size() + Bytes + Bytes / 8);
}

std::string TXMLStringSerializer::TakeBuffer() {
    TakeOverInput();
    std::string Text = std::move(FBuffer);
    // A string that was moved from has no defined content, so it is emptied for the next use.
    FBuffer.clear();
    return Text;
}

TXMLTextStreamReader::TXMLTextStreamReader(std::istream& Stream) {
    std::string Text{std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>()};
    if (!XmlTextToUtf8(Text, FText))
        FText = std::move(Text);
    FStrings = SplitXmlLines(FText);
    SetLines(&FStrings);
}

bool TXMLTextStreamReader::GetLine(std::string& S) {
    // Gives the whole line the parser stands in, including tokens already taken; the result is
    // true at the end of the text.
    S.assign(Parser().SourceString());
    return Parser().EndOfSource();
}

// Flush calls the virtual Write, which would no longer reach this class from the base's
// destructor.
TXMLDebug::~TXMLDebug() { Flush(); }

bool TXMLDebug::PutLine(std::string_view S) {
    DebugOut(S);
    return false;
}

bool TXMLDebug::Write(std::string_view S) {
    DebugOut(S);
    return false;
}

} // namespace ombrel
