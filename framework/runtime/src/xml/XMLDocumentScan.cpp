// The direct reader of the XML text form. It follows the tokenizer's rules on the forms it
// reads: codes 0 to 32 between tokens skipped, text from its first character above 32 up to
// the next "<" with its line breaks written CR LF, names of letters, digits and "_.:-"
// starting with a letter or "_", attribute values in quotes on one line and taken as they
// are, sections up to their first closing mark. Control characters other than tab
// and line breaks inside text, values or sections, which the tokenizer drops or stops at
// there, send the text to the token reader.

#include "XMLDocumentScan.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <ombrel/runtime/XMLDocument.h>
#include <ombrel/runtime/XmlParser.h>

#include "XMLNodeArena.h"
#include "XMLOwned.h"

namespace ombrel {
namespace {

bool IsNameChar(char C) { return XmlNameChars[static_cast<unsigned char>(C)]; }
bool IsNameStart(char C) { return IsXmlNameStart(static_cast<unsigned char>(C)); }
bool IsLineBreak(char C) { return C == '\r' || C == '\n'; }
// A control character the tokenizer does not pass through as it is.
bool IsControl(char C) { return static_cast<unsigned char>(C) < 32 && C != '\t' && !IsLineBreak(C); }

// The scans below go sixteen bytes at a time where SSE2 is there. Each stop test gives, for one
// byte, whether the scan stops at it and, for a block of sixteen, the mask of the bytes it stops
// at (bit I for byte I); the two say the same.
#if defined(__SSE2__)
using TBlock = __m128i;

TBlock Load(const char* P) { return _mm_loadu_si128(reinterpret_cast<const TBlock*>(P)); }
TBlock Splat(char C) { return _mm_set1_epi8(C); }
unsigned MaskOf(TBlock B) { return static_cast<unsigned>(_mm_movemask_epi8(B)); }
// The bytes up to Limit, unsigned.
TBlock AtMost(TBlock B, char Limit) { return _mm_cmpeq_epi8(_mm_min_epu8(B, Splat(Limit)), B); }
// The bytes from From to From + Count - 1, unsigned.
TBlock InRange(TBlock B, char From, char Count) {
    return AtMost(_mm_sub_epi8(B, Splat(From)), static_cast<char>(Count - 1));
}
constexpr unsigned cAllBytes = 0xFFFF;
#endif

// The first byte above 32: the end of a run of blanks.
struct TBlankEnd {
    bool operator()(char C) const { return static_cast<unsigned char>(C) > 32; }
#if defined(__SSE2__)
    unsigned operator()(TBlock B) const { return ~MaskOf(AtMost(B, 32)) & cAllBytes; }
#endif
};

// The first byte that is not a name character.
struct TNameEnd {
    bool operator()(char C) const { return !IsNameChar(C); }
#if defined(__SSE2__)
    unsigned operator()(TBlock B) const {
        const TBlock Letter = InRange(_mm_or_si128(B, Splat(0x20)), 'a', 26);
        // "-./0123456789:" without "/".
        const TBlock Other = _mm_andnot_si128(_mm_cmpeq_epi8(B, Splat('/')), InRange(B, '-', 14));
        return ~MaskOf(_mm_or_si128(_mm_or_si128(Letter, Other), _mm_cmpeq_epi8(B, Splat('_')))) & cAllBytes;
    }
#endif
};

// "<", "&" or a code below 32: where a text run may end or needs a closer look.
struct TTextStop {
    bool operator()(char C) const { return C == '<' || C == '&' || static_cast<unsigned char>(C) < 32; }
#if defined(__SSE2__)
    unsigned operator()(TBlock B) const {
        return MaskOf(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(B, Splat('<')), _mm_cmpeq_epi8(B, Splat('&'))), AtMost(B, 31)));
    }
#endif
};

// The closing quote, or a code below 32 other than tab: where a quoted value ends or is refused.
struct TQuoteStop {
    char Quote;
    bool operator()(char C) const { return C == Quote || (static_cast<unsigned char>(C) < 32 && C != '\t'); }
#if defined(__SSE2__)
    unsigned operator()(TBlock B) const {
        const TBlock Control = _mm_andnot_si128(_mm_cmpeq_epi8(B, Splat('\t')), AtMost(B, 31));
        return MaskOf(_mm_or_si128(_mm_cmpeq_epi8(B, Splat(Quote)), Control));
    }
#endif
};

// The first byte from P on where Stop stops, or End.
template <class TStop>
const char* Find(const char* P, const char* End, TStop Stop) {
#if defined(__SSE2__)
    for (; End - P >= 16; P += 16)
        if (const unsigned Mask = Stop(Load(P)))
            return P + std::countr_zero(Mask);
#endif
    while (P < End && !Stop(*P))
        ++P;
    return P;
}

