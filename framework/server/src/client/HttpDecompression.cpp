#include "HttpDecompression.h"

#include <zlib.h>

namespace ombrel {
namespace {

enum class TInflated { Whole, Damaged, TooLarge };

// Inflates Data whole with the given window bits, stopping once more than Limit bytes come out.
TInflated Inflate(std::string_view Data, int WindowBits, std::size_t Limit, std::string& Out) {
    z_stream s{};
    if (inflateInit2(&s, WindowBits) != Z_OK)
        return TInflated::Damaged;
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data.data()));
    s.avail_in = static_cast<uInt>(Data.size());
    Out.clear();
    char Buffer[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        s.next_out = reinterpret_cast<Bytef*>(Buffer);
        s.avail_out = sizeof(Buffer);
        rc = inflate(&s, Z_NO_FLUSH);
        std::size_t Produced = sizeof(Buffer) - s.avail_out;
        if (Out.size() + Produced > Limit) {
            inflateEnd(&s);
            Out.clear();
            return TInflated::TooLarge;
        }
        Out.append(Buffer, Produced);
    } // Z_BUF_ERROR: the input ended before the stream did
    inflateEnd(&s);
    return rc == Z_STREAM_END ? TInflated::Whole : TInflated::Damaged;
}

// True when Data inflated whole into Out; raises when it passed Limit; false when damaged.
bool InflateWithin(std::string_view Data, int WindowBits, std::size_t Limit, std::string& Out) {
    TInflated State = Inflate(Data, WindowBits, Limit, Out);
    if (State == TInflated::TooLarge)
        throw EDecompressionError("The reply inflates to more than " + std::to_string(Limit) + " bytes");
    return State == TInflated::Whole;
}

} // namespace

std::string GZipDecompress(std::string_view Data, std::size_t Limit) {
    std::string Out;
    if (!InflateWithin(Data, 16 + MAX_WBITS, Limit, Out))
        throw EDecompressionError("The gzip data of the reply cannot be inflated");
    return Out;
}

std::string ZDecompressHTTPReply(std::string_view Data, std::size_t Limit) {
    std::string Out;
    if (InflateWithin(Data, -MAX_WBITS, Limit, Out) || InflateWithin(Data, MAX_WBITS, Limit, Out))
        return Out;
    throw EDecompressionError("The deflate data of the reply cannot be inflated");
}

} // namespace ombrel
