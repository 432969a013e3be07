/*
 * Percent-encodes and decodes URL text and converts between UTF-8 and the runtime's native
 * strings. Encoding works on bytes, so a multi-byte character becomes several escapes; decoding
 * rejects nothing and turns a malformed escape into a space.
 */
#include <ombrel/server/URLEncoding.h>

#include <ombrel/runtime/FacadeEncoding.h>

#include <cstring>

namespace ombrel {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string encodeURIComponent(std::string_view Text) {
    static const char* Hex = "0123456789ABCDEF";
    std::string Out;
    // Unsigned bytes keep the index into Hex within 0 to 15: the UTF-8 bytes C3 A9 become
    // "%C3%A9". Zero is tested before strchr because strchr also finds the terminator; a zero byte
    // becomes "%00".
    for (unsigned char c : Text) {
        if (std::isalnum(c) && c < 128)
            Out += static_cast<char>(c);
        else if (c && std::strchr("-_.!~*'()", c))
            Out += static_cast<char>(c);
        else {
            Out += '%';
            Out += Hex[c >> 4];
            Out += Hex[c & 15];
        }
    }
    return Out;
}

std::string decodeURIComponent(std::string_view Text) {
    std::string Out;
    Out.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i) {
        // A run of plain characters is copied at once.
        std::size_t Plain = i;
        while (Plain < Text.size() && Text[Plain] != '+' && Text[Plain] != '%')
            ++Plain;
        Out.append(Text, i, Plain - i);
        if (Plain == Text.size())
            break;
        i = Plain;
        if (Text[i] == '+') {
            Out += ' ';
            continue;
        }
        // A missing digit counts as -1, so "%41" gives "A", while "%4" gives a space followed by
        // "4".
        int Hi = i + 1 < Text.size() ? HexDigitValue(Text[i + 1]) : -1;
        int Lo = i + 2 < Text.size() ? HexDigitValue(Text[i + 2]) : -1;
        if (Hi < 0 || Lo < 0) {
            Out += ' ';
        } else {
            Out += static_cast<char>(Hi * 16 + Lo);
            i += 2;
        }
    }
    return Out;
}

std::string NativeToUtf8String(std::string_view Text) {
    std::string Utf8 = NilStringToUtf8(std::string(Text));
    if (IsValidUtf8(Utf8))
        return Utf8;
    // Starts again from Text, not from the first conversion's invalid result.
    return WideStringToUtf8(AnsiStringToWideString(Text, "utf-8", false));
}

std::string Utf8ToNativeString(std::string_view Text) { return Utf8ToNilString(NativeToUtf8String(Text)); }

} // namespace ombrel
