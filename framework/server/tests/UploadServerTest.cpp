// The upload handlers through the application's dispatch over the recording connector: files
// stored into the upload folder or a blob column, the script answer, and the bodies, names and
// columns they refuse without writing anything elsewhere.
#include "DataHandlersFixture.h"
#include "LoopbackHttpServer.h"

#include <ombrel/server/HttpResponse.h>
#include <ombrel/server/ScriptCallback.h>
#include <ombrel/server/UploadData.h>
#include <ombrel/server/URLEncoding.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sys/statvfs.h>

namespace ombrel {
namespace {

using namespace ombrel::testing;
namespace fs = std::filesystem;

// Sends multipart forms through the request dispatch and compares three things: the exact script
// answer, the files that appear below the root, and the SQL statements the connector recorded.
// UploadHandler supplies the helpers; the fixtures derived from it add an upload rule, a quota,
// other ini settings or a second server. A typical test takes FilesBelow as a snapshot, sends its
// uploads and asks Added for the difference. Rules, events and quotas are set on the shared XApp
// object, so each is cleared again by the test or by its fixture's destructor.
const std::string cBoundary = "----b0undary";
const std::string cFormType = "multipart/form-data; boundary=" + cBoundary;
const std::string cScriptStart = "<script language=\"javascript\" type=\"text/javascript\">\r\n";
// Reply repeats this callback name and the id u7 in its text, so the two must be changed together.
const std::string cUpload = "cls=upl&cbf=$gv_.uploaded&upid=u7";

// Message goes in as it stands. Callers therefore pass it as it must appear inside the script,
// with quotes already escaped.
std::string Reply(bool Success, const std::string& Message) {
    return cScriptStart + "window.top.window.$gv_.uploaded(\"u7\"," + (Success ? "true" : "false") + ",\"" + Message +
           "\");\r\n</script>\r\n";
}

// The folder must exist, since the iterator throws otherwise. Paths are kept relative to it, so
// results can be compared with short literals.
std::set<std::string> FilesBelow(const fs::path& Folder) {
    std::set<std::string> Files;
    for (auto& Entry : fs::recursive_directory_iterator(Folder))
        if (Entry.is_regular_file())
            Files.insert(fs::relative(Entry.path(), Folder).string());
    return Files;
}

// A file that cannot be opened reads as an empty string, so comparing with non-empty content also
// proves that the file is there.
std::string Read(const fs::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(In)), {});
}

struct UploadHandler : DataHandlers {
    fs::path Uploads() const { return Root.Dir / "_OmbrelUploads"; }

    TServed Upload(const std::vector<TFormPart>& Parts, const std::string& Query = cUpload) {
        return Send("POST", Query, MultipartBody(cBoundary, Parts), cFormType);
    }
    // The files the request added, apart from the cache and the log.
    std::set<std::string> Added(const std::set<std::string>& Before) const {
        // Only new names are reported: a file that was overwritten in place does not show up, so
        // tests that care read its content as well. Leaving out the cache and the log goes by the
        // start of the relative path, so a new file in the root whose name begins with Log would
        // be missed too.
        std::set<std::string> New;
        for (const auto& f : FilesBelow(Root.Dir))
            if (!Before.count(f) && f.rfind("_OmbrelCache", 0) != 0 && f.rfind("Log", 0) != 0)
                New.insert(f);
        return New;
    }
    // The file part has to stay last: other tests remove it with pop_back or replace it through
    // back.
    static std::vector<TFormPart> ColumnForm(const std::string& Table, const std::string& Field, const std::string& Key,
                                             const std::string& Value, const std::string& FileName = "new.png") {
        return {{"YRQ$TABLE_NAME", Table, ""},
                {"YRQ$FIELD_NAME", Field, ""},
                {"YRQ$KEY_FIELD_NAME", Key, ""},
                {"YRQ$KEY_FIELD_VALUE", Value, ""},
                {"YRQ$UPLOADCONTENT", cPngBytes, FileName}};
    }
    std::string ColumnValue(const std::string& Column) const {
        auto Rows = Connector().Rows();
        for (const auto& c : Rows[0].Columns)
            if (c.Name == Column)
                return c.Value;
        return "<none>";
    }
};

