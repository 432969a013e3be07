// The file container of blob columns: its stored byte form, reading damaged or foreign bytes,
// and files kept in the column's blob folder.
#include "ServerTestSupport.h"

#include <ombrel/server/DBFileBlob.h>

#include <gtest/gtest.h>

#include <cstring>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// Shifting makes the result independent of the machine's byte order: Le32(3) is 03 00 00 00.
// Le64Double below copies memory instead, so it gives little-endian bytes only on a little-endian
// machine.
std::string Le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

std::string Le64Double(double d) {
    std::string s(8, '\0');
    std::memcpy(s.data(), &d, 8);
    return s;
}

TEST(DBFileBlob, WritesTheStoredFormOfAnEmbeddedFile) {
    TDBFieldInfo Column;
    std::string Stream;
    // The container keeps a reference to Stream and fills it on saving, so the string must outlive
    // it. The third argument true reads the string at once; the fourth true leaves the file's data
    // unread.
    TDBFileBlob Blob(Stream, Column, false, false);
    Blob.Extension = "bin";
    Blob.Data = "abc";
    Blob.LastModified = 45000.5;
    Blob.CreationDate = 45000.25;
    ASSERT_TRUE(Blob.SaveToDBField(nullptr));
    // A field is a code byte, a four-byte length and that many bytes; FF ends the list. Code 2,
    // the linked file name, is absent because this column embeds its data, while the empty
    // description is still written with length 0.
    std::string Expected = std::string("\x01", 1) + Le32(0) + "\x03" + Le32(3) + "bin" + "\x04" + Le32(8) +
                           Le64Double(45000.5) + "\x05" + Le32(8) + Le64Double(45000.25) + "\x06" + Le32(64) +
                           std::string(64, '\0') + "\x07" + Le32(3) + "abc" + "\xFF";
    EXPECT_EQ(Stream, Expected);

    // Unchanged against itself: nothing is written.
    TDBFileBlob Same(Stream, Column, true, false);
    EXPECT_FALSE(Same.SaveToDBField(&Blob));
}

TEST(DBFileBlob, ReadsForeignDamagedAndHeaderOnlyBytes) {
    TDBFieldInfo Column;
    // Code 9 is unknown and is skipped by its length. The stored extension ".pdf" loses its dot on
    // reading.
    std::string Stream = std::string("\x09", 1) + Le32(5) + "xxxxx" + "\x01" + Le32(5) + "a.pdf" + "\x03" + Le32(4) +
                         ".pdf" + "\x07" + Le32(4) + "DATA" + "\xFF";
    TDBFileBlob Full(Stream, Column, true, false);
    EXPECT_EQ(Full.Description, "a.pdf");
    EXPECT_EQ(Full.Extension, "pdf");
    EXPECT_EQ(Full.Data, "DATA");

    TDBFileBlob Header(Stream, Column, true, true);
    EXPECT_EQ(Header.Extension, "pdf");
    EXPECT_EQ(Header.Data, "");

    // Cut short anywhere: what was read stays, nothing raises.
    for (std::size_t Size = 0; Size < Stream.size(); ++Size) {
        std::string Part = Stream.substr(0, Size);
        TDBFileBlob Cut(Part, Column, true, false);
        // The skipped field takes 1+4+5 = 10 bytes and the description another 10, so from a cut
        // at 20 the description must be complete.
        if (Size >= 20) {
            EXPECT_EQ(Cut.Description, "a.pdf") << Size;
        }
    }
    // The length claims 0x7FFFFFFF bytes where three follow; reading takes what is there instead
    // of trusting the number.
    std::string Garbage = "\x07\xFF\xFF\xFF\x7F" + std::string(3, 'x');
    TDBFileBlob Huge(Garbage, Column, true, false);
    EXPECT_EQ(Huge.Data, "xxx");
}

TEST(DBFileBlob, DamagedLengthsAndCodesKeepWhatWasRead) {
    TDBFieldInfo Column;
    std::string Written;
    TDBFileBlob Source(Written, Column, false, false);
    std::string Contents = "%PDF-1.4";
    // The contents are passed by pointer, so no report.pdf has to exist on disk. The call sets the
    // description to the name and the extension to "pdf".
    Source.LoadFromFile("report.pdf", &Contents);
    Source.Attributes[3] = -7;
    ASSERT_TRUE(Source.SaveToDBField(nullptr));
    // Cut at every offset: each field holds what was read of it, never bytes of another.
    for (std::size_t Size = 0; Size <= Written.size(); ++Size) {
        std::string Part = Written.substr(0, Size);
        TDBFileBlob Cut(Part, Column, true, false);
        EXPECT_TRUE(std::string("report.pdf").starts_with(Cut.Description)) << Size;
        EXPECT_TRUE(std::string("pdf").starts_with(Cut.Extension)) << Size;
        EXPECT_TRUE(Contents.starts_with(Cut.Data)) << Size;
        if (Size == Written.size()) {
            EXPECT_EQ(Cut.Data, "%PDF-1.4");
            EXPECT_EQ(Cut.Attributes[3], -7);
            EXPECT_EQ(Cut.LastModified, Source.LastModified);
        }
    }
    struct Case {
        const char* What;
        std::string Bytes;
        const char* Description;
        const char* Data;
    };
    // Read as signed, 0xFFFFFFF0 is -16 and 0x80000000 is the smallest 32-bit value; such a length
    // counts as no bytes, and after the negative skip reading goes on with code 7. Literals
    // containing a zero byte need their explicit size, or the string would end there.
    for (const Case& c : {
             Case{"negative length", std::string("\x01", 1) + Le32(3) + "abc" + "\x07" + Le32(0xFFFFFFF0) + "xyz",
                  "abc", ""},
             Case{"negative skip",
                  std::string("\x01", 1) + Le32(3) + "abc" + "\x09" + Le32(0x80000000) + "\x07" + Le32(1) + "d", "abc",
                  "d"},
             Case{"too long", std::string("\x01", 1) + Le32(1000) + "abc", "abc", ""},
             Case{"code 0", std::string("\x00", 1) + Le32(2) + "zz" + "\x01" + Le32(1) + "a", "a", ""},
             Case{"unknown codes", std::string("\x08\x00\x00\x00\x00\xFE", 6) + Le32(1) + "q" + "\x07" + Le32(2) + "ok",
                  "", "ok"},
             Case{"no end mark", std::string("\x07", 1) + Le32(2) + "ok" + "\x01" + Le32(2) + "nm", "nm", "ok"},
             Case{"lengths only", std::string("\x01\x02\x03", 3), "", ""},
             Case{"short date", std::string("\x04", 1) + Le32(8) + "1234", "", ""},
         }) {
        // The constructor takes a modifiable string and the cases are const, hence the copy.
        std::string Bytes = c.Bytes;
        TDBFileBlob Blob(Bytes, Column, true, false);
        EXPECT_EQ(Blob.Description, c.Description) << c.What;
        EXPECT_EQ(Blob.Data, c.Data) << c.What;
    }
}