bool HasControl(const char* From, const char* To) {
    for (; From < To; ++From)
        if (IsControl(*From))
            return true;
    return false;
}

// Every line break of S written CR LF, as the tokenizer joins the lines of a token.
std::string JoinedLines(std::string_view S) {
    std::string Result;
    Result.reserve(S.size() + 8);
    for (std::size_t I = 0; I < S.size(); ++I) {
        if (!IsLineBreak(S[I])) {
            Result += S[I];
            continue;
        }
        if (S[I] == '\r' && I + 1 < S.size() && S[I + 1] == '\n')
            ++I;
        Result += "\r\n";
    }
    return Result;
}

} // namespace

class TXmlTextScanner {
public:
    // The elements are made in the node arena of Root, the element the text is read into.
    TXmlTextScanner(TXMLElement& Root, std::string_view Text)
        : FBegin(Text.data()), FP(Text.data()), FEnd(Text.data() + Text.size()), FArena(ArenaOf(Root)) {}

    // The prolog (declarations; comments too for a document), then the root element read
    // into E. E changes only when all of it was read.
    bool ScanRoot(TXMLElement& E, TXMLDocument* Doc) {
        std::string Charset;
        bool HasCharset = false;
        std::vector<TOwned<TXmlCommentSection>> Comments;
        SkipBlanks();
        while (At("<?")) {
            if (!ScanInstruction(Doc ? &Charset : nullptr, HasCharset))
                return false;
            SkipBlanks();
        }
        while (Doc && At("<!--")) {
            auto Comment = MakeOwnedIn<TXmlCommentSection>(FArena, std::string_view{}, Doc);
            if (!ScanSection(*Comment, 2, "-->", tokXmlComment))
                return false;
            Comments.push_back(std::move(Comment));
            SkipBlanks();
        }
        std::string_view Name;
        TOwned<TXMLAttributes> Attributes;
        bool Empty = false;
        if (!At("<") || !ScanStartTag(Name, Attributes, Empty))
            return false;
        std::string Data;
        if (!Empty && !ScanContent(E, Name, Data, 1))
            return false;
        if (Doc) {
            if (HasCharset)
                Doc->FCharset = std::move(Charset);
            for (auto& Comment : Comments)
                Doc->FComments.push_back(std::move(Comment));
        }
        if (E.ElementName != Name)
            E.ElementName.assign(Name);
        if (Attributes)
            E.fAttributes = std::move(Attributes);
        E.fElementData += Data;
        Adopt(E, 0);
        return true;
    }

private:
    static TXmlNodeArena& ArenaOf(TXMLElement& Root) {
        if (!Root.fArena)
            Root.fArena = new TXmlNodeArena;
        return *Root.fArena;
    }

    bool At(std::string_view S) const {
        return static_cast<std::size_t>(FEnd - FP) >= S.size() && std::memcmp(FP, S.data(), S.size()) == 0;
    }

    // Codes 0 to 32 between tokens, which every state of the tokenizer passes over; most calls
    // find none.
    void SkipBlanks() {
        if (FP < FEnd && TBlankEnd{}(*FP))
            return;
        FP = Find(FP, FEnd, TBlankEnd{});
    }

    std::string_view ScanName() {
        const char* Start = FP;
        if (FP >= FEnd || !IsNameStart(*FP))
            return {};
        FP = Find(FP + 1, FEnd, TNameEnd{});
        return {Start, static_cast<std::size_t>(FP - Start)};
    }

    // A value in single or double quotes on one line; Value without the quotes.
    bool ScanQuoted(std::string_view& Value) {
        if (FP >= FEnd || (*FP != '"' && *FP != '\''))
            return false;
        const char Quote = *FP;
        const char* Q = Find(FP + 1, FEnd, TQuoteStop{Quote});
        if (Q >= FEnd || *Q != Quote)
            return false;
        Value = {FP + 1, static_cast<std::size_t>(Q - FP - 1)};
        FP = Q + 1;
        return true;
    }

    // "<?" to "?>" made of names and name="value" pairs; the value of "encoding" into Charset
    // when one is given.
    bool ScanInstruction(std::string* Charset, bool& HasCharset) {
        FP += 2;
        for (;;) {
            SkipBlanks();
            if (At("?>")) {
                FP += 2;
                return true;
            }
            std::string_view Name = ScanName();
            if (Name.empty())
                return false;
            SkipBlanks();
            if (FP < FEnd && *FP == '=') {
                ++FP;
                SkipBlanks();
                std::string_view Value;
                if (!ScanQuoted(Value))
                    return false;
                if (Charset && Name == "encoding") {
                    Charset->assign(Value);
                    HasCharset = true;
                }
            }
        }
    }

