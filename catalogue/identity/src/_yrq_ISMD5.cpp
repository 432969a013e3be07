/*
 * Turns text into its MD5 digest, written as hexadecimal in small letters.
 */
#include <ombrel/identity/_yrq_ISMD5.h>

#include <ombrel/runtime/Exception.h>

#include <openssl/evp.h>

namespace ombrel {

std::string String_MD5Digest(std::string_view S) {
    unsigned char Digest[EVP_MAX_MD_SIZE];
    unsigned int Length = 0;
    if (EVP_Digest(S.data(), S.size(), Digest, &Length, EVP_md5(), nullptr) != 1)
        throw Exception("MD5 digest failed");
    static constexpr char Hex[] = "0123456789abcdef";
    std::string Result;
    Result.reserve(2 * Length);
    for (unsigned int i = 0; i < Length; ++i) {
        // High half first: a byte of 0xA7 gives 10 and 7, written as a7.
        Result += Hex[Digest[i] >> 4];
        Result += Hex[Digest[i] & 15];
    }
    return Result;
}

} // namespace ombrel