TEST_F(UploadHandler, FileIsStoredInTheUploadFolderUnderItsLastNameComponent) {
    auto Before = FilesBelow(Root.Dir);
    TServed r = Upload({{"YRQ$UPLOADCONTENT", "first", "C:\\Users\\me\\photo.png"}});
    EXPECT_EQ(r.Status, "200 OK");
    EXPECT_EQ(r.Body, Reply(true, ""));
    EXPECT_EQ(Read(Uploads() / "photo.png"), "first");
    // Another file of the same name never replaces it.
    EXPECT_EQ(Upload({{"YRQ$UPLOADCONTENT", "second", "/home/me/photo.png"}}).Body, Reply(true, ""));
    EXPECT_EQ(Read(Uploads() / "photo.png"), "first");
    EXPECT_EQ(Read(Uploads() / "photo (1).png"), "second");
    EXPECT_EQ(Added(Before), (std::set<std::string>{"_OmbrelUploads/photo.png", "_OmbrelUploads/photo (1).png"}));
    // Without the table and column fields an upload is purely a matter of files, so no statement
    // may reach the connector.
    EXPECT_TRUE(Connector().Statements().empty());
}

TEST_F(UploadHandler, UploadedFilesComeBackAsDownloadsUnlessPlainImages) {
    struct TCase {
        const char* Name;
        const char* Type;
        bool Download;
    } Cases[] = {
        {"page.html", "text/html", true},
        {"drawing.svg", "image/svg+xml", true},
        {"data.xyz", "application/octet-stream", true},
        {"photo.png", "image/png", false},
        {"notes.txt", "text/plain", true},
    };
    for (const auto& c : Cases) {
        // Each file gets the same script text, so the type sent back can come only from the name.
        // For photo.png, which is shown and not downloaded, nosniff is what keeps a browser from
        // guessing HTML out of those bytes.
        ASSERT_EQ(Upload({{"YRQ$UPLOADCONTENT", "<script>alert(1)</script>", c.Name}}).Body, Reply(true, ""));
        TServed Back = Send("GET", "cls=file", "", "", "/_OmbrelUploads/" + std::string(c.Name));
        EXPECT_EQ(Back.Status, "200 OK") << c.Name;
        EXPECT_EQ(Back.Header("Content-Type"), c.Type) << c.Name;
        EXPECT_EQ(Back.Header("X-Content-Type-Options"), "nosniff") << c.Name;
        EXPECT_EQ(Back.Header("Content-Disposition"),
                  c.Download ? "attachment; filename=\"" + std::string(c.Name) + "\"" : "<none>")
            << c.Name;
    }
    // A column that keeps its files on disk writes them into its folder below the root.
    EXPECT_EQ(Upload(ColumnForm("Parts", "LINKED", "PART_ID", "P1", "linked.html")).Body, Reply(true, ""));
    // LINKED stores below blobs and not in the upload folder, yet its files need the same download
    // headers.
    TServed Linked = Send("GET", "cls=file", "", "", "/blobs/linked.html");
    EXPECT_EQ(Linked.Status, "200 OK");
    EXPECT_EQ(Linked.Header("Content-Disposition"), "attachment; filename=\"linked.html\"");
    EXPECT_EQ(Linked.Header("X-Content-Type-Options"), "nosniff");

    // The same page outside the upload folder is a page of the application.
    std::ofstream(Root.Dir / "help.html") << "<p>help</p>";
    TServed Page = Send("GET", "cls=file", "", "", "/help.html");
    EXPECT_EQ(Page.Header("Content-Type"), "text/html");
    EXPECT_EQ(Page.Header("Content-Disposition"), "<none>");
}