    // A start tag from its "<"; Empty for one ending in "/>". Attributes stays null for a tag
    // without any.
    bool ScanStartTag(std::string_view& Name, TOwned<TXMLAttributes>& Attributes, bool& Empty) {
        ++FP;
        Name = ScanName();
        if (Name.empty())
            return false;
        for (;;) {
            SkipBlanks();
            if (FP >= FEnd)
                return false;
            if (*FP == '>') {
                ++FP;
                Empty = false;
                return true;
            }
            if (*FP == '/') {
                if (FP + 1 >= FEnd || FP[1] != '>')
                    return false;
                FP += 2;
                Empty = true;
                return true;
            }
            TXMLAttribute Attribute;
            std::string_view AttributeName = ScanName();
            if (AttributeName.empty())
                return false;
            SkipBlanks();
            if (FP >= FEnd || *FP != '=')
                return false;
            ++FP;
            SkipBlanks();
            std::string_view Value;
            if (!ScanQuoted(Value))
                return false;
            if (!Attributes)
                Attributes = MakeOwned<TXMLAttributes>();
            Attributes->Items.push_back({std::string(AttributeName), std::string(Value)});
        }
    }

    // The content of Node after its start tag, through the end tag of Name: text appended to
    // Data, children left in FPending for the caller to adopt.
    bool ScanContent(TXMLElement& Node, std::string_view Name, std::string& Data, int Depth) {
        for (;;) {
            SkipBlanks();
            if (FP >= FEnd)
                return false;
            if (*FP != '<') {
                if (!ScanText(Data))
                    return false;
                continue;
            }
            if (FP + 1 >= FEnd)
                return false;
            const char Next = FP[1];
            if (Next == '/')
                return ScanEndTag(Name);
            if (Next == '!') {
                bool Read = At("<![CDATA[") ? ScanChildSection<TXMLCDataSection>(Node, 9, "]]>", tokCData)
                            : At("<!--")    ? ScanChildSection<TXmlCommentSection>(Node, 2, "-->", tokXmlComment)
                                            : false;
                if (!Read)
                    return false;
                continue;
            }
            if (Depth >= TXMLElement::MaxNesting || !ScanElement(Node, Depth + 1))
                return false;
        }
    }

    // Name at FP; a name of up to sixteen characters compared in one block. Name lies in the
    // text before FP, so sixteen bytes from its start are there when they are from FP.
    bool AtName(std::string_view Name) const {
#if defined(__SSE2__)
        if (Name.size() <= 16 && FEnd - FP >= 16) {
            const unsigned Wanted = (1u << Name.size()) - 1;
            return (MaskOf(_mm_cmpeq_epi8(Load(FP), Load(Name.data()))) & Wanted) == Wanted;
        }
#endif
        return At(Name);
    }

    bool ScanEndTag(std::string_view Name) {
        FP += 2;
        if (!AtName(Name))
            return false;
        FP += Name.size();
        if (FP < FEnd && IsNameChar(*FP))
            return false;
        SkipBlanks();
        if (FP >= FEnd || *FP != '>')
            return false;
        ++FP;
        return true;
    }

    bool ScanElement(TXMLElement& Parent, int Depth) {
        std::string_view Name;
        TOwned<TXMLAttributes> Attributes;
        bool Empty = false;
        if (!ScanStartTag(Name, Attributes, Empty))
            return false;
        // Named after construction, as a name holds no blank to cut it at; made by the constructor
        // with arguments, which leaves out the zeroing of the default one.
        TXMLElement& Child = *FPending.emplace_back(MakeOwnedIn<TXMLElement>(FArena, std::string_view{}, &Parent));
        Child.ElementName.assign(Name);
        Child.Encoded = Parent.Encoded;
        Child.fAttributes = std::move(Attributes);
        if (Empty)
            return true;
        const std::size_t First = FPending.size();
        if (!ScanContent(Child, Name, Child.fElementData, Depth))
            return false;
        // The list of a leaf stays on the heap, for children added later.
        if (FPending.size() > First) {
            Child.fChildren = TXMLElement::TChildList(TXmlChildAllocator<TOwned<TXMLElement>>(&FArena));
            Adopt(Child, First);
        }
        return true;
    }

