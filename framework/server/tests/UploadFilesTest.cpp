// Multipart form splitting and the storing of uploaded files.
#include <ombrel/server/MultipartForm.h>

#include "UploadFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/statvfs.h>
#include <unistd.h>

namespace ombrel {
namespace {

// Checks two steps of an upload apart from the server: ParseMultipartForm splits a body into
// parts, and StoreUploadedFile writes the bytes under the name UploadFileName leaves of the
// client's. Form and Field assemble bodies around this delimiter, which already includes the two
// leading dashes the parser expects in its boundary argument. The storing tests work in a
// temporary folder of their own and pass block and file limits where these matter.
const std::string B = "--XyZ";

// Each part is preceded by a delimiter line and followed by CR LF. With Closed false the final
// delimiter is left out, which makes the form one the parser must refuse.
std::string Form(std::initializer_list<std::string> Parts, bool Closed = true) {
    std::string Body = "preamble\r\n";
    for (const auto& p : Parts)
        Body += B + "\r\n" + p + "\r\n";
    if (Closed)
        Body += B + "--\r\n";
    return Body;
}

std::string Field(const std::string& Name, const std::string& Value) {
    return "Content-Disposition: form-data; name=\"" + Name + "\"\r\n\r\n" + Value;
}

TEST(MultipartFormTest, SplitsFieldsAndFileParts) {
    // The length is given because the bytes hold a NUL: without the 10 the string would end after
    // 8 bytes and the test would no longer cover binary content.
    std::string Bytes("\x89PNG\r\n\x1a\n\0\xff", 10);
    auto Parts = ParseMultipartForm(
        Form({Field("YRQ$TABLE_NAME", "Parts"),
              "Content-Disposition: form-data; name=\"YRQ$UPLOADCONTENT\"; filename=\"C:\\tmp\\a.png\"\r\n"
              "Content-Type: image/png\r\n\r\n" +
                  Bytes,
              Field("FileName", "b.txt")}),
        B, 1000);
    ASSERT_EQ(Parts.size(), 3u);
    EXPECT_EQ(Parts[0].FieldName, "YRQ$TABLE_NAME");
    EXPECT_EQ(Parts[0].Body, "Parts");
    EXPECT_EQ(Parts[0].FileName, "");
    EXPECT_EQ(Parts[1].FieldName, "YRQ$UPLOADCONTENT");
    // The parser hands on the client's whole path; cutting it to a file name is left to
    // UploadFileName.
    EXPECT_EQ(Parts[1].FileName, "C:\\tmp\\a.png");
    EXPECT_EQ(Parts[1].Body, Bytes);
    EXPECT_NE(Parts[1].Header.find("image/png"), std::string::npos);
    EXPECT_EQ(Parts[2].FieldName, "YRQ$FILE_NAME"); // a plain field "filename", any case

    // The file name written before the field name is not taken for it.
    auto Swapped = ParseMultipartForm(
        Form({"Content-Disposition: form-data; filename=\"x.bin\"; name=\"YRQ$UPLOADCONTENT\"\r\n\r\nxy"}), B, 10);
    // The text name=" also occurs inside filename=", so a plain search would find x.bin as the
    // field name here.
    ASSERT_EQ(Swapped.size(), 1u);
    EXPECT_EQ(Swapped[0].FieldName, "YRQ$UPLOADCONTENT");
    EXPECT_EQ(Swapped[0].FileName, "x.bin");
}

TEST(MultipartFormTest, TrailingLineBreakOfABody) {
    // Only a CR LF that ends a body longer than one byte belongs to the delimiter.
    std::string Body = B + "\r\n" + Field("a", "word\r\n") + "\r\n" + B + "\r\n" + Field("b", "\r") + B + "--";
    auto Parts = ParseMultipartForm(Body, B, 100);
    ASSERT_EQ(Parts.size(), 2u);
    // Two CR LF pairs stand before the delimiter and one is removed. The second part's body is a
    // single CR directly followed by the delimiter, and it stays.
    EXPECT_EQ(Parts[0].Body, "word\r\n");
    EXPECT_EQ(Parts[1].Body, "\r");
}

// A body in which the boundary never occurs is no error, unlike one that has parts but lacks the
// closing delimiter, which throws.
TEST(MultipartFormTest, BodyWithoutTheBoundaryHasNoParts) {
    EXPECT_TRUE(ParseMultipartForm("just some text", B, 100).empty());
    EXPECT_TRUE(ParseMultipartForm("", B, 100).empty());
}

TEST(MultipartFormTest, RefusesBadForms) {
    struct Case {
        const char* What;
        std::string Body;
        std::string Boundary;
        std::size_t Limit;
    } Cases[] = {
        {"empty boundary", Form({Field("a", "1")}), "--", 100},
        {"no dashes", Form({Field("a", "1")}), "XyZ", 100},
        {"boundary over 70 characters", Form({Field("a", "1")}), "--" + std::string(71, 'x'), 100},
        {"boundary with a control character", Form({Field("a", "1")}), "--Xy\nZ", 100},
        {"missing closing boundary", Form({Field("a", "1"), Field("b", "2")}, false), B, 100},
        {"part without header", B + "\r\nno header here\r\n" + B + "--", B, 100},
        {"part over the limit", Form({Field("a", std::string(101, 'x'))}), B, 100},
    };
    for (const auto& c : Cases)
        EXPECT_THROW(ParseMultipartForm(c.Body, c.Boundary, c.Limit), EMultipartError) << c.What;
    // The limit is inclusive and applies to the part's body: 100 bytes pass where 101 were refused
    // above.
    EXPECT_EQ(ParseMultipartForm(Form({Field("a", std::string(100, 'x'))}), B, 100).size(), 1u);
}

// Both slashes separate on any platform, since the path comes from the client's system. What
// follows the last one is taken whole or refused with an empty result: a control character, DEL or
// a leading dot is never stripped to rescue the name.
TEST(UploadFileNameTest, KeepsTheLastComponentAndRefusesUnsafeNames) {
    struct Case {
        std::string Client, Safe;
    } Cases[] = {
        {"report.pdf", "report.pdf"},
        {"C:\\Users\\me\\report.pdf", "report.pdf"},
        {"/home/me/report.pdf", "report.pdf"},
        {"../../etc/passwd", "passwd"},
        {"..\\..\\a.txt", "a.txt"},
        {"mixed/dir\\x y.txt", "x y.txt"},
        {"", ""},
        {"dir/", ""},
        {".", ""},
        {"..", ""},
        {"a/..", ""},
        {".htaccess", ""},
        {"C:\\.bashrc", ""},
        {std::string("a\nb.txt"), ""},
        {std::string("a\0b", 3), ""},
        {"a\x7f", ""},
    };
    for (const auto& c : Cases)
        EXPECT_EQ(UploadFileName(c.Client), c.Safe) << c.Client;
}

// The process id in the folder's name keeps test processes running at the same time apart. SetUp
// removes leftovers but does not create the folder, so a test that needs it beforehand creates it,
// and the others see whether the store did.
class StoreUploadedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = std::filesystem::temp_directory_path() / ("ombrel-uploads-" + std::to_string(getpid()));
        std::filesystem::remove_all(Dir);
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }
    static std::string Read(const std::filesystem::path& p) {
        std::ifstream f(p, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    std::filesystem::path Dir;
};

// Three client paths reduce to a.txt, and the later ones get a number before the extension, or at
// the end where there is none. The returned path is the one really written, so callers must use it
// instead of the name they passed.
TEST_F(StoreUploadedFileTest, WritesIntoTheFolderAndNeverOverwrites) {
    auto Folder = Dir / "uploads";
    std::string Bytes("a\0b", 3);
    EXPECT_EQ(StoreUploadedFile(Folder, "C:\\x\\a.txt", Bytes), Folder / "a.txt");
    EXPECT_EQ(StoreUploadedFile(Folder, "a.txt", "second"), Folder / "a (1).txt");
    EXPECT_EQ(StoreUploadedFile(Folder, "/y/a.txt", "third"), Folder / "a (2).txt");
    EXPECT_EQ(StoreUploadedFile(Folder, "noext", "n"), Folder / "noext");
    EXPECT_EQ(StoreUploadedFile(Folder, "noext", "m"), Folder / "noext (1)");
    EXPECT_EQ(Read(Folder / "a.txt"), Bytes);
    EXPECT_EQ(Read(Folder / "a (1).txt"), "second");
    EXPECT_EQ(Read(Folder / "a (2).txt"), "third");
}

TEST_F(StoreUploadedFileTest, RefusedNamesWriteNothing) {
    for (const char* Name : {"", "..", "../", ".profile", "x/."}) {
        EXPECT_THROW(StoreUploadedFile(Dir, Name, "data"), EUploadError) << Name;
    }
    // The name is checked before the folder is made, so a refusal does not even leave an empty
    // directory.
    EXPECT_FALSE(std::filesystem::exists(Dir));
}

TEST_F(StoreUploadedFileTest, ASymbolicLinkInTheWayIsNotFollowed) {
    std::filesystem::create_directories(Dir / "uploads");
    std::ofstream(Dir / "target") << "keep";
    std::filesystem::create_symlink(Dir / "target", Dir / "uploads" / "f.txt");
    // The link counts as a taken name, so the new file gets a number and the link's target keeps
    // its content.
    EXPECT_EQ(StoreUploadedFile(Dir / "uploads", "f.txt", "new"), Dir / "uploads" / "f (1).txt");
    EXPECT_EQ(Read(Dir / "target"), "keep");
}

// Sizes are rounded up to whole blocks: 600000 bytes need 147 blocks of 4096, which is 602112. An
// empty file is still charged one block, and a block size of 0 charges the plain size, as 7 shows.
TEST(DiskChargeTest, WholeBlocksAndAtLeastOne) {
    const struct {
        std::uint64_t Size, Block, Charge;
    } Cases[] = {{0, 4096, 4096},        {1, 4096, 4096}, {4096, 4096, 4096}, {4097, 4096, 8192},
                 {600000, 4096, 602112}, {1, 512, 512},   {1025, 512, 1536},  {7, 0, 7}};
    for (const auto& c : Cases)
        EXPECT_EQ(DiskCharge(c.Size, c.Block), c.Charge) << c.Size << " in blocks of " << c.Block;
}

// The limits count the disk each file takes and the files; files there before the first store
// count too, and a refused or failed store counts nothing.
TEST_F(StoreUploadedFileTest, LimitsCountBlocksAndFiles) {
    auto Folder = Dir / "limited";
    std::filesystem::create_directories(Folder);
    std::ofstream(Folder / "before.txt") << "x";
    struct statvfs Info {};
    ASSERT_EQ(statvfs(Folder.c_str(), &Info), 0);
    // The limits are built from the file system's own block size, so the sums hold wherever the
    // temporary folder lies. A zero in either limit switches that limit off.
    const std::uint64_t Block = Info.f_frsize;
    // Four blocks: the file already there and three one-byte files fill it, a block each.
    TUploadFolderLimits Blocks{4 * Block, 0};
    for (const char* Name : {"a.txt", "b.txt", "c.txt"})
        EXPECT_NO_THROW(StoreUploadedFile(Folder, Name, "1", Blocks)) << Name;
    EXPECT_THROW(StoreUploadedFile(Folder, "d.txt", "1", Blocks), EUploadFolderFull);
    // Even an empty file needs a block, and all four are taken.
    EXPECT_THROW(StoreUploadedFile(Folder, "e.txt", "", Blocks), EUploadFolderFull);
    EXPECT_FALSE(std::filesystem::exists(Folder / "d.txt"));
    // With one block more, a file of a block and a byte does not fit: it takes two.
    TUploadFolderLimits OneMore{5 * Block, 0};
    // Four blocks are in use: two more would make 6 of 5, while g.bin with exactly one block
    // brings the sum to 5 and fits.
    EXPECT_THROW(StoreUploadedFile(Folder, "f.bin", std::string(Block + 1, 'f'), OneMore), EUploadFolderFull);
    EXPECT_NO_THROW(StoreUploadedFile(Folder, "g.bin", std::string(Block, 'g'), OneMore));

    // The number of files, the one there before included.
    auto Counted = Dir / "counted";
    std::filesystem::create_directories(Counted);
    std::ofstream(Counted / "before.txt") << "x";
    TUploadFolderLimits Files{0, 3};
    EXPECT_NO_THROW(StoreUploadedFile(Counted, "a.txt", "1", Files));
    // Had this refusal been counted, c.txt below would be the fourth file and be turned away; as
    // it is, c.txt is the third and d.txt the first too many.
    EXPECT_THROW(StoreUploadedFile(Counted, ".b.txt", "1", Files), EUploadError); // a refused name
    EXPECT_NO_THROW(StoreUploadedFile(Counted, "c.txt", "1", Files));
    EXPECT_THROW(StoreUploadedFile(Counted, "d.txt", "1", Files), EUploadFolderFull);

    // A folder replaced under the same name is counted afresh.
    std::filesystem::remove_all(Counted);
    // A count carried over from the removed folder would stand at 3 and refuse this file.
    EXPECT_NO_THROW(StoreUploadedFile(Counted, "e.txt", "1", Files));
    EXPECT_NO_THROW(StoreUploadedFile(Counted, "f.txt", "1", Files));
}

TEST_F(StoreUploadedFileTest, AnUnwritableFolderIsAnError) {
    std::filesystem::create_directories(Dir);
    std::ofstream(Dir / "file") << "x";
    // A regular file stands where a directory is needed; the failure must surface as EUploadError
    // and not as a file system exception.
    EXPECT_THROW(StoreUploadedFile(Dir / "file" / "sub", "a.txt", "d"), EUploadError);
}

} // namespace
} // namespace ombrel
