#pragma once
// The signature of S3 requests and of download addresses: the Base64 text of the HMAC-SHA1 of
// a text under a secret key. A free function without state; any thread may call it.

#include <string>
#include <string_view>

namespace ombrel {

std::string HMAC_SHA1_Base64(std::string_view Key, std::string_view Text);

} // namespace ombrel
