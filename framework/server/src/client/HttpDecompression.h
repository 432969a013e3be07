// Inflating of compressed HTTP replies. Data that does not inflate completely (damaged or cut
// short) or inflates past the caller's limit raises EDecompressionError rather than giving a
// partial text.
#pragma once

#include <ombrel/runtime/Exception.h>

#include <string>
#include <string_view>

namespace ombrel {

class EDecompressionError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EDecompressionError"; }
};

// A gzip stream; more than Limit inflated bytes raise EDecompressionError.
std::string GZipDecompress(std::string_view Data, std::size_t Limit = std::string::npos);
// Raw deflate data; when that fails, a zlib stream. Limit as above.
std::string ZDecompressHTTPReply(std::string_view Data, std::size_t Limit = std::string::npos);

} // namespace ombrel
