/*
 * Converts GUIDs to and from braced text and generates them, with C entry points on top. Wide text
 * is narrowed and handed to the narrow parser, which does the real work for CLSIDFromString too.
 * Inside the namespace a parse failure is an empty optional; at the C border it becomes a result
 * code.
 */
#include "ole/guid.h"

#include <random>

#include "ole/bstr.h"

namespace ole {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<GUID> ParseGuid(std::string_view text) {
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    if (text.size() != 38 || text.front() != '{' || text.back() != '}')
        return std::nullopt;
    for (size_t dash : {9u, 14u, 19u, 24u}) {
        if (text[dash] != '-')
            return std::nullopt;
    }
    uint8_t bytes[16];
    size_t pos = 1;
    for (uint8_t& b : bytes) {
        if (text[pos] == '-')
            ++pos;
        int hi = HexValue(text[pos]);
        int lo = HexValue(text[pos + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        b = static_cast<uint8_t>(hi * 16 + lo);
        pos += 2;
    }
    GUID g{};
    // The bytes are in text order, highest first, so shifting builds the same number on any host:
    // 00 02 04 00 becomes 0x00020400.
    g.Data1 = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
    g.Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
    g.Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = bytes[8 + i];
    return g;
}

std::optional<GUID> ParseGuid(std::u16string_view text) {
    // Refusing non-ASCII first keeps one byte per character, so the length of 38 means the same in
    // both overloads.
    for (char16_t c : text) {
        if (c > 0x7F)
            return std::nullopt;
    }
    return ParseGuid(std::string_view(Utf16ToUtf8(text)));
}

std::string FormatGuid(const GUID& g) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "{";
    // Emits hex digits from the highest down and keeps leading zeros: value 0x46 with 2 digits
    // shifts by 4, then 0, giving "46".
    auto put = [&](uint64_t value, int digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            out += kHex[(value >> shift) & 0xF];
    };
    put(g.Data1, 8);
    out += '-';
    put(g.Data2, 4);
    out += '-';
    put(g.Data3, 4);
    out += '-';
    put(g.Data4[0], 2);
    put(g.Data4[1], 2);
    out += '-';
    for (int i = 2; i < 8; ++i)
        put(g.Data4[i], 2);
    out += '}';
    return out;
}

GUID NewGuid() {
    thread_local std::mt19937_64 engine{std::random_device{}()};
    uint64_t a = engine();
    uint64_t b = engine();
    GUID g{};
    g.Data1 = static_cast<uint32_t>(a >> 32);
    g.Data2 = static_cast<uint16_t>(a >> 16);
    // The top four bits become the version, 4: low bits 0xABCD give 0x4BCD.
    g.Data3 = static_cast<uint16_t>((a & 0x0FFF) | 0x4000);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = static_cast<uint8_t>(b >> (56 - 8 * i));
    // The top two bits become the variant, binary 10, so 0xFF turns into 0xBF.
    g.Data4[0] = static_cast<uint8_t>((g.Data4[0] & 0x3F) | 0x80);
    return g;
}

} // namespace ole

extern "C" {

HRESULT CLSIDFromString(const char16_t* text, GUID* guid) {
    if (!guid)
        return E_POINTER;
    // WideLength gives 0 for null, so null text fails the parser's length check and returns
    // CO_E_CLASSSTRING with *guid unwritten.
    auto parsed = ole::ParseGuid(std::u16string_view(text ? text : u"", ole::WideLength(text)));
    if (!parsed)
        return CO_E_CLASSSTRING;
    *guid = *parsed;
    return S_OK;
}

HRESULT CoCreateGuid(GUID* guid) {
    if (!guid)
        return E_POINTER;
    *guid = ole::NewGuid();
    return S_OK;
}

// Keeps no state and ignores its arguments, so nothing here depends on pairing it with
// CoUninitialize.
HRESULT CoInitializeEx(void*, uint32_t) { return S_OK; }
void CoUninitialize() {}

} // extern "C"