TEST_F(UploadHandler, RefusedFileNamesWriteNothing) {
    // A traversal keeps only its last component, inside the upload folder.
    auto Before = FilesBelow(Root.Dir);
    EXPECT_EQ(Upload({{"YRQ$UPLOADCONTENT", "ini", "..\\../Ombrel.ini"}}).Body, Reply(true, ""));
    EXPECT_EQ(Added(Before), std::set<std::string>{"_OmbrelUploads/Ombrel.ini"});
    // Added cannot see an overwritten file, so the root's own Ombrel.ini is read to show that it
    // kept its content.
    EXPECT_EQ(Read(Root.Dir / "Ombrel.ini"), "[General]\n");

    // The snapshot is taken again because the upload above has added a file. In the list below,
    // a\x01 and b.png are separate literals, since joined the b would be read as a further hex
    // digit of the escape.
    Before = FilesBelow(Root.Dir);
    for (std::string Name : std::vector<std::string>{"..", "a/..", ".", ".htaccess", "dir/",
                                                     "a\x01"
                                                     "b.png",
                                                     std::string("tab\t.png"), std::string("del\x7F.png")}) {
        TServed r = Upload({{"YRQ$UPLOADCONTENT", "x", Name}});
        EXPECT_EQ(r.Body, Reply(false, "The file name is not accepted")) << Name;
    }
    EXPECT_TRUE(Added(Before).empty());
}

TEST_F(UploadHandler, BodiesThatAreNotWellFormed) {
    auto Before = FilesBelow(Root.Dir);
    // A correct body from which the broken cases are derived. Cutting it at the last delimiter
    // removes just the closing one, and the boundary cases keep the body whole and change the
    // announced header instead.
    std::string Good = MultipartBody(cBoundary, {{"YRQ$UPLOADCONTENT", "x", "a.png"}});
    struct {
        const char* Case;
        std::string Body, ContentType, Answer;
    } Cases[] = {
        // The body's boundary is not the announced one: no parts, nothing stored, a failure.
        {"other boundary", MultipartBody("other", {{"YRQ$UPLOADCONTENT", "x", "a.png"}}), cFormType,
         Reply(false, "No file was uploaded")},
        // Bodies that cannot be split answer without a callback.
        {"no closing boundary", Good.substr(0, Good.rfind("--" + cBoundary)), cFormType,
         cScriptStart + "</script>\r\n"},
        {"part without header", "--" + cBoundary + "\r\nno header\r\n--" + cBoundary + "--\r\n", cFormType,
         cScriptStart + "</script>\r\n"},
        {"invalid boundary", Good, "multipart/form-data; boundary=a\"b", cScriptStart + "</script>\r\n"},
        {"no boundary", Good, "multipart/form-data", cScriptStart + "</script>\r\n"},
    };
    // A body without the announced boundary splits into no parts, which is an ordinary failure
    // reported through the callback. A body or boundary the splitter refuses gives an empty script
    // block. The status stays 200 in both.
    for (const auto& c : Cases) {
        TServed r = Send("POST", cUpload, c.Body, c.ContentType);
        EXPECT_EQ(r.Status, "200 OK") << c.Case;
        EXPECT_EQ(r.Body, c.Answer) << c.Case;
    }
    EXPECT_TRUE(Added(Before).empty());
}

TEST_F(UploadHandler, CallbackMustBeAClientFunctionAndTextsAreEscaped) {
    // Another callback is refused before anything is read: nothing is stored and nothing runs.
    auto Before = FilesBelow(Root.Dir);
    for (const char* Callback : {"alert(1)//", "eval", "setTimeout", "location.assign", "document.write",
                                 "parent.uploaded", "$gv_.constructor", "$gv_.a.b"}) {
        TServed r = Upload({{"YRQ$UPLOADCONTENT", "x", "a.png"}},
                           "cls=upl&cbf=" + encodeURIComponent(Callback) + "&upid=alert(document.domain)");
        // A refused callback is answered in plain text and not as a script, and the fixed body
        // shows that neither the callback nor the id is echoed.
        EXPECT_EQ(r.Status.substr(0, 4), "400 ") << Callback;
        EXPECT_EQ(r.Body, cUnknownCallback) << Callback;
        EXPECT_EQ(r.Header("Content-Type"), "text/plain") << Callback;
    }
    EXPECT_TRUE(Added(Before).empty());
    TServed Id = Upload({{"YRQ$UPLOADCONTENT", "x", "b.png"}},
                        "cls=upl&cbf=$gv_.uploaded&upid=" + encodeURIComponent("\");</script><script>x(\""));
    EXPECT_EQ(Id.Body.find("</script><script>"), std::string::npos) << Id.Body;
    EXPECT_NE(Id.Body.find("$gv_.uploaded(\"\\\");\\u003C/script\\u003E\\u003Cscript\\u003Ex(\\\"\",true,\"\");"),
              std::string::npos)
        << Id.Body;
}

