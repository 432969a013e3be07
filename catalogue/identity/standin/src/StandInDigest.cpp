/*
 * Draws 16 bytes from OpenSSL's random generator and spells them as 32 hexadecimal digits; when
 * the generator fails it throws, so no identifier is ever built from unfilled bytes.
 */
#include "StandInDigest.h"

#include <ombrel/runtime/Exception.h>

#include <openssl/rand.h>

namespace ombrel::standin {

namespace {

std::string Hex(const unsigned char* Bytes, std::size_t Size) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string Out;
    Out.reserve(Size * 2);
    for (std::size_t i = 0; i < Size; ++i) {
        // The high half comes first: 0x3f becomes "3f".
        Out += Digits[Bytes[i] >> 4];
        Out += Digits[Bytes[i] & 15];
    }
    return Out;
}

} // namespace

std::string NewIdentifier() {
    unsigned char Bytes[16];
    if (RAND_bytes(Bytes, sizeof Bytes) != 1)
        throw Exception("No random bytes for an identifier");
    return Hex(Bytes, sizeof Bytes);
}

} // namespace ombrel::standin
