// Blob and upload requests end to end through ombrel-host, over an archive made by ypkpack and
// a library whose catalogue has a recording connector with one row of the table "Parts".
#include "HostedSuite.h"
#include "MultipartBody.h"
#include "PackedRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace ombrel {
namespace {

using namespace ombrel::host::testing;
using namespace ombrel::testing;
namespace fs = std::filesystem;

// Must equal the PHOTO value of row P1 in the data library. The different endings of the two
// pictures tell a stored answer from an uploaded one.
const std::string cStoredPng = std::string("\x89PNG\r\n\x1a\n", 8) + "stored picture";
const std::string cNewPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + "uploaded picture";
const std::string cBoundary = "----WebKitFormBoundaryx7Q";
const std::string cScriptStart = "<script language=\"javascript\" type=\"text/javascript\">\r\n";

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison rather than an error here.
std::string Read(const fs::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(In)), {});
}

// The exact answer page of an upload. "9" and $gv_.uploaded are the upid and cbf that Post sends.
// Message is inserted as it is, so callers write quotes in their escaped form.
std::string Callback(bool Success, const std::string& Message) {
    return cScriptStart + "window.top.window.$gv_.uploaded(\"9\"," + (Success ? "true" : "false") + ",\"" + Message +
           "\");\r\n</script>\r\n";
}

// Server, row and journal are shared by the tests, which depend on their order: the first expects
// the stored picture of P1, and a later one replaces it. The journal lies beside the root, not in
// it, so it does not show up among the root's files.
struct HostedDataHandlers : ::testing::Test {
    static inline std::unique_ptr<THostedSuite> Suite;
    static inline fs::path Root, Journal;
    static inline int Port = 0;

    static void SetUpTestSuite() {
        Suite = std::make_unique<THostedSuite>("data");
        Root = Suite->Dir / "root";
        Journal = Suite->Dir / "statements.txt";
        Port = Suite->Port;
        fs::create_directories(Root);
        ASSERT_TRUE(PackRoot(Root, "[GlobalCatalog]\nTitle=Ombrel\nAppType=1\nRequiresDatabase=false\n"
                                   "MIME=image/png|png\nMIME=text/html|html\nMIME=image/svg+xml|svg\n"
                                   "[Table]\nName=Parts\nSysName=PARTS\n"
                                   "ServiceConnectorID={5B0E1E7C-4C55-4F0E-8D1A-3C2B7A9E6D10}\n"
                                   "[Field]\nName=PART_ID\nSysName=PART_ID\nIsKeyField=true\nDataType=gdtText\n"
                                   "[Field]\nName=PHOTO\nSysName=PHOTO\nDataType=gdtBlob\nBlobIsEmbedded=true\n"
                                   "[Field]\nName=NOTES\nSysName=NOTES\nDataType=gdtText\n"));
        // Sets a limit of 4096 for cls=upl; the refusal test sends a part of 8000 to exceed it.
        // That test also compares this text byte for byte at its end.
        std::ofstream(Root / "Ombrel.ini") << "[PostLimits]\nupl=4096\n";
        // The setting tells the loaded library where to write its statements, which the tests read
        // back from Journal.
        ASSERT_TRUE(Suite->Start(Root, OMBREL_DATA_LIBRARY, {"OMBREL_TEST_SQL_JOURNAL=" + Journal.string()}));
    }
    static void TearDownTestSuite() { Suite.reset(); }