TEST_F(UploadHandler, FileIsStoredIntoTheCataloguedBlobColumn) {
    auto Before = FilesBelow(Root.Dir);
    // The form spells all three names in lower case, while the statements below carry the
    // catalogue's spelling: names are looked up and never copied from the request into SQL.
    TServed r = Upload(ColumnForm("parts", "photo", "part_id", "P1"));
    EXPECT_EQ(r.Body, Reply(true, ""));
    auto Statements = Connector().Statements();
    // The row is selected by its key before the update is sent. A key that matches nothing thus
    // ends after the first statement, which the test on key values relies on.
    ASSERT_EQ(Statements.size(), 2u);
    EXPECT_EQ(Statements[0].SQL, "SELECT \"PHOTO\" FROM \"Parts\" WHERE \"PART_ID\"=:PART_ID");
    EXPECT_EQ(Statements[0].Params, (std::vector<std::pair<std::string, std::string>>{{"PART_ID", "String:P1"}}));
    EXPECT_EQ(Statements[1].SQL, "UPDATE \"Parts\" SET \"PHOTO\"=:PHOTO WHERE \"PART_ID\"=:PART_ID");
    EXPECT_TRUE(Statements[1].ForUpdate);
    EXPECT_TRUE(Statements[1].Executed);
    // The parameters are bound in the order in which they appear in the statement, the blob before
    // the key.
    EXPECT_EQ(Statements[1].Params, (std::vector<std::pair<std::string, std::string>>{{"PHOTO", "Blob:" + cPngBytes},
                                                                                      {"PART_ID", "String:P1"}}));
    EXPECT_TRUE(Added(Before).empty());

    // A query's column is stored into the base table and column it maps to.
    EXPECT_EQ(Upload(ColumnForm("PartsView", "picture", "PART_ID", "P1")).Body, Reply(true, ""));
    EXPECT_EQ(Connector().Statements().back().SQL, "UPDATE \"Parts\" SET \"PHOTO\"=:PHOTO WHERE \"PART_ID\"=:PART_ID");
}

TEST_F(UploadHandler, TablesColumnsAndKeysTheCatalogueDoesNotKnowAreRefused) {
    auto Before = FilesBelow(Root.Dir);
    struct {
        std::string Table, Field, Key, Message;
    } Cases[] = {
        {"Nope", "PHOTO", "PART_ID", "Table \\\"Nope\\\" is not catalogued"},
        {"Parts", "NOPE", "PART_ID", "Column \\\"NOPE\\\" of \\\"Parts\\\" is not catalogued"},
        {"Parts", "PHOTO", "NOPE", "Column \\\"NOPE\\\" of \\\"Parts\\\" is not catalogued"},
        {"Parts", "PHOTO\"=NULL--", "PART_ID", "Column \\\"PHOTO\\\"=NULL--\\\" of \\\"Parts\\\" is not catalogued"},
        {"Parts\" SET x=1--", "PHOTO", "PART_ID", "Table \\\"Parts\\\" SET x=1--\\\" is not catalogued"},
        {"PartsView", "Nope", "PART_ID", "Table \\\"\\\" is not catalogued"},
    };
    // Names that try to carry SQL fail like any unknown name, because they match no catalogue
    // entry. For PartsView the table in the message is empty: the unknown column Nope leads to no
    // base table.
    for (const auto& c : Cases) {
        TServed r = Upload(ColumnForm(c.Table, c.Field, c.Key, "P1"));
        EXPECT_EQ(r.Body, Reply(false, c.Message)) << c.Table << "." << c.Field;
    }
    // A column that cannot hold a file is not written either.
    EXPECT_EQ(Upload(ColumnForm("Parts", "NOTES", "PART_ID", "P1")).Body, Reply(false, "The file could not be stored"));
    // All these refusals come before the database is asked, so not even the select may be
    // recorded.
    EXPECT_TRUE(Connector().Statements().empty());
    EXPECT_EQ(ColumnValue("PHOTO"), cPngBytes);
    EXPECT_TRUE(Added(Before).empty());
}

