/*
 * Checks the encoders used for PDF streams and names, against fixed expected texts and by decoding
 * back. The decoders here are written apart from the encoders: one undoes ASCII85, the other
 * unpacks zlib data, and chained they reverse CompressZlib.
 */
#include "pdf/PdfEncoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <zlib.h>

using namespace ombrel;

namespace {

// The bytes a PDF reader's ASCII85Decode filter gives back.
std::string DecodeAscii85(std::string_view Text) {
    std::string Out;
    std::uint64_t Value = 0;
    int Count = 0;
    for (char c : Text) {
        if (c == '~')
            break;
        // A "z" stands for four zero bytes, and only between groups.
        if (c == 'z' && Count == 0) {
            Out.append(4, '\0');
            continue;
        }
        // Five digits can reach 85^5 - 1, which is more than 32 bits hold, hence the 64-bit value.
        Value = Value * 85 + static_cast<unsigned>(c - '!');
        if (++Count == 5) {
            for (int Shift : {24, 16, 8, 0})
                Out += static_cast<char>((Value >> Shift) & 0xFF);
            Value = 0;
            Count = 0;
        }
    }
    // A final group of n characters carries n - 1 bytes. Padding with the highest digit, 84, makes
    // up for the digits cut off: "5l" is 20 and 75, padded to 1090685999, whose top byte is 65,
    // "A".
    if (Count > 0) {
        for (int k = Count; k < 5; ++k)
            Value = Value * 85 + 84;
        for (int k = 0; k < Count - 1; ++k)
            Out += static_cast<char>((Value >> (24 - 8 * k)) & 0xFF);
    }
    return Out;
}

// Size must be at least the unpacked length, or uncompress fails. A failure returns a text that no
// expected value equals.
std::string Inflate(const std::string& Packed, std::size_t Size) {
    std::string Out(Size, '\0');
    uLongf Length = static_cast<uLongf>(Size);
    if (uncompress(reinterpret_cast<Bytef*>(Out.data()), &Length, reinterpret_cast<const Bytef*>(Packed.data()),
                   static_cast<uLong>(Packed.size())) != Z_OK)
        return "(not a zlib stream)";
    Out.resize(Length);
    return Out;
}

} // namespace

TEST(PdfEncoding, Ascii85Texts) {
    const std::vector<std::pair<std::string, std::string>> Cases = {
        {"", "~>"},
        {std::string(4, '\0'), "z~>"},
        {std::string(8, '\0'), "zz~>"},
        {"A", "5l~>"},
        {std::string(1, '\0'), "!!~>"},
        {std::string(3, '\0'), "!!!!~>"}, // a final partial group never takes the "z" form
        {"Man ", "9jqo^~>"},
        {"sure.", "F*2M7/c~>"},
        {"\xFF\xFF\xFF\xFF", "s8W-!~>"},
    };
    for (const auto& [Source, Expected] : Cases) {
        std::string Encoded;
        EncodeAscii85(Source, Encoded);
        EXPECT_EQ(Encoded, Expected) << "source of " << Source.size() << " bytes";
    }
}

TEST(PdfEncoding, Ascii85AppendsAndDecodesBack) {
    std::string Source;
    for (int i = 0; i < 1031; ++i)
        Source += static_cast<char>((i * 7919) >> (i % 9));
    Source.append(12, '\0');
    // The source has 1043 bytes, so the first four cuts leave 3, 2, 1 and 0 bytes in the last
    // group. The zeros at the end give both whole "z" groups and a partial group of zeros.
    for (std::size_t Cut : {Source.size(), Source.size() - 1, Source.size() - 2, Source.size() - 3, std::size_t(5)}) {
        // Text already in the output must stay in front.
        std::string Encoded = "head";
        EncodeAscii85(std::string_view(Source).substr(0, Cut), Encoded);
        ASSERT_EQ(Encoded.substr(0, 4), "head");
        EXPECT_EQ(Encoded.find_first_of("\r\n"), std::string::npos);
        EXPECT_NE(Encoded.substr(4, 2), "<~");
        EXPECT_EQ(DecodeAscii85(Encoded.substr(4)), Source.substr(0, Cut)) << Cut;
    }
}

TEST(PdfEncoding, CompressZlibIsAZlibStreamInBase85) {
    const std::string Source = std::string(5000, 'x') + "tail";
    std::string Encoded;
    CompressZlib(Source, Encoded);
    ASSERT_GE(Encoded.size(), 2u);
    EXPECT_EQ(Encoded.substr(Encoded.size() - 2), "~>");
    EXPECT_LT(Encoded.size(), 200u);
    EXPECT_EQ(Inflate(DecodeAscii85(Encoded), Source.size()), Source);
    std::string Empty;
    CompressZlib("", Empty);
    // Even an empty source must give a valid zlib stream, since a failed unpacking would not
    // return an empty string.
    EXPECT_EQ(Inflate(DecodeAscii85(Empty), 0), "");
}

TEST(PdfEncoding, NamesEscapeEveryIrregularByte) {
    // The "#" must be escaped as well, because it introduces the escapes. The last name gives its
    // length explicitly, as the zero byte would otherwise end it after "a".
    const std::vector<std::pair<std::string, std::string>> Cases = {
        {"Arial", "Arial"},
        {"Times New Roman", "Times#20New#20Roman"},
        {"Arial,Bold", "Arial,Bold"},
        {"A/B", "A#2FB"},
        {"a(b)c", "a#28b#29c"},
        {"50%#", "50#25#23"},
        {"<[{}]>", "#3C#5B#7B#7D#5D#3E"},
        {"caf\xC3\xA9", "caf#C3#A9"},
        {std::string("a\0b\tc\x7F", 6), "a#00b#09c#7F"},
    };
    for (const auto& [Name, Expected] : Cases)
        EXPECT_EQ(EncodeSpaces(Name), Expected) << Name;
}
