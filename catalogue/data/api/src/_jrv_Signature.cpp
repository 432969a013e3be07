/*
 * Computes an HMAC-SHA1 over a text with OpenSSL and returns it as Base64.
 */
#include <ombrel/api/_jrv_Signature.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <ombrel/runtime/Exception.h>

namespace ombrel {

std::string HMAC_SHA1_Base64(std::string_view Key, std::string_view Text) {
    unsigned char Digest[EVP_MAX_MD_SIZE];
    unsigned int Length = 0;
    if (!HMAC(EVP_sha1(), Key.data(), static_cast<int>(Key.size()), reinterpret_cast<const unsigned char*>(Text.data()),
              Text.size(), Digest, &Length))
        throw Exception("HMAC-SHA1 failed");
    // Base64 needs 4 characters for every 3 bytes begun, plus a terminating zero; a 20-byte SHA-1
    // digest gives 28 characters.
    unsigned char Encoded[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
    int n = EVP_EncodeBlock(Encoded, Digest, static_cast<int>(Length));
    return std::string(reinterpret_cast<const char*>(Encoded), static_cast<std::size_t>(n));
}

} // namespace ombrel