TEST_F(UploadHandler, KeyValuesOnlyEverReachTheStatementAsAParameter) {
    std::string Key = "P1' OR '1'='1\"/../../Ombrel.ini";
    TServed r = Upload(ColumnForm("Parts", "PHOTO", "PART_ID", Key));
    EXPECT_EQ(r.Body, Reply(false, "The file could not be stored"));
    auto Statements = Connector().Statements();
    // The key matches no row, so the update is not reached. The select's text is the same as for
    // the plain key P1, and the whole hostile-looking value, quotes and dots included, travels as
    // one string parameter.
    ASSERT_EQ(Statements.size(), 1u);
    EXPECT_EQ(Statements[0].SQL, "SELECT \"PHOTO\" FROM \"Parts\" WHERE \"PART_ID\"=:PART_ID");
    EXPECT_EQ(Statements[0].Params[0].second, "String:" + Key);
}

TEST_F(UploadHandler, DocumentColumnsKeepTheFileInAContainer) {
    EXPECT_EQ(Upload(ColumnForm("Parts", "DOC", "PART_ID", "P1", "C:\\docs\\new.pdf")).Body, Reply(true, ""));
    std::string Stored = ColumnValue("DOC");
    TDBFieldInfo Embedding;
    // The stored value is more than the uploaded bytes, so it is unpacked again before comparing.
    // The description is the last component of the client's path, and the extension comes without
    // its dot.
    TDBFileBlob Container(Stored, Embedding, true, false);
    EXPECT_EQ(Container.Description, "new.pdf");
    EXPECT_EQ(Container.Extension, "pdf");
    EXPECT_EQ(Container.Data, cPngBytes);

    // A column keeping its files on disk gets the file in its blob folder, never elsewhere.
    auto Before = FilesBelow(Root.Dir);
    EXPECT_EQ(Upload(ColumnForm("Parts", "LINKED", "PART_ID", "P1", "../../evil.pdf")).Body, Reply(true, ""));
    // The two parent steps in the client's name are cut off, so the file lands directly in the
    // column's folder.
    EXPECT_EQ(Added(Before), std::set<std::string>{"blobs/evil.pdf"});
    EXPECT_EQ(Read(Root.Dir / "blobs" / "evil.pdf"), cPngBytes);
}

TEST_F(UploadHandler, OnDiskColumnsWithoutAFolderBelowTheRootAreRefused) {
    // The catalogue keeps ownership of the field. The loop writes through this pointer so that the
    // next upload sees the changed BlobPath.
    TDBFieldInfo* Linked = nullptr;
    for (const auto& Field : Catalog().GetProperty_TableData("Parts")->Fields)
        if (Field->Name == "LINKED")
            Linked = Field.get();
    ASSERT_NE(Linked, nullptr);
    const std::string Message = "The column \\\"LINKED\\\" has no blob folder below the root directory";
    // These paths are empty or lead back to the root itself: sub/.. goes down one level and up
    // again. Accepting one would put uploads among the application's own files, so the path has to
    // be judged after it is resolved.
    for (const char* Path : {"", ".", "./", "/", "sub/..", "blobs/..", "\\"}) {
        Linked->BlobPath = Path;
        auto Before = FilesBelow(Root.Dir);
        EXPECT_EQ(Upload(ColumnForm("Parts", "LINKED", "PART_ID", "P1", "page.html")).Body, Reply(false, Message))
            << Path;
        EXPECT_TRUE(Added(Before).empty()) << Path;
    }
    EXPECT_TRUE(Connector().Statements().empty());
}

TEST_F(UploadHandler, TheApplicationsEventCanTakeOver) {
    XApp().OnBeforeUploadFinalize = [](TUploadData& Data, THttpResponse& Response, bool& DoProceed) {
        Response.Content += "/*" + Data.GetParam("YRQ$FILE_NAME") + "*/\r\n";
        Data.fSuccess = false;
        Data.fMessage = "held \"</script>";
        DoProceed = false;
    };
    auto Before = FilesBelow(Root.Dir);
    TServed r = Upload(ColumnForm("Parts", "PHOTO", "PART_ID", "P1", "kept.png"));
    XApp().OnBeforeUploadFinalize = nullptr;
    EXPECT_EQ(r.Body,
              cScriptStart + "/*kept.png*/\r\n" +
                  "window.top.window.$gv_.uploaded(\"u7\",false,\"held \\\"\\u003C/script\\u003E\");\r\n</script>\r\n");
    EXPECT_TRUE(Connector().Statements().empty());
    EXPECT_TRUE(Added(Before).empty());
}

