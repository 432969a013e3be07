/*
 * Builds JSON text by appending straight to one string, FOut, with no tree in between. FFollows
 * says whether the next value or key must be preceded by a comma: the value writers set it when
 * done, and Key clears it so that no comma lands between a name and its value. Nothing checks the
 * nesting, so callers must pair every Begin with its End and write one value after each Key.
 * NextEscaped finds the bytes that need an escape, which lets texts without any be copied whole.
 */
#include <ombrel/runtime/JSONWriter.h>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <array>
#include <cmath>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <ombrel/runtime/AbstractList.h>
#include <ombrel/runtime/FacadeEncoding.h>
#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/runtime/JSON.h>
#include <ombrel/runtime/NilValues.h>
#include <ombrel/runtime/SerializableRegistry.h>
#include <ombrel/runtime/StringList.h>
#include "text/ShortCopy.h"

namespace ombrel {

// FFollows must be false once Separate returns, or the first member would start with a comma.
void TJSONWriter::BeginObject() {
    Separate();
    FOut += '{';
}

// The closed object is itself a value of whatever surrounds it, so the next sibling needs a comma
// even after an empty object.
void TJSONWriter::EndObject() {
    FOut += '}';
    FFollows = true;
}

void TJSONWriter::BeginList() {
    Separate();
    FOut += '[';
}

void TJSONWriter::EndList() {
    FOut += ']';
    FFollows = true;
}

void TJSONWriter::Key(std::string_view Name) {
    Quoted(Name, ':');
    FFollows = false;
}

// Builds the key texts of a class on first use and finds them again by a linear search. Each
// vector sits behind a unique_ptr, so a span handed out earlier stays valid when FMembers grows.
std::span<const TJSONWriter::TMemberKey> TJSONWriter::Members(TClass Class) {
    for (const auto& [Known, Members] : FMembers)
        if (Known == Class)
            return *Members;
    auto Members = std::make_unique<std::vector<TMemberKey>>();
    ForEachPublishedField(Class, [&Members](const TFieldInfo& F) {
        if (!F.Stored())
            return;
        // The text starts with its comma and Key appends the rest, so a field named Id gives six
        // bytes: ,"Id":
        TMemberKey& Member = Members->emplace_back(TMemberKey{&F, ","});
        TJSONWriter(Member.Text).Key(F.Name);
    });
    return *FMembers.emplace_back(Class, std::move(Members)).second;
}

void TJSONWriter::String(std::string_view S) {
    Quoted(S, 0);
    FFollows = true;
}

void TJSONWriter::Integer(std::int64_t I) {
    Separate();
    FOut += IntToStr(I);
    FFollows = true;
}

void TJSONWriter::Unsigned(std::uint64_t I) {
    Separate();
    FOut += std::to_string(I);
    FFollows = true;
}

void TJSONWriter::Double(double D) {
    Separate();
    // JSON has no number for NaN or the infinities, so they are written as null.
    if (std::isfinite(D))
        FOut += FloatToStr(D);
    else
        FOut += "null";
    FFollows = true;
}

void TJSONWriter::Boolean(bool B) {
    Separate();
    FOut += B ? "true" : "false";
    FFollows = true;
}

void TJSONWriter::Null() {
    Separate();
    FOut += "null";
    FFollows = true;
}

void TJSONWriter::Value(const TJSONValue& V) {
    switch (V.kind()) {
    case boost::json::kind::null:
        Null();
        break;
    case boost::json::kind::bool_:
        Boolean(V.get_bool());
        break;
    case boost::json::kind::int64:
        Integer(V.get_int64());
        break;
    case boost::json::kind::uint64:
        Unsigned(V.get_uint64());
        break;
    case boost::json::kind::double_:
        Double(V.get_double());
        break;
    case boost::json::kind::string: {
        const auto& S = V.get_string();
        String({S.data(), S.size()});
        break;
    }
    case boost::json::kind::array:
        BeginList();
        for (const TJSONValue& Element : V.get_array())
            Value(Element);
        EndList();
        break;
    case boost::json::kind::object:
        Value(V.get_object());
        break;
    }
}

void TJSONWriter::Value(const TJSONObject& O) {
    BeginObject();
    for (const auto& Member : O) {
        Key({Member.key().data(), Member.key().size()});
        Value(Member.value());
    }
    EndObject();
}

// The text is neither checked nor escaped, so it must be one complete JSON value.
void TJSONWriter::Verbatim(std::string_view JSONText) {
    Separate();
    FOut += JSONText;
    FFollows = true;
}

// A null pointer fails the cast just as an object of another class does, and both give {}.
void TJSONWriter::Object(TObject* Obj) {
    BeginObject();
    if (auto* S = dynamic_cast<TSerializable*>(Obj))
        S->WriteJSON(*this);
    EndObject();
}

void TJSONWriter::Object(TSerializable* Obj) {
    BeginObject();
    if (Obj)
        Obj->WriteJSON(*this);
    EndObject();
}

void TJSONWriter::List(TAbstractList* Lst) {
    BeginList();
    if (Lst) {
        // The count is read once, so the list must not shrink while its items are written.
        const std::int32_t N = Lst->Count();
        const std::size_t Start = FOut.size();
        for (std::int32_t i = 0; i < N; ++i) {
            Lst->WriteItemJSON(i, *this);
            // Room for the other items at the first one's size and an eighth more, so a long
            // list grows its text once instead of doubling it again and again.
            if (i == 0 && N > 1) {
                const std::size_t Item = FOut.size() - Start;
                // With a first item of 80 bytes in a list of 101, this makes room for 80 * 100 * 9
                // / 8 = 9000 more bytes. Larger items still fit, as appending grows the text as
                // usual.
                FOut.reserve(FOut.size() + Item * static_cast<std::size_t>(N - 1) * 9 / 8);
            }
        }
    }
    EndList();
}

void TJSONWriter::PolyList(TAbstractList* Lst) {
    BeginList();
    for (std::int32_t i = 0; Lst && i < Lst->Count(); ++i) {
        auto* Item = dynamic_cast<TSerializable*>(Lst->GetObjectItem(i));
        BeginObject();
        // A null item or one of an unregistered class has no external name; it goes without the
        // type key, and a null one becomes {}.
        const std::string Type = FindRegisteredExternalName(Item);
        if (!Type.empty()) {
            Key(cJSONTypeKey);
            String(Type);
        }
        if (Item)
            Item->WriteJSON(*this);
        EndObject();
    }
    EndList();
}

void TJSONWriter::Strings(const TStringList* Strings) {
    BeginList();
    if (Strings)
        for (std::int32_t i = 0; i < Strings->Count(); ++i)
            String(Strings->Strings(i));
    EndList();
}

namespace {

// The bytes written escaped: controls, the quote and the backslash, and / < > & so that a reply can
// stand inside an HTML script.
constexpr std::array<bool, 256> cEscapedBytes = [] {
    // EscapedMask must mark the same bytes as this table, or the result would depend on a text's
    // length and on whether SSE2 is there.
    std::array<bool, 256> Escaped{};
    for (int C = 0; C < 0x20; ++C)
        Escaped[C] = true;
    for (unsigned char C : std::string_view("\"\\/<>&"))
        Escaped[C] = true;
    return Escaped;
}();

#ifdef __SSE2__
// One bit per byte of Bytes that is written escaped.
[[gnu::always_inline]] inline unsigned EscapedMask(__m128i Bytes) {
    // The unsigned minimum with 0x1F leaves a byte unchanged only if it is at most 0x1F: 0x0A
    // stays 0x0A and is a hit, 0xC3 becomes 0x1F and is not. A signed comparison would take bytes
    // from 0x80 up for controls.
    const __m128i Control = _mm_set1_epi8(0x1F);
    const __m128i Controls = _mm_cmpeq_epi8(_mm_min_epu8(Bytes, Control), Bytes); // bytes up to 0x1F
    auto Is = [Bytes](char Sign) { return _mm_cmpeq_epi8(Bytes, _mm_set1_epi8(Sign)); };
    const __m128i Signs = _mm_or_si128(_mm_or_si128(_mm_or_si128(Is('"'), Is('\\')), _mm_or_si128(Is('/'), Is('<'))),
                                       _mm_or_si128(Is('>'), Is('&')));
    // Bit 0 stands for the byte at the lowest address, so the lowest set bit is the first hit.
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(Controls, Signs)));
}