    static THttpReply Get(const std::string& Target) {
        return HttpRequest(Port, "GET " + Target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    }
    // ContentType can be given separately from Body, so a test can send a header that does not fit
    // the form.
    static THttpReply Post(const std::string& Body,
                           const std::string& ContentType = "multipart/form-data; boundary=" + cBoundary) {
        return HttpRequest(Port, "POST /upload.html?cls=upl&cbf=$gv_.uploaded&upid=9 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                 "Connection: close\r\nContent-Type: " +
                                     ContentType + "\r\nContent-Length: " + std::to_string(Body.size()) + "\r\n\r\n" +
                                     Body);
    }
    static THttpReply Upload(const std::vector<TFormPart>& Parts) { return Post(MultipartBody(cBoundary, Parts)); }
    // Table, Field and Value go out unchecked, which lets tests pass unknown names. The file is
    // cNewPng, under a name with a Windows path as browsers send it.
    static std::vector<TFormPart> ColumnForm(const std::string& Table, const std::string& Field,
                                             const std::string& Value) {
        return {{"YRQ$TABLE_NAME", Table, ""},
                {"YRQ$FIELD_NAME", Field, ""},
                {"YRQ$KEY_FIELD_NAME", "PART_ID", ""},
                {"YRQ$KEY_FIELD_VALUE", Value, ""},
                {"YRQ$UPLOADCONTENT", cNewPng, "C:\\fakepath\\new.png"}};
    }
    // Files of the root outside the cache, the log and the upload folder.
    static std::set<std::string> FilesOutsideUploads() {
        // Holds relative names and not contents, so two snapshots show files added or removed, but
        // not files rewritten. A set makes the comparison independent of the order of the
        // directory walk.
        std::set<std::string> Files;
        for (auto& Entry : fs::recursive_directory_iterator(Root)) {
            std::string Name = fs::relative(Entry.path(), Root).string();
            if (Entry.is_regular_file() && Name.rfind("_OmbrelUploads/", 0) != 0 &&
                Name.rfind("_OmbrelCache/", 0) != 0 && Name.rfind("Log/", 0) != 0)
                Files.insert(Name);
        }
        return Files;
    }
};

TEST_F(HostedDataHandlers, BlobIsServedWithItsContentType) {
    auto r = Get("/photo?cls=blob&DS=PARTS&CN=PHOTO&KN=PART_ID&KV=P1");
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(r.Header("Content-Type"), "image/png");
    EXPECT_EQ(r.Body, cStoredPng);
    // The key value is bound as a parameter and is not part of the statement text. The path has no
    // extension and the column names no type, yet the answer is image/png.
    EXPECT_NE(Read(Journal).find("SELECT \"PART_ID\", \"PHOTO\" FROM \"PARTS\" WHERE \"PART_ID\"=:PART_ID | "
                                 "PART_ID=String:P1\n"),
              std::string::npos)
        << Read(Journal);
}

TEST_F(HostedDataHandlers, UploadIsStoredInTheUploadFolderAndAnsweredWithTheCallback) {
    auto Before = FilesOutsideUploads();
    auto r = Upload({{"YRQ$UPLOADCONTENT", "report text", "C:\\fakepath\\report.txt"}});
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(r.Body, Callback(true, ""));
    // The folders of the client's path are cut off and only the last name is used:
    // "C:\fakepath\report.txt" becomes report.txt.
    EXPECT_EQ(Read(Root / "_OmbrelUploads" / "report.txt"), "report text");
    EXPECT_EQ(FilesOutsideUploads(), Before);
}

TEST_F(HostedDataHandlers, UploadIntoTheBlobColumnIsServedBack) {
    ASSERT_EQ(Upload(ColumnForm("Parts", "PHOTO", "P1")).Body, Callback(true, ""));
    // cNewPng is 16+16 = 32 bytes, so the journal must show "PHOTO=Blob:32 bytes". The statement
    // uses the table name sent in the form, "Parts", where the fetch below uses "PARTS".
    EXPECT_NE(Read(Journal).find("UPDATE \"Parts\" SET \"PHOTO\"=:PHOTO WHERE \"PART_ID\"=:PART_ID | "
                                 "PHOTO=Blob:" +
                                 std::to_string(cNewPng.size()) + " bytes PART_ID=String:P1\n"),
              std::string::npos)
        << Read(Journal);
    auto r = Get("/photo?cls=blob&DS=PARTS&CN=PHOTO&KN=PART_ID&KV=P1");
    EXPECT_EQ(r.Header("Content-Type"), "image/png");
    EXPECT_EQ(r.Body, cNewPng);
}

TEST_F(HostedDataHandlers, UploadedFilesComeBackAsDownloadsUnlessPlainImages) {
    struct TCase {
        const char* Name;
        const char* Type;
        bool Download;
    } Cases[] = {{"page.html", "text/html", true},
                 {"drawing.svg", "image/svg+xml", true},
                 {"data.xyz", "application/octet-stream", true},
                 {"picture.png", "image/png", false}};
    for (const auto& c : Cases) {
        // The same markup is uploaded under four names, so the differences in the answers come
        // from the extension alone. For picture.png the type stays image/png, and nosniff keeps a
        // browser from treating it as a page. The extension xyz is not catalogued and falls back
        // to application/octet-stream.
        std::string Script = "<html><script>alert(document.cookie)</script></html>";
        ASSERT_EQ(Upload({{"YRQ$UPLOADCONTENT", Script, c.Name}}).Body, Callback(true, "")) << c.Name;
        auto Back = Get("/_OmbrelUploads/" + std::string(c.Name) + "?cls=file");
        EXPECT_EQ(Back.Status, 200) << c.Name;
        EXPECT_EQ(Back.Body, Script) << c.Name;
        EXPECT_EQ(Back.Header("Content-Type"), c.Type) << c.Name;
        EXPECT_EQ(Back.Header("X-Content-Type-Options"), "nosniff") << c.Name;
        EXPECT_EQ(Back.Header("Content-Disposition"),
                  c.Download ? "attachment; filename=\"" + std::string(c.Name) + "\"" : std::string())
            << c.Name;
    }
}

TEST_F(HostedDataHandlers, DownloadNameWithQuotesStaysInItsString) {
    auto r = Get("/a%22%3B%20filename%3Devil.html?cls=blob&DS=PARTS&CN=PHOTO&KN=PART_ID&KV=P1&download=true");
    EXPECT_EQ(r.Status, 200);
    // The path decodes to a"; filename=evil.html. Its quote gets a backslash, so the whole text
    // remains one quoted name and no second filename parameter appears.
    EXPECT_EQ(r.Header("Content-Disposition"), "attachment; filename=\"a\\\"; filename=evil.html\"");
}

TEST_F(HostedDataHandlers, RefusalsWriteNothingOutsideTheUploadFolder) {
    auto Before = FilesOutsideUploads();
    auto JournalBefore = Read(Journal);
    // A valid form, reused below with a content type whose boundary is not accepted, and with its
    // text cut off before the last boundary.
    std::string Good = MultipartBody(cBoundary, {{"YRQ$UPLOADCONTENT", "x", "a.txt"}});
    // A request whose form cannot be read is answered with an empty script, without a callback.
    std::string NoScript = cScriptStart + "</script>\r\n";
    // The requests are sent while this array is being filled, in the order written, so the server
    // has handled all of them before the first check. The "traversal" case is accepted: its name
    // is reduced to Ombrel.ini and stored in the upload folder. In "hidden name" the part left
    // after cutting is .htaccess, which is refused.
    struct {
        const char* Case;
        THttpReply Reply;
        std::string Answer;
    } Cases[] = {
        {"other boundary", Post(MultipartBody("other", {{"YRQ$UPLOADCONTENT", "x", "b.txt"}})),
         Callback(false, "No file was uploaded")},
        {"invalid boundary", Post(Good, "multipart/form-data; boundary=\"q\""), NoScript},
        {"no closing boundary", Post(Good.substr(0, Good.rfind("--" + cBoundary))), NoScript},
        {"part over the limit", Upload({{"YRQ$UPLOADCONTENT", std::string(8000, 'x'), "big.txt"}}),
         Callback(false, "Http Error 413 - Request too large")},
        {"traversal", Upload({{"YRQ$UPLOADCONTENT", "[General]", "../../Ombrel.ini"}}), Callback(true, "")},
        {"hidden name", Upload({{"YRQ$UPLOADCONTENT", "x", "..\\.htaccess"}}),
         Callback(false, "The file name is not accepted")},
        {"control character", Upload({{"YRQ$UPLOADCONTENT", "x", "a\x1b[2Jb.txt"}}),
         Callback(false, "The file name is not accepted")},
        {"unknown table", Upload(ColumnForm("Nope", "PHOTO", "P1")),
         Callback(false, "Table \\\"Nope\\\" is not catalogued")},
        {"unknown column", Upload(ColumnForm("Parts", "PHOTO\" = NULL --", "P1")),
         Callback(false, "Column \\\"PHOTO\\\" = NULL --\\\" of \\\"Parts\\\" is not catalogued")},
    };
    for (const auto& c : Cases) {
        // Refusals also have status 200, because the result reaches the page through the script
        // and not through the status.
        EXPECT_EQ(c.Reply.Status, 200) << c.Case;
        EXPECT_EQ(c.Reply.Body, c.Answer) << c.Case;
    }
    // Unknown tables and columns are refused against the catalogue, before a statement is run.
    EXPECT_EQ(Read(Journal), JournalBefore);

    // A key value with quotes and "../" is only ever a bound value.
    std::string Key = "P1' OR ''='/../../Ombrel.ini";
    EXPECT_EQ(Upload(ColumnForm("Parts", "PHOTO", Key)).Body, Callback(false, "The file could not be stored"));
    // The same key as above, percent-encoded. No row matches it, so the body is empty.
    EXPECT_EQ(
        Get("/photo?cls=blob&DS=PARTS&CN=PHOTO&KN=PART_ID&KV=P1%27%20OR%20%27%27%3D%27%2F..%2F..%2FOmbrel.ini").Body,
        "");
    EXPECT_EQ(Get("/photo?cls=blob&DS=PARTS&CN=NOPE&KN=PART_ID&KV=P1").Status, 500);
    // The journal only grows, so cutting off the earlier length leaves the statements of the
    // requests since then.
    std::string Added = Read(Journal).substr(JournalBefore.size());
    // Two statements for three requests: the upload looks for its row, finds none and sends no
    // UPDATE; the fetch runs its SELECT; the unknown column NOPE fails without one.
    EXPECT_EQ(Added, "SELECT \"PHOTO\" FROM \"Parts\" WHERE \"PART_ID\"=:PART_ID | PART_ID=String:" + Key + "\n" +
                         "SELECT \"PART_ID\", \"PHOTO\" FROM \"PARTS\" WHERE \"PART_ID\"=:PART_ID | PART_ID=String:" +
                         Key + "\n");

    // The snapshots compare names, so the settings file needs its own check that its contents were
    // not replaced by the uploaded "[General]".
    EXPECT_EQ(Read(Root / "Ombrel.ini"), "[PostLimits]\nupl=4096\n");
    EXPECT_EQ(Read(Root / "_OmbrelUploads" / "Ombrel.ini"), "[General]");
    EXPECT_EQ(FilesOutsideUploads(), Before);
}

} // namespace
} // namespace ombrel