// This kind takes a complete column form and still answers with a bare line break, without a
// script or a callback.
TEST_F(UploadHandler, TheS3KindStoresNothing) {
    TServed r = Upload(ColumnForm("Parts", "PHOTO", "PART_ID", "P1"), "cls=upls3");
    EXPECT_EQ(r.Status, "200 OK");
    EXPECT_EQ(r.Body, "\r\n");
    EXPECT_TRUE(Connector().Statements().empty());
}

TEST_F(UploadHandler, AFormWithoutAFileOrWithAnEmptyOneFailsAndStoresNothing) {
    auto Before = FilesBelow(Root.Dir);
    auto Columns = ColumnForm("Parts", "PHOTO", "PART_ID", "P1");
    // Drops the file part and leaves the four fields that name the column and row.
    Columns.pop_back();
    struct {
        const char* Case;
        std::vector<TFormPart> Parts;
    } Cases[] = {
        {"fields only", {{"note", "x", ""}}},
        {"a file under another name", {{"file", "<html>", "page.html"}}},
        {"no file chosen", {{"YRQ$UPLOADCONTENT", "", ""}}},
        {"a column without its file", Columns},
    };
    for (const auto& c : Cases)
        EXPECT_EQ(Upload(c.Parts).Body, Reply(false, "No file was uploaded")) << c.Case;
    // An empty file, for a column or for the upload folder, would store nothing: it fails.
    auto EmptyForColumn = ColumnForm("Parts", "PHOTO", "PART_ID", "P1");
    // An empty file that has a name gets its own message, unlike a part with neither name nor
    // content, which counts as no upload at all.
    EmptyForColumn.back() = {"YRQ$UPLOADCONTENT", "", "empty.png"};
    for (const auto& Parts : {EmptyForColumn, std::vector<TFormPart>{{"YRQ$UPLOADCONTENT", "", "empty.txt"}}})
        EXPECT_EQ(Upload(Parts).Body, Reply(false, "The file is empty: nothing was stored")) << Parts.size();
    EXPECT_TRUE(Added(Before).empty());
    EXPECT_TRUE(Connector().Statements().empty());
}

// The application's rule of who may upload, here a form field: the callers it refuses are told
// so in every upload kind, before the application's event, and nothing is stored.
struct RuledUploads : UploadHandler {
    RuledUploads() {
        XApp().MayUpload = [](THttpRequest&, const TUploadData& Data) { return Data.GetParam("SessionID") == "s1"; };
    }
    ~RuledUploads() override { XApp().MayUpload = nullptr; }
};

TEST_F(RuledUploads, CallersTheRuleRefusesStoreNothing) {
    bool EventCalled = false;
    // The handler refers to the local EventCalled, so it must be removed before this test returns.
    XApp().OnBeforeUploadFinalize = [&](TUploadData&, THttpResponse&, bool&) { EventCalled = true; };
    auto Before = FilesBelow(Root.Dir);
    auto Column = ColumnForm("Parts", "PHOTO", "PART_ID", "P1");
    struct {
        const char* Case;
        std::vector<TFormPart> Parts;
    } Cases[] = {
        {"no session", {{"YRQ$UPLOADCONTENT", "<svg/>", "a.svg"}}},
        {"another session", {{"SessionID", "s2", ""}, {"YRQ$UPLOADCONTENT", "<svg/>", "a.svg"}}},
        {"a column", Column},
    };
    for (const auto& c : Cases) {
        TServed r = Upload(c.Parts);
        EXPECT_EQ(r.Status, "200 OK") << c.Case;
        EXPECT_EQ(r.Body, Reply(false, "Access denied! Sign in to upload files.")) << c.Case;
        // The same refusal looks different here: the script upload answers 200 and reports through
        // its callback, while the S3 kind uses the status 403 and plain lines.
        TServed S3 = Upload(c.Parts, "cls=upls3");
        EXPECT_EQ(S3.Status, "403 Forbidden") << c.Case;
        EXPECT_EQ(S3.Body, "\r\nAccess denied! Sign in to upload files.\r\n") << c.Case;
    }
    EXPECT_FALSE(EventCalled);
    XApp().OnBeforeUploadFinalize = nullptr;
    EXPECT_TRUE(Added(Before).empty());
    EXPECT_TRUE(Connector().Statements().empty());

    EXPECT_EQ(Upload({{"SessionID", "s1", ""}, {"YRQ$UPLOADCONTENT", "kept", "a.txt"}}).Body, Reply(true, ""));
    EXPECT_EQ(Read(Uploads() / "a.txt"), "kept");
}