// The result is undefined for 0, so callers test the mask first.
unsigned Ctz(unsigned Mask) { return static_cast<unsigned>(__builtin_ctz(Mask)); }
#endif

// Where the first byte from From on that is written escaped lies, or S.size(). With SSE2, sixteen
// bytes are looked at in one step; a shorter rest is looked at in one step too, as the last sixteen
// bytes of the text or as its first and last eight (or four) bytes, which may overlap.
std::size_t NextEscaped(std::string_view S, std::size_t From) {
#ifdef __SSE2__
    const char* P = S.data();
    for (; From + 16 <= S.size(); From += 16)
        if (const unsigned Mask = EscapedMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P + From))))
            return From + Ctz(Mask);
    // From must not lie beyond the end, or this unsigned difference would wrap round.
    const std::size_t Left = S.size() - From;
    if (Left == 0)
        return S.size();
    if (S.size() >= 16) {
        // The bytes before From among the last sixteen were looked at already.
        const std::size_t Start = S.size() - 16;
        // For 20 bytes with From at 16, Start is 4 and the shift by 12 drops the bits of bytes 4
        // to 15, so bit 0 is byte 16 again.
        const unsigned Mask =
            EscapedMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P + Start))) >> (From - Start);
        return Mask ? From + Ctz(Mask) : S.size();
    }
    if (Left >= 8) {
        std::uint64_t First, Last;
        std::memcpy(&First, P + From, 8);
        std::memcpy(&Last, P + S.size() - 8, 8);
        const unsigned Mask = EscapedMask(_mm_set_epi64x(static_cast<long long>(Last), static_cast<long long>(First)));
        if (Mask == 0)
            return S.size();
        // For 13 bytes from 0, First covers bytes 0 to 7 and Last bytes 5 to 12. A hit at byte 10
        // sets bit 13; shifted by 8 that is bit 5, and 13 - 8 + 5 gives 10. The low half is asked
        // first because it holds the earlier bytes.
        return (Mask & 0xFF) ? From + Ctz(Mask & 0xFF) : S.size() - 8 + Ctz(Mask >> 8);
    }
    if (Left >= 4) {
        std::uint32_t First, Last;
        std::memcpy(&First, P + From, 4);
        std::memcpy(&Last, P + S.size() - 4, 4);
        // The upper lanes hold zero bytes, which count as hits: only the low eight bits are read.
        const unsigned Mask = EscapedMask(_mm_set_epi32(0, 0, static_cast<int>(Last), static_cast<int>(First))) & 0xFF;
        if (Mask == 0)
            return S.size();
        return (Mask & 0xF) ? From + Ctz(Mask & 0xF) : S.size() - 4 + Ctz(Mask >> 4);
    }
