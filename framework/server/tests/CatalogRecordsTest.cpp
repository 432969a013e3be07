/*
 * Checks the binary form of the catalogue records by writing samples to bytes and reading them
 * back through a cursor. ExpectRoundTrip does this for one writer and its reader, then tries the
 * bytes cut short, so a reader must use up a whole record and refuse a partial one. The other
 * tests build small buffers to pin the layout underneath: four-byte integers, texts and lists led
 * by a length or count, and optional blocks that take space only when their flag is on.
 */
#include "SampleRecords.h"

#include <gtest/gtest.h>

namespace ombrel {
namespace {

using namespace ombrel::testing;

template <class R, class Writer, class Reader>
void ExpectRoundTrip(const R& Record, Writer Write, Reader Read) {
    std::string Bytes = Write(Record);
    TRecordCursor Cursor(Bytes.data(), Bytes.size());
    EXPECT_EQ(Read(Cursor), Record);
    // Equality alone would miss bytes the reader left behind, such as a field known to the writer
    // but not to the reader.
    EXPECT_EQ(Cursor.Remaining(), 0u);
    // Every shorter prefix is refused, never read past its end.
    for (std::size_t Size = 0; Size < Bytes.size(); ++Size) {
        // The prefix is a string of its own, so a read past its end cannot find the rest of the
        // record. Size 0 is tried too: no record may be read from nothing.
        std::string Prefix = Bytes.substr(0, Size);
        TRecordCursor Short(Prefix.data(), Prefix.size());
        EXPECT_THROW(Read(Short), EArchiveFormatError) << "prefix of " << Size << " bytes";
    }
}

TEST(CatalogRecords, EveryRecordKindKeepsEveryField) {
    ExpectRoundTrip(SampleGlobalRecord(), WriteGlobalCatalogRecord, ReadGlobalCatalogRecord);
    ExpectRoundTrip(std::vector<TModuleRecord>{{"{c}", "Mod", true, 3, true}}, WriteModuleCatalogRecord,
                    ReadModuleCatalogRecord);
    ExpectRoundTrip(SampleTableCatalog(), WriteTableCatalogRecord, ReadTableCatalogRecord);
    ExpectRoundTrip(SampleDocumentCatalog(), WriteDocumentCatalogRecord, ReadDocumentCatalogRecord);
    ExpectRoundTrip(SamplePages(), WritePageCatalogRecord, ReadPageCatalogRecord);
    ExpectRoundTrip(std::string("{0B1C}"), WriteXAppGUIDRecord, ReadXAppGUIDRecord);
    ExpectRoundTrip(std::vector<TThemeRecord>{{"Blue", {"Color", "#00f"}}}, WriteThemeDataRecord, ReadThemeDataRecord);
    ExpectRoundTrip(SampleLocalConsts(), WriteLocalConstsRecord, ReadLocalConstsRecord);
    ExpectRoundTrip(SampleScriptFiles(), WriteScriptFilesRecord, ReadScriptFilesRecord);
    ExpectRoundTrip(SamplePackages(), WritePackagesConfigRecord, ReadPackagesConfigRecord);
    ExpectRoundTrip(std::vector<std::string>{"en", "de"}, WriteLocalesRecord, ReadLocalesRecord);
}

TEST(CatalogRecords, OptionalBlocksAreAbsentWhenTheirFlagIsOff) {
    TGlobalCatalogRecord Plain;
    TGlobalCatalogRecord WithDetails;
    WithDetails.HasDBDetails = true;
    // Nine texts and one flag more, each of four bytes when empty.
    EXPECT_EQ(WriteGlobalCatalogRecord(WithDetails).size(), WriteGlobalCatalogRecord(Plain).size() + 10 * 4);
    TDocumentRecord Document;
    // A present group adds 20 bytes even with default values; an absent one leaves them out.
    Document.Groups[9].Present = true;
    EXPECT_EQ(WriteDocumentCatalogRecord({{Document}, {}}).size(),
              WriteDocumentCatalogRecord({{TDocumentRecord{}}, {}}).size() + 5 * 4);
}

TEST(RecordBuffer, TextLengthOfZeroOrLessIsEmptyAndTakesFourBytes) {
    // -2147483647 - 1 is the lowest int32_t. The 42 behind each length is read back only if the
    // cursor moved by exactly four bytes.
    for (int32_t Length : {0, -1, -2147483647 - 1}) {
        TRecordWriter w;
        w.WriteInt(Length);
        w.WriteInt(42);
        TRecordCursor c(w.Bytes().data(), w.Bytes().size());
        EXPECT_EQ(ReadStringFromBuf(c), "");
        EXPECT_EQ(ReadIntFromBuf(c), 42);
    }
}

TEST(RecordBuffer, CountsAndLengthsBeyondTheRecordAreRefused) {
    struct Case {
        const char* What;
        int32_t Value; // the length or count written before one text "x"
        bool AsList;
    };
    for (auto [What, Value, AsList] :
         {Case{"text length past the end", 6, false}, Case{"huge text length", 0x7fffffff, false},
          Case{"list of two with one text", 2, true}, Case{"huge list count", 0x7fffffff, true}}) {
        // The text "x" takes five bytes, four of length and one of text. A length of 6 therefore
        // asks for one byte too many, and a count of 2 reads "x" and then finds nothing for the
        // second text.
        TRecordWriter w;
        w.WriteInt(Value);
        w.WriteString("x");
        TRecordCursor c(w.Bytes().data(), w.Bytes().size());
        if (AsList)
            EXPECT_THROW(ReadStringsFromBuf(c), EArchiveFormatError) << What;
        else
            EXPECT_THROW(ReadStringFromBuf(c), EArchiveFormatError) << What;
    }
    // A negative count is not an error but an empty list, matching the rule for text lengths.
    TRecordWriter Negative;
    Negative.WriteInt(-5);
    TRecordCursor c(Negative.Bytes().data(), Negative.Bytes().size());
    EXPECT_TRUE(ReadStringsFromBuf(c).empty());
}

TEST(RecordBuffer, IntegersAreLittleEndianAndSigned) {
    TRecordWriter w;
    w.WriteInt(-2);
    // -2 is 0xFFFFFFFE, so the lowest byte, fe, comes first.
    EXPECT_EQ(w.Bytes(), std::string("\xfe\xff\xff\xff", 4));
    TRecordCursor c(w.Bytes().data(), 4);
    EXPECT_EQ(ReadIntFromBuf(c), -2);
}

} // namespace
} // namespace ombrel