// The upload folder's files are read by whom the rule lets upload, asked without a form; a file
// of the root elsewhere is served as before.
TEST_F(RuledUploads, TheUploadFolderIsReadByWhomTheRuleLetsUpload) {
    fs::create_directories(Uploads());
    std::ofstream(Uploads() / "kept.txt") << "kept";
    std::ofstream(Root.Dir / "open.txt") << "open";
    bool Reading = false;
    // Replaces the fixture's rule. The test for an empty SessionID shows that for a download the
    // rule is asked with data that holds no form fields, so a rule based on such fields alone
    // would refuse these readers.
    XApp().MayUpload = [&](THttpRequest&, const TUploadData& Data) {
        return Reading && Data.GetParam("SessionID").empty();
    };
    TServed Refused = Send("GET", "cls=file", "", "", "/_OmbrelUploads/kept.txt");
    // The refusal takes the form of a file that is not there, and the body must not give away its
    // content either.
    EXPECT_EQ(Refused.Status, "404 Not Found");
    EXPECT_EQ(Refused.Body.find("kept"), std::string::npos);
    // Reading is still false at this point, so a refusal by the rule must not reach files outside
    // the upload folder.
    EXPECT_EQ(Send("GET", "cls=file", "", "", "/open.txt").Body, "open");
    Reading = true;
    TServed Allowed = Send("GET", "cls=file", "", "", "/_OmbrelUploads/kept.txt");
    EXPECT_EQ(Allowed.Status, "200 OK");
    EXPECT_EQ(Allowed.Body, "kept");
}

// The upload folder's quota counts the disk every file in it takes, in whole blocks: an upload
// that would pass it is refused with a message and written nowhere, one that fills it exactly is
// stored.
struct UploadQuota : UploadHandler {
    // The quota is two blocks of the file system that holds the root. Block keeps its default of
    // 4096 if the system does not tell the size.
    UploadQuota() {
        struct statvfs Info {};
        if (statvfs(Root.Dir.c_str(), &Info) == 0)
            Block = Info.f_frsize;
        XApp().UploadFolderQuota = 2 * Block;
    }
    ~UploadQuota() override { XApp().UploadFolderQuota = 0; }
    std::size_t Block = 4096;
};

TEST_F(UploadQuota, UploadsPastItAreRefusedWithAMessage) {
    const std::string Full = Reply(false, "The upload folder is full: the file was not stored");
    struct {
        std::string Bytes, Name, Answer;
    } Steps[] = {
        {"12345", "a.txt", Reply(true, "")},
        {std::string(Block + 1, 'x'), "b.txt", Full},
        {std::string(Block, 'c'), "c.txt", Reply(true, "")},
        {"x", "d.txt", Full},
        {std::string(3 * Block, 'x'), "e.txt", Full},
    };
    // The steps build on each other, so their order matters. a.txt takes one block for its 5
    // bytes; b.txt would need two more and is refused; c.txt fills the second block exactly, which
    // also proves that b.txt was not charged; after that even the single byte of d.txt is too
    // much.
    for (const auto& Step : Steps)
        EXPECT_EQ(Upload({{"YRQ$UPLOADCONTENT", Step.Bytes, Step.Name}}).Body, Step.Answer) << Step.Name;
    std::set<std::string> Stored;
    for (const auto& Entry : fs::directory_iterator(Uploads()))
        Stored.insert(Entry.path().filename().string());
    EXPECT_EQ(Stored, (std::set<std::string>{"a.txt", "c.txt"}));
}