#endif
    // With SSE2 at most three bytes are left for this loop; without it, the loop looks at the
    // whole text.
    for (; From < S.size(); ++From)
        if (cEscapedBytes[static_cast<unsigned char>(S[From])])
            return From;
    return S.size();
}

} // namespace

// NilString is not plain whatever its bytes are, because Quoted converts it before writing.
bool TJSONWriter::IsPlainText(std::string_view S) { return S != NilString && NextEscaped(S, 0) == S.size(); }

// Copies the texts between quotes without looking at them, so the caller must pass only texts that
// IsPlainText accepts. Each key text must carry its leading comma, quotes and colon.
void TJSONWriter::PlainMembers(std::span<const TPlainMember> Members) {
    if (Members.empty())
        return;
    // The first member's comma only when it follows a value.
    std::size_t From = FFollows ? 0 : 1;
    std::size_t Size = 0;
    // The 2 is for the quotes round the text: a key of 6 bytes and a text of 2 take 10 bytes, or 9
    // if the comma is left out.
    for (const TPlainMember& M : Members)
        Size += M.KeySize + M.TextSize + 2;
    const std::size_t At = FOut.size();
    FOut.resize(At + Size - From);
    char* Out = FOut.data() + At;
    for (const TPlainMember& M : Members) {
        Out = detail::CopyShort(Out, M.KeyText + From, M.KeySize - From);
        From = 0;
        *Out++ = '"';
        Out = detail::CopyShort(Out, M.Text, M.TextSize);
        *Out++ = '"';
    }
    FFollows = true;
}

