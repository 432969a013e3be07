#include <ombrel/HttpDecompression.h>

#include <zlib.h>

namespace ombrel {
namespace {

// Inflates Data whole with the given window bits; false when the stream is damaged or ends early.
bool Inflate(std::string_view Data, int WindowBits, std::string& Out) {
    z_stream s{};
    if (inflateInit2(&s, WindowBits) != Z_OK)
        return false;
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data.data()));
    s.avail_in = static_cast<uInt>(Data.size());
    Out.clear();
    char Buffer[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        s.next_out = reinterpret_cast<Bytef*>(Buffer);
        s.avail_out = sizeof(Buffer);
        rc = inflate(&s, Z_NO_FLUSH);
        Out.append(Buffer, sizeof(Buffer) - s.avail_out);
    } // Z_BUF_ERROR: the input ended before the stream did
    inflateEnd(&s);
    return rc == Z_STREAM_END;
}

} // namespace

std::string GZipDecompress(std::string_view Data) {
    std::string Out;
    if (!Inflate(Data, 16 + MAX_WBITS, Out))
        throw EDecompressionError("The gzip data of the reply cannot be inflated");
    return Out;
}

std::string ZDecompressHTTPReply(std::string_view Data) {
    std::string Out;
    if (Inflate(Data, -MAX_WBITS, Out) || Inflate(Data, MAX_WBITS, Out))
        return Out;
    throw EDecompressionError("The deflate data of the reply cannot be inflated");
}

} // namespace ombrel