    // A text run from its first character up to the next "<"; references decoded.
    bool ScanText(std::string& Data) {
        const char* Q = FP;
        bool Lines = false;
        bool References = false;
        for (;;) {
            Q = Find(Q, FEnd, TTextStop{});
            if (Q >= FEnd)
                return false;
            if (*Q == '<')
                break;
            if (*Q == '&')
                References = true;
            else if (IsLineBreak(*Q))
                Lines = true;
            else if (IsControl(*Q))
                return false;
            ++Q;
        }
        std::string_view Text(FP, static_cast<std::size_t>(Q - FP));
        if (Lines)
            AppendDeQuoted(Data, JoinedLines(Text));
        else if (References)
            AppendDeQuoted(Data, Text);
        else
            Data.append(Text);
        FP = Q;
        return true;
    }

    template <class TSection>
    bool ScanChildSection(TXMLElement& Parent, std::size_t SearchFrom, std::string_view Close, std::int32_t Kind) {
        auto Section = MakeOwnedIn<TSection>(FArena, std::string_view{}, &Parent);
        if (!ScanSection(*Section, SearchFrom, Close, Kind))
            return false;
        FPending.push_back(std::move(Section));
        return true;
    }

    // A CDATA or comment section from its "<" up to the first Close searched from SearchFrom
    // characters on, its text into Section.
    bool ScanSection(TXMLElement& Section, std::size_t SearchFrom, std::string_view Close, std::int32_t Kind) {
        const std::string_view Rest(FP, static_cast<std::size_t>(FEnd - FP));
        const std::size_t At = Rest.find(Close, SearchFrom);
        if (At == std::string_view::npos)
            return false;
        const char* Stop = FP + At + Close.size();
        if (HasControl(FP, Stop))
            return false;
        const std::string_view Token(FP, static_cast<std::size_t>(Stop - FP));
        std::string Joined;
        const bool OneLine = Token.find_first_of("\r\n") == std::string_view::npos;
        if (!OneLine)
            Joined = JoinedToken(Stop, Kind);
        Section.fElementData =
            Kind == tokCData ? RemoveCData(OneLine ? Token : Joined) : RemoveComment(OneLine ? Token : Joined);
        FP = Stop;
        return true;
    }

    // The text of a token over several lines from FP to Stop, as the tokenizer joins it
    // (CDATA lines losing the indentation of the opening mark).
    std::string JoinedToken(const char* Stop, std::int32_t Kind) const {
        const char* LineStart = FP;
        while (LineStart > FBegin && !IsLineBreak(LineStart[-1]))
            --LineStart;
        const TXmlLines Lines = SplitXmlLines({LineStart, static_cast<std::size_t>(Stop - LineStart)});
        TXmlParser Parser;
        Parser.SetStrings(&Lines);
        const TXmlPoint Start{static_cast<std::int32_t>(FP - LineStart), 0};
        const TXmlPoint End{static_cast<std::int32_t>(Lines.back().size()),
                            static_cast<std::int32_t>(Lines.size() - 1)};
        return Parser.GetTokenAt(Start, End, Kind);
    }

    // The children of Node, FPending from First on, moved into it.
    void Adopt(TXMLElement& Node, std::size_t First) {
        const auto From = FPending.begin() + static_cast<std::ptrdiff_t>(First);
        Node.fChildren.insert(Node.fChildren.end(), std::make_move_iterator(From),
                              std::make_move_iterator(FPending.end()));
        FPending.erase(From, FPending.end());
    }

    const char* FBegin;
    const char* FP;
    const char* FEnd;
    TXmlNodeArena& FArena;
    // The children read of the elements still open, in document order.
    std::vector<TOwned<TXMLElement>> FPending;
};

TXmlValueSerializer::TXmlValueSerializer(std::string_view Text) : FValue(Text), FText(Text) {
    if (XmlTextToUtf8(Text, FConverted))
        FText = FConverted;
}

bool TXmlValueSerializer::Unread() {
    return !FLoaded || (TokenView().empty() && Parser().Token() == tokNone && Parser().LineIndex() == 0 &&
                        Parser().GetCurrentPos() == TXmlPoint{});
}

void TXmlValueSerializer::LoadTokens() {
    if (FLoaded)
        return;
    SetBuffer(std::string(FValue));
    FLoaded = true;
}

bool ScanValueText(TSerializer& Serializer, TXMLElement& E, TXMLDocument* Doc) {
    auto* Value = dynamic_cast<TXmlValueSerializer*>(&Serializer);
    if (!Value || !Value->Unread())
        return false;
    if (TXmlTextScanner(E, Value->Text()).ScanRoot(E, Doc))
        return true;
    Value->LoadTokens();
    return false;
}

} // namespace ombrel