// QuotedKey holds the quotes and the colon but no comma. A text that needs converting or escaping
// takes the slower way through KeyText and String.
void TJSONWriter::StringMember(std::string_view QuotedKey, std::string_view S) {
    // An empty text (most of a record's texts) has nothing to look at.
    if (!S.empty() && (S == NilString || NextEscaped(S, 0) != S.size())) {
        KeyText(QuotedKey);
        String(S);
        return;
    }
    const std::size_t Comma = FFollows ? 1 : 0;
    const std::size_t At = FOut.size();
    // The size must match the writes below exactly: after another value, a key of 5 bytes and a
    // text of 2 take 1 + 5 + 2 + 2 = 10 bytes.
    FOut.resize(At + Comma + QuotedKey.size() + S.size() + 2);
    char* Out = FOut.data() + At;
    if (Comma)
        *Out++ = ',';
    std::memcpy(Out, QuotedKey.data(), QuotedKey.size());
    Out += QuotedKey.size();
    *Out++ = '"';
    // An empty view may hold a null pointer, which memcpy must not be given even for no bytes.
    if (!S.empty())
        std::memcpy(Out, S.data(), S.size());
    Out[S.size()] = '"';
    FFollows = true;
}

// Writes S in quotes, then After unless it is 0. FFollows is left to the callers, since a key and
// a value need opposite settings.
void TJSONWriter::Quoted(std::string_view S, char After) {
    Separate();
    if (S == NilString) {
        // The inner call runs Separate again, which adds no second comma only because the first
        // call has cleared FFollows.
        Quoted(NilStringToUtf8(std::string(S)), After);
        return;
    }
    if (NextEscaped(S, 0) == S.size()) {
        // Nothing to escape (nearly every text): written in one step.
        const std::size_t At = FOut.size();
        FOut.resize(At + S.size() + (After ? 3 : 2));
        char* Out = FOut.data() + At;
        *Out++ = '"';
        if (!S.empty())
            std::memcpy(Out, S.data(), S.size());
        Out += S.size();
        *Out++ = '"';
        if (After)
            *Out = After;
        return;
    }
    FOut += '"';
    AppendJSONEscaped(FOut, S);
    FOut += '"';
    if (After)
        FOut += After;
}

void AppendJSONEscaped(std::string& Out, std::string_view S) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::size_t Run = 0; // start of the bytes not yet copied
    for (std::size_t i = NextEscaped(S, 0); i < S.size(); i = NextEscaped(S, Run)) {
        const unsigned char C = static_cast<unsigned char>(S[i]);
        Out.append(S.substr(Run, i - Run));
        Run = i + 1;
        switch (C) {
        case '\b':
            Out += "\\b";
            break;
        case '\t':
            Out += "\\t";
            break;
        case '\n':
            Out += "\\n";
            break;
        case '\f':
            Out += "\\f";
            break;
        case '\r':
            Out += "\\r";
            break;
        case '"':
            Out += "\\\"";
            break;
        case '\\':
            Out += "\\\\";
            break;
        case '/':
            Out += "\\/";
            break;
        default:
            Out += "\\u00";
            Out += Hex[C >> 4];
            Out += Hex[C & 15];
        }
    }
    Out.append(S.substr(Run));
}

} // namespace ombrel
