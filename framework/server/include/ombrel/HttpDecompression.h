// Inflating of compressed HTTP replies. Data that does not inflate completely (damaged or cut
// short) raises EDecompressionError rather than giving a partial text.
#pragma once

#include <ombrel/Exception.h>

#include <string>
#include <string_view>

namespace ombrel {

class EDecompressionError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EDecompressionError"; }
};

// A gzip stream.
std::string GZipDecompress(std::string_view Data);
// Raw deflate data; when that fails, a zlib stream.
std::string ZDecompressHTTPReply(std::string_view Data);

} // namespace ombrel
