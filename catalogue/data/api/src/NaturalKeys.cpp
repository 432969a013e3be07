#include <ombrel/api/NaturalKeys.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <utility>

#include <utf8proc.h>

#include <ombrel/runtime/NilValues.h>
#include <ombrel/runtime/Exception.h>

namespace ombrel {

namespace {

// The code point at Text[At] with its length in bytes; a negative code point for bytes that are
// no UTF-8 (utf8proc refuses overlong forms, surrogates and values past U+10FFFF).
utf8proc_int32_t CodePointAt(std::string_view Text, std::size_t At, utf8proc_ssize_t& Length) {
    utf8proc_int32_t Code = -1;
    Length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(Text.data() + At),
                              static_cast<utf8proc_ssize_t>(Text.size() - At), &Code);
    return Length > 0 ? Code : -1;
}

bool IsWhiteSpace(utf8proc_int32_t Code) {
    const utf8proc_category_t Category = utf8proc_category(Code);
    return Category == UTF8PROC_CATEGORY_ZS || Category == UTF8PROC_CATEGORY_ZL || Category == UTF8PROC_CATEGORY_ZP;
}

// Unicode's Default_Ignorable_Code_Point set (Unicode 15), whose code points show nothing, with
// the bidirectional controls among them (U+061C, U+200E-U+200F, U+202A-U+202E, U+2066-U+2069),
// which reorder what is shown. Unassigned ones are in it too: utf8proc's property leaves them out.
constexpr std::pair<utf8proc_int32_t, utf8proc_int32_t> cInvisible[] = {
    {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x061C, 0x061C},   {0x115F, 0x1160},   {0x17B4, 0x17B5},   {0x180B, 0x180F},
    {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x206F},   {0x3164, 0x3164},   {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},
    {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

bool IsInvisible(utf8proc_int32_t Code) {
    return std::any_of(std::begin(cInvisible), std::end(cInvisible),
                       [Code](const auto& Range) { return Code >= Range.first && Code <= Range.second; });
}

TKeyFault FaultOf(utf8proc_int32_t Code) {
    if (Code < 0)
        return TKeyFault::NotText;
    if (utf8proc_category(Code) == UTF8PROC_CATEGORY_CC)
        return TKeyFault::ControlCharacter;
    if (IsInvisible(Code))
        return TKeyFault::InvisibleCharacter;
    return TKeyFault::None;
}

TKeyFault Check(std::string_view Key) {
    for (std::size_t At = 0; At < Key.size();) {
        utf8proc_ssize_t Length = 0;
        if (const TKeyFault Fault = FaultOf(CodePointAt(Key, At, Length)); Fault != TKeyFault::None)
            return Fault;
        At += static_cast<std::size_t>(Length);
    }
    return TKeyFault::None;
}

// Key (checked UTF-8) without the white space at its ends.
std::string_view TrimWhiteSpace(std::string_view Key) {
    std::size_t Begin = 0;
    for (utf8proc_ssize_t Length = 0; Begin < Key.size() && IsWhiteSpace(CodePointAt(Key, Begin, Length));)
        Begin += static_cast<std::size_t>(Length);
    std::size_t End = Begin, Kept = Begin;
    for (utf8proc_ssize_t Length = 0; End < Key.size(); End += static_cast<std::size_t>(Length))
        if (!IsWhiteSpace(CodePointAt(Key, End, Length)))
            Kept = End + static_cast<std::size_t>(Length);
    return Key.substr(Begin, Kept - Begin);
}

struct TFreeBytes {
    void operator()(utf8proc_uint8_t* Bytes) const { std::free(Bytes); }
};

// Key (checked UTF-8) in normal form C.
std::string ComposeNFC(std::string_view Key) {
    utf8proc_uint8_t* Out = nullptr;
    const utf8proc_ssize_t Length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(Key.data()), static_cast<utf8proc_ssize_t>(Key.size()),
                     &Out, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    const std::unique_ptr<utf8proc_uint8_t, TFreeBytes> Owned(Out);
    if (Length < 0)
        throw Exception(std::string("Key normalisation failed: ") + utf8proc_errmsg(Length));
    return std::string(reinterpret_cast<const char*>(Out), static_cast<std::size_t>(Length));
}

} // namespace

TKeyFault NormalizeNaturalKey(std::string& Key) {
    if (Key == NilString)
        return TKeyFault::None;
    if (const TKeyFault Fault = Check(Key); Fault != TKeyFault::None)
        return Fault;
    // Normal form C maps nothing but white space to white space, so the result stays trimmed.
    Key = ComposeNFC(TrimWhiteSpace(Key));
    return TKeyFault::None;
}

std::string KeyFaultMessage(std::string_view Field, TKeyFault Fault) {
    switch (Fault) {
    case TKeyFault::ControlCharacter:
        return std::string(Field) + " can not hold control characters";
    case TKeyFault::InvisibleCharacter:
        return std::string(Field) + " can not hold invisible characters";
    case TKeyFault::NotText:
        return std::string(Field) + " is not UTF-8 text";
    case TKeyFault::None:
        break;
    }
    return {};
}

std::string ShownKey(std::string_view Key) {
    std::string Out;
    for (std::size_t At = 0; At < Key.size();) {
        utf8proc_ssize_t Length = 0;
        const utf8proc_int32_t Code = CodePointAt(Key, At, Length);
        if (Code < 0) {
            Out += Key[At++];
            continue;
        }
        if (IsInvisible(Code)) {
            char Shown[16];
            std::snprintf(Shown, sizeof Shown, "<U+%04X>", static_cast<unsigned>(Code));
            Out += Shown;
        } else {
            Out.append(Key.substr(At, static_cast<std::size_t>(Length)));
        }
        At += static_cast<std::size_t>(Length);
    }
    return Out;
}

} // namespace ombrel