struct DBFileBlobOnDisk : ::testing::Test {
    TTestRoot Root;
    TDBFieldInfo Column;
    // The record must be in the archive, and the archive on disk, before Run starts the
    // application on it. The column then links its files, so a saved stream holds a file name and
    // the bytes go to the "blobs" folder.
    void SetUp() override {
        Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(TTestRoot::PlugInGlobal()));
        Root.WriteArchive();
        XApp().Run();
        Column.BlobIsEmbedded = false;
        Column.BlobPath = "blobs";
    }
    // Returns the name chosen while saving, which may differ from Name. EXPECT is used because
    // ASSERT needs a function returning void.
    std::string Save(const std::string& Name, const std::string& Bytes) {
        std::string Stream;
        TDBFileBlob Blob(Stream, Column, false, false);
        Blob.LoadFromFile(Name, &Bytes);
        EXPECT_TRUE(Blob.SaveToDBField(nullptr));
        return Blob.LinkedFileName;
    }
};

TEST_F(DBFileBlobOnDisk, FilesGetFreeNamesAndNeverLeaveTheBlobFolder) {
    EXPECT_EQ(Save("a.txt", "1"), "a.txt");
    EXPECT_EQ(Save("a.txt", "2"), "a(1).txt");
    // A number is added to the last name tried, not to the original: a.txt is taken, a(1).txt is
    // taken, so a(1)(2).txt is next.
    EXPECT_EQ(Save("a.txt", "3"), "a(1)(2).txt");
    std::ifstream In(Root.Dir / "blobs" / "a(1).txt");
    std::string Text((std::istreambuf_iterator<char>(In)), {});
    EXPECT_EQ(Text, "2");

    // A stored name leading out of the folder is neither read nor deleted.
    Root.WriteFile("secret.txt", "secret");
    // The length 13 is that of "../secret.txt". The stored name stays readable, but it yields no
    // full path, so there is nothing to load or delete.
    std::string Stream = std::string("\x02", 1) + Le32(13) + "../secret.txt" + "\x03" + Le32(3) + "txt" + "\xFF";
    TDBFileBlob Outside(Stream, Column, true, false);
    EXPECT_EQ(Outside.LinkedFileName, "../secret.txt");
    EXPECT_EQ(Outside.Data, "");
    EXPECT_EQ(Outside.LinkedfileNameFullPath(), "");
    Outside.Clear(true);
    EXPECT_TRUE(std::filesystem::exists(Root.Dir / "secret.txt"));

    // Clearing a container inside the folder deletes its file.
    std::string Again;
    TDBFileBlob Blob(Again, Column, false, false);
    std::string Bytes = "4";
    Blob.LoadFromFile("b.txt", &Bytes);
    ASSERT_TRUE(Blob.SaveToDBField(nullptr));
    TDBFileBlob Loaded(Again, Column, true, false);
    // The stream holds just the name b.txt, so the "4" shows that the constructor read the linked
    // file.
    EXPECT_EQ(Loaded.Data, "4");
    Loaded.Clear(true);
    EXPECT_FALSE(std::filesystem::exists(Root.Dir / "blobs" / "b.txt"));
}

TEST_F(DBFileBlobOnDisk, ABlobPathNamingTheRootIsNotWrittenTo) {
    // "blobs/.." comes back to the root once normalized. For these paths saving returns false, and
    // the stream stays empty so that the column does not point to a file that was not stored.
    for (const char* Path : {"", ".", "/", "blobs/.."}) {
        Column.BlobPath = Path;
        std::string Stream;
        TDBFileBlob Blob(Stream, Column, false, false);
        std::string Bytes = "<p>page</p>";
        Blob.LoadFromFile("page.html", &Bytes);
        EXPECT_FALSE(Blob.SaveToDBField(nullptr)) << Path;
        EXPECT_EQ(Stream, "") << Path;
        EXPECT_FALSE(std::filesystem::exists(Root.Dir / "page.html")) << Path;
    }
}

} // namespace
} // namespace ombrel
