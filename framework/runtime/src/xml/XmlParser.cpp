// The XML tokenizer: one handler table per parser state, built once at compile time in the
// order of the syntax registrations (a later registration replaces an earlier one).

#include <ombrel/runtime/XmlParser.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>

#include <ombrel/runtime/SystemExceptions.h>

namespace ombrel {
namespace {

// Splits lines of XML into tokens, driven by a table that gives a handler for each parser state
// and character. NextToken walks the lines and SimpleNextToken looks up the handler; CallHandler
// runs the matching Parse method, which moves FSourcePtr past the token, sets the next state and
// returns the token's kind. The state outlives the line, so a comment, CDATA section, string or
// text left open goes on in the next one, with a token for each part. Reset has to run before a
// new text is read, and GetTokenAt turns a range of positions back into text.
enum THandler : unsigned char {
    hNone,
    hXmlSymbol,
    hXmlTag,
    hWhiteChar,
    hTagEnd,
    hTagName,
    hTagEqual,
    hVersionEnd,
    hParamStrConst,
    hParamStrConst2,
    hParamValue,
    hParamNumConst,
    hCommentEnd,
    hSymbolEnd,
    hStrConstEnd,
    hStrConst2End,
    hCDataEnd,
    hEol1310,
    hEol1013,
};

// Counts on psXmlString2 being the highest state, since the states index the table directly; a
// state added above it has to raise this.
constexpr int StateCount = psXmlString2 + 1;
using TParserState = std::array<unsigned char, 256>;
using TSyntax = std::array<TParserState, StateCount>;

// A character set given as ranges and single characters.
struct TCharRange {
    // Both ends belong to the range. They are ints, as is the counter that runs over them: an
    // unsigned char counter would wrap at 255 and never end.
    int First;
    int Last;
};

constexpr void RegisterProc(TSyntax& Syntax, std::initializer_list<std::int32_t> ActiveInStates, THandler Proc,
                            std::initializer_list<TCharRange> CharSet) {
    for (std::int32_t State : ActiveInStates)
        for (TCharRange R : CharSet)
            for (int C = R.First; C <= R.Last; ++C)
                Syntax[State][C] = Proc;
}

constexpr TCharRange One(char C) { return {static_cast<unsigned char>(C), static_cast<unsigned char>(C)}; }

constexpr TSyntax InitXmlSyntax() {
    TSyntax S{};
    // Starts at '!', so blanks and tabs between tags have no handler and are skipped. The next
    // line takes '<' back out of this range, so the broad set has to come first, as in the states
    // below.
    RegisterProc(S, {psNormal}, hXmlSymbol, {{'!', 255}});
    RegisterProc(S, {psNormal}, hXmlTag, {One('<')});
    RegisterProc(S, {psHtmlTag}, hWhiteChar, {{'!', 255}});
    RegisterProc(S, {psHtmlTag}, hTagEnd, {One('/'), One('>')});
    RegisterProc(S, {psHtmlTag}, hTagName, {{'A', 'Z'}, One('_'), {'a', 'z'}});
    RegisterProc(S, {psHtmlTag}, hTagEqual, {One('=')});
    RegisterProc(S, {psHtmlTag}, hVersionEnd, {One('?')});
    RegisterProc(S, {psHtmlParam}, hWhiteChar, {{'!', 255}});
    RegisterProc(S, {psHtmlParam}, hTagEnd, {One('/'), One('>')});
    RegisterProc(S, {psHtmlParam}, hParamStrConst, {One('"')});
    RegisterProc(S, {psHtmlParam}, hParamStrConst2, {One('\'')});
    RegisterProc(S, {psHtmlParam}, hParamValue, {{'A', 'Z'}, One('_'), {'a', 'z'}});
    RegisterProc(S, {psHtmlParam}, hParamNumConst, {{'0', '9'}});
    // Here blanks and tabs count, unlike in the quoted strings below, where a continued line
    // starts at its first character from '!' on.
    RegisterProc(S, {psXmlComment}, hCommentEnd, {One('\t'), One('\n'), One('\r'), {' ', 255}});
    RegisterProc(S, {psXmlSymbol}, hSymbolEnd, {One('\t'), One('\n'), One('\r'), {' ', 255}});
    RegisterProc(S, {psXmlString}, hStrConstEnd, {{'!', 255}});
    RegisterProc(S, {psXmlString2}, hStrConst2End, {{'!', 255}});
    RegisterProc(S, {psXmlCDATA}, hCDataEnd, {One('\t'), One('\n'), One('\r'), {' ', 255}});
    // Comes last so that CR and LF end the line in each of these states, also where a set above
    // has claimed them.
    for (std::int32_t State :
         {psNormal, psXmlString, psXmlString2, psHtmlParam, psXmlComment, psXmlCDATA, psHtmlTag, psXmlSymbol}) {
        RegisterProc(S, {State}, hEol1310, {One('\r')});
        RegisterProc(S, {State}, hEol1013, {One('\n')});
    }
    return S;
}

constexpr TSyntax XmlSyntax = InitXmlSyntax();

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

bool IsIdentChar(char C) { return XmlNameChars[static_cast<unsigned char>(C)]; }

// Characters that end a skip: the end of the line (control characters but tab).
bool StopsSkip(char C) { return static_cast<unsigned char>(C) < 32 && C != '\t'; }

} // namespace

bool IsValidChar(unsigned char C) { return C >= 32 || C == '\t'; }

bool IsValidXmlChar(unsigned char C) { return C >= 32 || C == '\t' || C == '\n' || C == '\r'; }

// CR, LF and CR LF each end one line, and a break at the very end adds no empty line. "a\r\n\nb"
// gives "a", "" and "b"; an empty text gives no lines.
TXmlLines SplitXmlLines(std::string_view Text) {
    TXmlLines Lines;
    const char* P = Text.data();
    const char* End = P + Text.size();
    // The next CR and the next LF at or after P, each searched again only once P passes it.
    auto Next = [End](const char* From, char C) {
        const void* Found = std::memchr(From, C, static_cast<std::size_t>(End - From));
        return Found ? static_cast<const char*>(Found) : End;
    };
    const char* NextCR = Next(P, '\r');
    const char* NextLF = Next(P, '\n');
    while (P < End) {
        // A sign that does not occur again stays at End, which P never passes, so a text with LF
        // alone is searched for CR just once and the split stays linear.
        if (NextCR < P)
            NextCR = Next(P, '\r');
        if (NextLF < P)
            NextLF = Next(P, '\n');
        const char* Q = std::min(NextCR, NextLF);
        Lines.emplace_back(P, static_cast<std::size_t>(Q - P));
        if (Q < End && *Q == '\r' && Q + 1 < End && Q[1] == '\n')
            ++Q;
        P = Q < End ? Q + 1 : End;
    }
    return Lines;
}

void TXmlParser::RequireStrings() const {
    if (!FStrings)
        RaiseError("Strings cannot be nil");
}

void TXmlParser::Reset() {
    RequireStrings();
    UpdateLine(0);
    FParserState = psNormal;
    FToken = tokNone;
}

// An index outside the list gives an empty line, which SimpleNextToken reports as ended. The
// parser state is left alone, since it carries open constructs from line to line.
void TXmlParser::UpdateLine(std::int32_t Index) {
    FIndex = Index;
    FString = (FStrings && Index >= 0 && static_cast<std::size_t>(Index) < FStrings->size())
                  ? (*FStrings)[static_cast<std::size_t>(Index)]
                  : std::string_view{};
    FLinePtr = FSourcePtr = FTokenPtr = 0;
}

bool TXmlParser::UpdateString() {
    if (FStrings) {
        // Empty lines give no token, not even inside a comment or CDATA section; GetTokenAt brings
        // them back because it walks the line numbers.
        for (std::size_t I = static_cast<std::size_t>(FIndex) + 1; I < FStrings->size(); ++I)
            if (!(*FStrings)[I].empty()) {
                UpdateLine(static_cast<std::int32_t>(I));
                return true;
            }
    }
    FToken = tokNone;
    return false;
}

std::int32_t TXmlParser::NextToken() {
    RequireStrings();
    std::int32_t Result = SimpleNextToken();
    // From SimpleNextToken, tokEOF only means the end of the line. It becomes the result when no
    // line with text is left, and further calls then return it again.
    while (Result == tokEOF) {
        if (!UpdateString()) {
            FToken = tokEOF;
            return tokEOF;
        }
        Result = SimpleNextToken();
    }
    return Result;
}

std::int32_t TXmlParser::SimpleNextToken() {
    std::int32_t Result;
    do {
        // Set anew on each pass, so characters skipped before a token do not belong to it.
        FTokenPtr = FSourcePtr;
        if (FSourcePtr >= FString.size()) {
            Result = tokEOF;
            break;
        }
        // Looked up on each pass, as the state selects the row and handlers change the state.
        const TParserState& Table = XmlSyntax[FParserState];
        unsigned char Handler = Table[static_cast<unsigned char>(FString[FSourcePtr])];
        if (Handler == hNone) {
            // A run of characters without a handler is skipped in one go.
            do
                ++FSourcePtr;
            while (FSourcePtr < FString.size() && Table[static_cast<unsigned char>(FString[FSourcePtr])] == hNone);
            Result = tokNone;
        } else {
            Result = CallHandler(Handler);
        }
    } while (Result == tokNone);
    FToken = Result;
    return Result;
}

std::int32_t TXmlParser::CallHandler(unsigned char Handler) {
    switch (Handler) {
    case hXmlSymbol:
        return ParseXmlSymbol();
    case hXmlTag:
        return ParseXmlTag();
    case hWhiteChar:
        return ParseWhiteChar();
    case hTagEnd:
        return ParseXMLTagEnd();
    case hTagName:
        return ParseXMLTagName();
    case hTagEqual:
        return ParseXMLTagEqual();
    case hVersionEnd:
        return ParseXmlVersionEnd();
    case hParamStrConst:
        return ParseUniStrConst('"', psXmlString);
    case hParamStrConst2:
        return ParseUniStrConst('\'', psXmlString2);
    case hParamValue:
        return ParseXMLParamValue();
    case hParamNumConst: {
        std::int32_t Kind = ParseNumConst();
        // ParseNumConst leaves the state alone, so the way back from the value to the tag is made
        // here.
        FParserState = psHtmlTag;
        return Kind;
    }
    case hCommentEnd:
        return ParseXMLCommentEnd();
    case hSymbolEnd:
        return ParseXMLSymbolEnd();
    case hStrConstEnd:
        return ParseUniStrConstEnd('"');
    case hStrConst2End:
        return ParseUniStrConstEnd('\'');
    case hCDataEnd:
        return ParseXmlCDataEnd();
    case hEol1310:
        // The argument is the other half of a two-character break, so CR LF is passed in one step.
        return ParseEol('\n');
    case hEol1013:
        return ParseEol('\r');
    default:
        return tokNone;
    }
}

// FSourcePtr must not lie beyond the end of FString, or the unsigned difference would wrap and the
// comparison would read past the line.
bool TXmlParser::LookingAt(std::string_view S) const {
    return FString.size() - FSourcePtr >= S.size() && std::memcmp(FString.data() + FSourcePtr, S.data(), S.size()) == 0;
}

// Stops on Ch itself without passing it, and returns false at the end of the line or at a control
// character other than tab. Callers take false to mean that the construct is still open.
bool TXmlParser::SkipToChar(char Ch) {
    const char* P = FString.data() + FSourcePtr;
    const char* End = FString.data() + FString.size();
    while (P < End && *P != Ch && !StopsSkip(*P))
        ++P;
    FSourcePtr = static_cast<std::size_t>(P - FString.data());
    return P < End && *P == Ch;
}

bool TXmlParser::SkipToString(std::string_view S) {
    while (FSourcePtr < FString.size() && !StopsSkip(FString[FSourcePtr])) {
        if (LookingAt(S))
            return true;
        ++FSourcePtr;
    }
    return false;
}

std::int32_t TXmlParser::ParseXmlTag() {
    ++FSourcePtr;
    char Next = FSourcePtr < FString.size() ? FString[FSourcePtr] : '\0';
    if (Next == '!' && LookingAt("![CDATA["))
        return ParseXmlCData();
    if (Next == '!' && LookingAt("!--")) {
        // Passes only the '!', so that the dashes are left for ParseXMLCommentEnd, which then also
        // sees the end of "<!-->".
        ++FSourcePtr;
        return ParseXMLCommentEnd();
    }
    if (Next == '?') {
        ++FSourcePtr;
        FParserState = psHtmlTag;
        return tokXmlVersion;
    }
    // The slash of an end tag belongs to the same token, "</".
    if (Next == '/')
        ++FSourcePtr;
    FParserState = psHtmlTag;
    return tokXmlTag;
}

std::int32_t TXmlParser::ParseXmlCData() {
    // The '<' is already behind, so 8 covers "![CDATA[".
    FSourcePtr += 8;
    if (SkipToString("]]>"))
        FSourcePtr += 3;
    else
        FParserState = psXmlCDATA;
    return tokCData;
}

std::int32_t TXmlParser::ParseXmlCDataEnd() {
    if (SkipToString("]]>")) {
        FSourcePtr += 3;
        FParserState = psNormal;
    }
    return tokCData;
}

// Each '-' that does not begin "-->" ends a token and leaves the state in the comment. "<!--x-->"
// therefore comes as three comment tokens: "<!-", "-" and "x-->".
std::int32_t TXmlParser::ParseXMLCommentEnd() {
    if (SkipToChar('-')) {
        if (LookingAt("-->")) {
            FSourcePtr += 3;
            FParserState = psNormal;
        } else {
            ++FSourcePtr;
            FParserState = psXmlComment;
        }
    } else {
        FParserState = psXmlComment;
    }
    return tokXmlComment;
}

std::int32_t TXmlParser::ParseXmlVersionEnd() {
    ++FSourcePtr;
    // A '?' without '>' right behind it does not end the declaration; the state stays in the tag.
    if (LookingAt(">")) {
        ++FSourcePtr;
        FParserState = psNormal;
    }
    return tokXmlVersion;
}

std::int32_t TXmlParser::ParseXmlSymbol() {
    ++FSourcePtr;
    return ParseXMLSymbolEnd();
}

std::int32_t TXmlParser::ParseXMLSymbolEnd() {
    // On a continued line that begins with '<' the token is empty, but the state is back to
    // normal, so the next call reads the tag.
    FParserState = SkipToChar('<') ? psNormal : psXmlSymbol;
    return tokXmlSymbol;
}

std::int32_t TXmlParser::ParseWhiteChar() {
    ++FSourcePtr;
    return tokWhiteChar;
}

std::int32_t TXmlParser::ParseXMLTagEnd() {
    // A slash ends the tag only together with '>', and the two form one token; any other slash is
    // a plain character of the tag.
    if (FString[FSourcePtr] == '/' && !(FSourcePtr + 1 < FString.size() && FString[FSourcePtr + 1] == '>'))
        return ParseWhiteChar();
    FSourcePtr += FString[FSourcePtr] == '/' ? 2 : 1;
    FParserState = psNormal;
    return tokXmlTag;
}

std::int32_t TXmlParser::ParseXMLTagName() {
    std::size_t P = FSourcePtr;
    bool AfterOpen = false;
    if (P > FLinePtr) {
        char Before = FString[P - 1];
        // A name right behind '<', "</" or "<?" is the tag's, any other is an attribute's: in "<a
        // b" the a is a tag name and b a parameter name. The checks against FLinePtr keep the look
        // back within the line.
        AfterOpen = Before == '<' || ((Before == '/' || Before == '?') && P - 1 > FLinePtr && FString[P - 2] == '<');
    }
    ParseXMLIdentifier();
    return AfterOpen ? tokXmlTagName : tokXmlParamName;
}

std::int32_t TXmlParser::ParseXMLIdentifier() {
    ++FSourcePtr;
    while (FSourcePtr < FString.size() && IsIdentChar(FString[FSourcePtr]))
        ++FSourcePtr;
    return tokSymbol;
}

std::int32_t TXmlParser::ParseXMLTagEqual() {
    ++FSourcePtr;
    // Only after '=' do quotes, digits and names count as values; each value handler sets the
    // state back to the tag.
    FParserState = psHtmlParam;
    return tokSymbol;
}

std::int32_t TXmlParser::ParseUniStrConst(char Quote, std::int32_t ContinuationState) {
    ++FSourcePtr;
    if (SkipToChar(Quote)) {
        ++FSourcePtr;
        FParserState = psHtmlTag;
    } else {
        // The state alone remembers which quote is open, hence one state for each kind; a
        // different quote inside the string does not end it.
        FParserState = ContinuationState;
    }
    return tokString;
}

std::int32_t TXmlParser::ParseUniStrConstEnd(char Quote) {
    if (SkipToChar(Quote)) {
        ++FSourcePtr;
        FParserState = psHtmlTag;
    }
    return tokString;
}

std::int32_t TXmlParser::ParseXMLParamValue() {
    ParseXMLIdentifier();
    FParserState = psHtmlTag;
    return tokSymbol;
}

std::int32_t TXmlParser::ParseNumConst() {
    auto SkipDigits = [this] {
        while (FSourcePtr < FString.size() && IsDigit(FString[FSourcePtr]))
            ++FSourcePtr;
    };
    auto At = [this](std::size_t P) { return P < FString.size() ? FString[P] : '\0'; };
    auto ParseScaleFactor = [&] {
        if (At(FSourcePtr) != 'E' && At(FSourcePtr) != 'e')
            return;
        ++FSourcePtr;
        if (At(FSourcePtr) == '+' || At(FSourcePtr) == '-')
            ++FSourcePtr;
        SkipDigits();
    };
    SkipDigits();
    // The point belongs to the number only with a digit behind it: "1.5e3" is one float, while
    // "1." is the integer "1" with the point left over.
    if (At(FSourcePtr) == '.' && IsDigit(At(FSourcePtr + 1))) {
        ++FSourcePtr;
        SkipDigits();
        ParseScaleFactor();
        return tokFloat;
    }
    if (At(FSourcePtr) == 'E' || At(FSourcePtr) == 'e') {
        ParseScaleFactor();
        return tokFloat;
    }
    return tokInteger;
}

std::int32_t TXmlParser::ParseEol(char Other) {
    ++FIndex;
    ++FSourcePtr;
    if (FSourcePtr < FString.size() && FString[FSourcePtr] == Other)
        ++FSourcePtr;
    // ParseXMLTagName looks back no further than this, so it has to move past the break. The
    // tokNone below makes SimpleNextToken go on to the next token in the same state.
    FLinePtr = FSourcePtr;
    return tokNone;
}

// StartPt.X is the first column taken and EndPt.X the first one left out. The lines are joined
// with CR LF, and a line number outside the list counts as an empty line.
std::string TXmlParser::GetTokenAt(TXmlPoint StartPt, TXmlPoint EndPt, std::int32_t Token) const {
    std::string Result;
    for (std::int32_t Y = StartPt.Y; Y <= EndPt.Y; ++Y) {
        std::string_view Line;
        if (FStrings && Y >= 0 && static_cast<std::size_t>(Y) < FStrings->size())
            Line = (*FStrings)[static_cast<std::size_t>(Y)];
        std::size_t AStart = 0;
        if (Y == StartPt.Y) {
            AStart = static_cast<std::size_t>(StartPt.X);
        } else if (Token == tokCData) {
            std::size_t Blanks = Line.find_first_not_of(' ');
            if (Blanks == std::string_view::npos)
                Blanks = Line.size();
            // Later lines of a CDATA section lose the indentation of its first line if they have
            // at least that much. With StartPt.X 4, a line with 6 leading blanks keeps 2, and one
            // with 2 blanks stays whole.
            if (Blanks >= static_cast<std::size_t>(StartPt.X))
                AStart = static_cast<std::size_t>(StartPt.X);
        }
        std::size_t AEnd = Y == EndPt.Y ? static_cast<std::size_t>(EndPt.X) : Line.size();
        AEnd = std::min(AEnd, Line.size());
        // Keeps the start from passing the end, so the unsigned length below cannot wrap on a line
        // shorter than the start column.
        AStart = std::min(AStart, AEnd);
        if (Y != StartPt.Y)
            Result += "\r\n";
        for (char C : Line.substr(AStart, AEnd - AStart))
            if (IsValidXmlChar(static_cast<unsigned char>(C)))
                Result += C;
    }
    return Result;
}

} // namespace ombrel
