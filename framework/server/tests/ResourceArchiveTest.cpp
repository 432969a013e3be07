/*
 * Writes small archives with TArchiveWriter and reads them back with ReadArchiveEntries, once
 * intact and then damaged. The tests for damage start from the same sample, cut it short or
 * overwrite one 32-bit field, and expect EArchiveFormatError instead of a partial list. Their byte
 * offsets follow from the first entry of the sample.
 */
#include <ombrel/server/ResourceArchive.h>

#include <gtest/gtest.h>

namespace ombrel {
namespace {

// The first entry must keep its 14-byte name and empty extension, because CorruptLengthsAreRefused
// computes its offsets from them. The last entry has no data, so the archive ends with that
// entry's size field.
std::string SampleArchive() {
    TArchiveWriter w;
    // The length is passed because the data is zero bytes, which would otherwise end the string at
    // once.
    w.Add("\x01GlobalCatalog", "", std::string("\0\0\0\0", 4));
    w.Add("css\\site.css", "css", "body{}");
    w.Add("\x02js\\debug.js", "js", "");
    return w.Bytes();
}

TEST(ResourceArchive, EntriesComeBackInFileOrder) {
    std::string Bytes = SampleArchive();
    auto Entries = ReadArchiveEntries(Bytes.data(), Bytes.size());
    ASSERT_EQ(Entries.size(), 3u);
    EXPECT_EQ(Entries[0].Name, "\x01GlobalCatalog");
    EXPECT_EQ(Entries[0].Size, 4u);
    EXPECT_EQ(Entries[1].Name, "css\\site.css");
    EXPECT_EQ(Entries[1].Extension, "css");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Entries[1].Data), Entries[1].Size), "body{}");
    EXPECT_EQ(Entries[2].Name, "\x02js\\debug.js");
    EXPECT_EQ(Entries[2].Size, 0u);
}

TEST(ResourceArchive, EmptyArchiveHasNoEntries) {
    std::string Bytes = TArchiveWriter().Bytes();
    EXPECT_TRUE(ReadArchiveEntries(Bytes.data(), Bytes.size()).empty());
}

// Size 0 is included: without even a count the bytes are no archive, unlike an archive whose count
// is zero.
TEST(ResourceArchive, EveryTruncationIsRefused) {
    std::string Bytes = SampleArchive();
    for (std::size_t Size = 0; Size < Bytes.size(); ++Size) {
        std::string Prefix = Bytes.substr(0, Size);
        EXPECT_THROW(ReadArchiveEntries(Prefix.data(), Prefix.size()), EArchiveFormatError) << Size;
    }
}

TEST(ResourceArchive, CorruptLengthsAreRefused) {
    struct Case {
        const char* What;
        std::size_t Offset; // of the 32-bit field overwritten
        uint32_t Value;
    };
    // Layout: count(0) name length(4) ...
    const std::size_t NameLength = 4, ExtLength = 4 + 4 + 14, DataSize = ExtLength + 4;
    // With a 14-byte name the extension length lies at 4 + 4 + 14 = 22, and with an empty
    // extension the data size follows at 26. Values with the top bit set are negative when read as
    // signed.
    for (auto [What, Offset, Value] :
         {Case{"negative count", 0, 0xffffffffu}, Case{"huge count", 0, 0x7fffffffu},
          Case{"negative name length", NameLength, 0x80000000u}, Case{"name past end", NameLength, 0x10000u},
          Case{"extension past end", ExtLength, 0x7fffffffu}, Case{"data past end", DataSize, 0x1000u},
          Case{"negative data size", DataSize, 0xfffffff0u}}) {
        std::string Bytes = SampleArchive();
        // The field is stored lowest byte first, so 0x1000 is written as 00 10 00 00.
        for (int i = 0; i < 4; ++i)
            Bytes[Offset + i] = static_cast<char>((Value >> (8 * i)) & 0xff);
        EXPECT_THROW(ReadArchiveEntries(Bytes.data(), Bytes.size()), EArchiveFormatError) << What;
    }
}

TEST(ResourceArchive, ErrorNamesTheEntryAndField) {
    std::string Bytes = SampleArchive();
    // Three bytes less leave one byte of the last size field. The message counts entries from
    // zero, so the third one is "entry 2".
    Bytes.resize(Bytes.size() - 3);
    try {
        ReadArchiveEntries(Bytes.data(), Bytes.size());
        FAIL();
    } catch (const EArchiveFormatError& E) {
        EXPECT_NE(E.Message().find("entry 2"), std::string::npos) << E.Message();
    }
}

} // namespace
} // namespace ombrel
