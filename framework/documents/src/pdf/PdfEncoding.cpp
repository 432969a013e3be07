/*
 * Turns binary data and names into the plain characters a PDF file can hold. CompressZlib packs
 * its input and passes the result to EncodeAscii85, which appends to the destination, so existing
 * content there is kept. EncodeSpaces works alone, on names.
 */
#include "PdfEncoding.h"

#include <ombrel/runtime/Exception.h>

#include <cstdint>
#include <cstring>

#include <zlib.h>

namespace ombrel {

void EncodeAscii85(std::string_view Source, std::string& Destination) {
    const auto* p = reinterpret_cast<const unsigned char*>(Source.data());
    const std::size_t n = Source.size();
    Destination.reserve(Destination.size() + n / 4 * 5 + 7);
    std::size_t i = 0;
    char Group[5];
    for (; i + 4 <= n; i += 4) {
        // The first byte is the most significant; "Man " becomes 0x4D616E20.
        std::uint32_t v =
            std::uint32_t(p[i]) << 24 | std::uint32_t(p[i + 1]) << 16 | std::uint32_t(p[i + 2]) << 8 | p[i + 3];
        if (v == 0) {
            Destination += 'z';
            continue;
        }
        // Remainders come out lowest digit first, so the group is filled from its end.
        for (int k = 4; k >= 0; --k) {
            Group[k] = static_cast<char>('!' + v % 85);
            v /= 85;
        }
        Destination.append(Group, 5);
    }
    // One to three bytes are padded with zeros and written as one character more than their
    // number. The short form "z" is not used here: a single zero byte gives "!!".
    if (const std::size_t Rest = n - i; Rest > 0) {
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k)
            v = v << 8 | (k < Rest ? p[i + k] : 0);
        for (int k = 4; k >= 0; --k) {
            Group[k] = static_cast<char>('!' + v % 85);
            v /= 85;
        }
        Destination.append(Group, Rest + 1);
    }
    Destination += "~>";
}

void CompressZlib(std::string_view Source, std::string& Destination) {
    // The bound covers the worst case; compress2 then sets Size to the real length, to which the
    // buffer is cut before encoding.
    uLongf Size = compressBound(static_cast<uLong>(Source.size()));
    std::string Packed(Size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(Packed.data()), &Size, reinterpret_cast<const Bytef*>(Source.data()),
                  static_cast<uLong>(Source.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw Exception("zlib compression failed");
    Packed.resize(Size);
    EncodeAscii85(Packed, Destination);
}

std::string EncodeSpaces(std::string_view Name) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string Result;
    Result.reserve(Name.size());
    for (unsigned char c : Name) {
        // The range test comes first and also keeps a zero byte from strchr, which would match it
        // with the string's end. "Arial,Bold" passes unchanged, and byte 0xE9 becomes "#E9".
        if (c > 0x20 && c < 0x7F && !std::strchr("()<>[]{}/%#", c)) {
            Result += static_cast<char>(c);
        } else {
            Result += '#';
            Result += Hex[c >> 4];
            Result += Hex[c & 15];
        }
    }
    return Result;
}

} // namespace ombrel