struct LimitedUploads : UploadHandler {
    // Sets a limit of 400 bytes for this upload kind and moves the upload folder to a nested path
    // that the first upload has to create.
    std::string IniText() const override { return "[PostLimits]\nupl=400\n[Uploads]\nFolder=incoming/files\n"; }
};

TEST_F(LimitedUploads, ConfiguredFolderAndPostLimit) {
    EXPECT_EQ(Upload({{"YRQ$UPLOADCONTENT", "small", "a.txt"}}).Body, Reply(true, ""));
    EXPECT_EQ(Read(Root.Dir / "incoming" / "files" / "a.txt"), "small");

    auto Before = FilesBelow(Root.Dir);
    TServed Big = Upload({{"YRQ$UPLOADCONTENT", std::string(1000, 'x'), "big.txt"}});
    // The 1000 bytes of content exceed the limit on their own, whatever the form adds around them.
    // The page still learns of it through the callback, with the HTTP error as message text.
    EXPECT_EQ(Big.Body, Reply(false, "Http Error 413 - Request too large"));
    EXPECT_TRUE(Added(Before).empty());
}

// The folder resolves to the root directory itself. Such a setting is refused when a file is to be
// stored, and the caller is told only that storing failed.
struct RootAsUploadFolder : UploadHandler {
    std::string IniText() const override { return "[Uploads]\nFolder=sub/..\n"; }
};

TEST_F(RootAsUploadFolder, IsRefused) {
    auto Before = FilesBelow(Root.Dir);
    EXPECT_EQ(Upload({{"YRQ$UPLOADCONTENT", "x", "a.txt"}}).Body, Reply(false, "The file could not be stored"));
    EXPECT_TRUE(Added(Before).empty());
}

struct ProxiedUploads : UploadHandler {
    TLoopbackHttpServer Service{
        [](const TReceivedRequest&) { return TLoopbackHttpServer::Reply(200, "stored there"); }};
    // The ini text contains the address of the running service, so it can be asked for only when
    // this object is fully constructed. A call from a base class constructor would not reach this
    // override.
    std::string IniText() const override { return "[ProxyTargets]\nUploads=" + Service.Url("") + "\n"; }
};

TEST_F(ProxiedUploads, BodyIsForwardedToTheUploadOfAnAllowedService) {
    std::string Body = MultipartBody(cBoundary, {{"YRQ$UPLOADCONTENT", "x", "a.txt"}});
    TServed r =
        Send("POST", "cls=upxy&ServiceURL=127.0.0.1:" + std::to_string(Service.Port()) + "&upid=u7", Body, cFormType);
    EXPECT_EQ(r.Body, "stored there");
    auto Requests = Service.Requests();
    ASSERT_EQ(Requests.size(), 1u);
    // The proxy kind is turned into an ordinary upload for the far side: upxy becomes upl,
    // ServiceURL is dropped and upid is kept.
    EXPECT_EQ(Requests[0].Head.substr(0, Requests[0].Head.find("\r\n")), "POST /upload.html?cls=upl&upid=u7 HTTP/1.1");
    // The content type must be passed on unchanged, since the receiving side needs its boundary to
    // split the body.
    EXPECT_TRUE(Requests[0].HasHeaderLine("Content-Type: " + cFormType));
    EXPECT_EQ(Requests[0].Body, Body);

    // A service the application does not list gets nothing.
    TServed Refused = Send("POST", "cls=upxy&ServiceURL=127.0.0.1:9&cbf=$gv_.uploaded&upid=u7", Body, cFormType);
    EXPECT_NE(Refused.Body.find("$gv_.uploaded(\"u7\",false,"), std::string::npos) << Refused.Body;
    // The count is still that of the first request. The refused one is reported through the
    // callback instead, and the missing upload folder shows that neither body was stored on this
    // side.
    EXPECT_EQ(Service.Requests().size(), 1u);
    EXPECT_FALSE(fs::exists(Uploads()));
}

} // namespace
} // namespace ombrel
