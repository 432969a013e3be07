// The response stream: growth, texts, limits, and each compression form read back by zlib's
// own decoder.

#include <gtest/gtest.h>
#include <zlib.h>

#include <ombrel/runtime/HttpStream.h>

namespace ombrel {
namespace {

// WindowBits tells zlib which wrapping to expect: 31 for gzip, 15 for the zlib form and -15 for
// bare deflate data. The loop ends at the end of the stream or at an error; truncated input stops
// it with a buffer error.
std::string Inflate(const THttpStream& S, int WindowBits) {
    z_stream Z{};
    EXPECT_EQ(inflateInit2(&Z, WindowBits), Z_OK);
    Z.next_in = const_cast<Bytef*>(S.Buffer());
    Z.avail_in = static_cast<uInt>(S.Size());
    std::string Out;
    char Chunk[16384];
    int Result = Z_OK;
    while (Result == Z_OK) {
        Z.next_out = reinterpret_cast<Bytef*>(Chunk);
        Z.avail_out = sizeof Chunk;
        Result = inflate(&Z, Z_NO_FLUSH);
        Out.append(Chunk, sizeof Chunk - Z.avail_out);
    }
    EXPECT_EQ(Result, Z_STREAM_END);
    // Input left over would mean that the stream holds bytes behind the compressed data.
    EXPECT_EQ(Z.avail_in, 0u);
    inflateEnd(&Z);
    return Out;
}

std::string Body() {
    std::string S;
    for (int i = 0; i < 5000; ++i)
        S += "<tr><td>Part " + std::to_string(i) + "</td><td>" + std::to_string(i * 37 % 1000) + "</td></tr>\n";
    return S;
}

// The buffer is allocated on the first real write and then doubled until the content fits: 1 byte
// gives 8192, 10000 give 16384 and 40000 give 65536. Empty and negative counts write nothing and
// return 0.
TEST(HttpStream, GrowsByPowersOfTwoInStepsOf8192) {
    THttpStream S;
    EXPECT_EQ(S.WriteBuffer("", 0), 0);
    EXPECT_EQ(S.BufferSize(), 0);
    EXPECT_EQ(S.Buffer(), nullptr);
    EXPECT_EQ(S.WriteBuffer("x", 1), 1);
    EXPECT_EQ(S.BufferSize(), 8192);
    const std::string Block(9999, 'b');
    S.WriteString(Block);
    EXPECT_EQ(S.Size(), 10000);
    EXPECT_EQ(S.BufferSize(), 16384);
    S.WriteString(std::string(30000, 'c'));
    EXPECT_EQ(S.BufferSize(), 65536);
    EXPECT_EQ(S.Position(), 40000);
    EXPECT_EQ(S.WriteBuffer("x", -1), 0);
    S.Clear();
    EXPECT_EQ(S.Size(), 0);
    EXPECT_EQ(S.BufferSize(), 0);
}

TEST(HttpStream, TextsAndLineEnds) {
    THttpStream S;
    // A line ends in a single carriage return.
    S.WritelnString("");
    EXPECT_EQ(S.Size(), 1);
    EXPECT_EQ(S.GetAsText(), "\r");
    S.WritelnString("ab");
    EXPECT_EQ(S.GetAsText(), "\rab\r");
    // All three bytes are stored, but the text form stops at the zero byte.
    S.WriteBuffer("c\0d", 3);
    EXPECT_EQ(S.GetAsText(), "\rab\rc");
    EXPECT_EQ(THttpStream().GetAsText(), "");
}

TEST(HttpStream, SizesPastTheLimitRaiseOutOfMemory) {
    THttpStream S;
    EXPECT_THROW(S.SetCapacity(THttpStream::MaxCapacity + 1), EOutOfMemory);
    S.WriteString("abc");
    // Near the 32-bit limit the size arithmetic used to wrap; now it raises and keeps the body.
    EXPECT_THROW(S.WriteBuffer("x", 0x7FFFFFFF), EOutOfMemory);
    // This count alone would be within the limit, but not after the three bytes already stored.
    // The literal is only two bytes long, so the check must come before any copying.
    EXPECT_THROW(S.WriteBuffer("x", static_cast<std::int32_t>(THttpStream::MaxCapacity)), EOutOfMemory);
    EXPECT_EQ(S.GetAsText(), "abc");
    EXPECT_EQ(S.BufferSize(), 8192);
}

TEST(HttpStream, EachCompressionFormDecodes) {
    const std::string Text = Body();
    struct Case {
        const char* Encoding;
        int WindowBits;
    };
    // Encoding names ignore case. "deflate" produces bare data without a header, while "z-deflate"
    // produces the zlib form.
    for (const Case& C : {Case{"gzip", 31}, Case{"GZip", 31}, Case{"deflate", -15}, Case{"z-deflate", 15}}) {
        THttpStream S;
        S.WriteString(Text);
        EXPECT_EQ(S.GetProperty_UncompressedSize(), S.Size());
        ASSERT_TRUE(S.Compress(C.Encoding)) << C.Encoding;
        // The original length is remembered, because Size now tells the compressed one.
        EXPECT_EQ(S.GetProperty_UncompressedSize(), static_cast<std::int32_t>(Text.size()));
        EXPECT_LT(S.Size(), static_cast<std::int32_t>(Text.size()) / 4);
        EXPECT_EQ(S.Position(), S.Size());
        // The buffer is cut to the exact compressed size, no longer a power of two.
        EXPECT_EQ(S.BufferSize(), S.Size());
        EXPECT_EQ(Inflate(S, C.WindowBits), Text) << C.Encoding;
    }
}

TEST(HttpStream, AnUnknownEncodingLeavesTheBodyAlone) {
    THttpStream S;
    S.WriteString("plain body");
    // False tells the caller to send the body as it is, without naming an encoding.
    EXPECT_FALSE(S.Compress("br"));
    EXPECT_FALSE(S.Compress(""));
    EXPECT_EQ(S.GetAsText(), "plain body");
    EXPECT_EQ(S.GetProperty_UncompressedSize(), S.Size());
}

TEST(HttpStream, AnEmptyBodyCompresses) {
    THttpStream S;
    ASSERT_TRUE(S.Compress("gzip"));
    EXPECT_EQ(S.GetProperty_UncompressedSize(), 0);
    // Even no content yields a complete gzip stream that decodes to an empty text.
    EXPECT_EQ(Inflate(S, 31), "");
}

} // namespace
} // namespace ombrel
