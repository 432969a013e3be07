// The resource, script and file handlers, driven through the application's dispatch with a
// fake control block over an archive with resources, scripts and a language file.
#include "FakeEcb.h"
#include "ServerTestSupport.h"

#include <ombrel/server/Catalog.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/server/HostName.h>
#include <ombrel/server/ScriptCallback.h>
#include <ombrel/server/ServerCore.h>

#include "HttpDecompression.h"

#include <gtest/gtest.h>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// The marker between the As and the Bs starts at offset 4 and is 10 bytes long, the same two
// numbers as in the LocalConstsBrowser0 record. Change them together.
const std::string cScript = "AAAA/*consts*/BBBB";
const std::string cPng = std::string("\x89PNG", 4) + std::string(100, 'p');

// Each test gets a fresh root folder with an archive, loose files and a running application, and
// sends its requests through Get.
struct ResourceHandlers : ::testing::Test {
    TTestRoot Root;
    // The archive and the files must be in place before Run(), which reads the records and lists
    // the resource folder. A file written later is not served from that folder, as late.txt shows
    // below.
    void SetUp() override {
        auto Global = TTestRoot::PlugInGlobal();
        // Types are left out for jpg, woff and txt on purpose: guide.txt relies on that to be
        // announced as plain bytes.
        Global.MIMETypes = {{"text/css", "css"}, {"image/png", "png"}, {"image/gif", "gif"}};
        Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(Global));
        Root.AddRecord(cXAppGUIDName, WriteXAppGUIDRecord("G1"));
        Root.AddRecord(cJavaScriptFilesInfoName, WriteScriptFilesRecord({{{"app", false, false, "", {"appmod"}}}, {}}));
        // The long names are paired by position with the short ones: Title becomes a, Missing b
        // and Hint c. Missing has no text in the language file, so b does not appear in the script
        // that is sent.
        Root.AddRecord(
            "LocalConstsBrowser0",
            WriteLocalConstsRecord({false, true, "app.js", 4, 10, {"Title", "Missing", "Hint"}, {"a", "b", "c"}}));
        Root.Archive.Add("css\\Site.css", "css", "body{}");
        Root.Archive.Add("img\\logo.png", "png", cPng);
        Root.Archive.Add("img\\mark.jpg", "jpg", "jpeg bytes");
        Root.Archive.Add("img\\mark.gif", "gif", "gif bytes");
        // Exactly at the limit, so that this resource is the smallest one expected to go without
        // an ETag.
        Root.Archive.Add("big.bin", "bin", std::string(cETagSizeLimit, 'x'));
        Root.Archive.Add("app.js", "js", cScript);
        // The literal is split because the "a" of "app.js" is a hexadecimal digit and would
        // otherwise be read as part of the escape. The entry with this prefix is the one sent when
        // dbg=TRUE is asked for.
        Root.Archive.Add("\x02"
                         "app.js",
                         "js", "debug;");
        Root.WriteArchive();
        // One text belongs to the module appmod and the other to the script app itself, and both
        // end up in app.js. The backtick stands for a double quote, so Te`xt reaches the script as
        // "Te\"xt".
        Root.WriteFile("_OmbrelLanguages/de_app.txt", "#bcappmod.Title = \"Te`xt\"\n#bcapp.Hint = \"H\"\n");
        Root.WriteFile("_OmbrelResources/fonts/face.woff", "woff bytes");
        Root.WriteFile("docs/guide.txt", "guide");
        Root.WriteFile("docs/page.css", "p{}");
        Root.WriteFile("Ombrel.ini", "[General]\nPassword=secret\n");
        Root.WriteFile("Log/today.log", "SELECT secret");
        Root.WriteFile("_OmbrelCache/key.pem", "KEY");
        // Backup, editor and dot files. Their content is the word that the test of the file
        // handler looks for in its replies.
        for (const char* Hidden : {"Ombrel.ini.bak", "Ombrel.ini~", ".env", "docs/.secret/key.txt",
                                   "docs/page.css.orig", "docs/.page.css.swp", "docs/guide.TMP"})
            Root.WriteFile(Hidden, "secret");
        XApp().Run();
        RegisterServerCore();
    }

    // Sends one request through the application's dispatch with a control block of its own and
    // returns what was written to it. Nothing carries over between calls except the state of the
    // application.
    TServed Get(const std::string& Path, const std::string& Query, std::map<std::string, std::string> Variables = {}) {
        TFakeEcb f;
        f.Path = Path;
        f.Query = Query;
        f.Variables = std::move(Variables);
        TISAPIServerImplementation b(f.Refresh());
        XApp().ProcessHttpRequest(b);
        return {f.Status, f.Headers, f.Output};
    }
};

TEST_F(ResourceHandlers, ArchiveResourcesWithTheirETagsAndBrowserCaching) {
    TServed r = Get("/css/Site.css", "cls=res");
    EXPECT_EQ(r.Status, "200 OK");
    EXPECT_EQ(r.Body, "body{}");
    EXPECT_EQ(r.Header("Content-Type"), "text/css");
    EXPECT_EQ(r.Header("ETag"), ComputeETag("body{}"));
    EXPECT_EQ(r.Header("Cache-Control"), "private, max-age=31536000");
    // Without cls, a page-less URL naming a catalogued resource is a resource request.
    EXPECT_EQ(Get("/CSS/site.CSS", "").Body, "body{}");

    // The tag is compared as a whole and with its case. Only the exact text that the server sent
    // leads to 304, which still carries the content type but no body.
    struct {
        std::string IfNoneMatch, Status;
    } Cases[] = {{ComputeETag("body{}"), "304 Not Modified"},
                 {"\"" + ComputeETag("body{}") + "\"", "200 OK"}, // quotes are not removed
                 {LowerCase(ComputeETag("body{}")), "200 OK"},
                 {"other", "200 OK"}};
    for (const auto& c : Cases) {
        TServed m = Get("/css/Site.css", "cls=res", {{"HTTP_IF_NONE_MATCH", c.IfNoneMatch}});
        EXPECT_EQ(m.Status, c.Status) << c.IfNoneMatch;
        EXPECT_EQ(m.Header("Content-Type"), "text/css") << c.IfNoneMatch;
        EXPECT_EQ(m.Body, c.Status == "200 OK" ? "body{}" : "") << c.IfNoneMatch;
    }
}

TEST_F(ResourceHandlers, LargeResourcesImagesAndMissingOnes) {
    // The resource has no ETag, and the empty If-None-Match must not be taken as equal to that
    // missing tag: the answer stays a full 200.
    TServed Big = Get("/big.bin", "cls=res", {{"HTTP_IF_NONE_MATCH", ""}});
    EXPECT_EQ(Big.Status, "200 OK");
    EXPECT_EQ(Big.Header("ETag"), "<none>");
    EXPECT_EQ(Big.Body.size(), cETagSizeLimit);

    // Without extension the ".gif" is found before the ".jpg"; no MIME type for no extension.
    TServed Mark = Get("/img/mark", "cls=res");
    EXPECT_EQ(Mark.Body, "gif bytes");
    EXPECT_EQ(Mark.Header("Content-Type"), "<none>");

    // The client accepts compression, yet the picture goes out byte for byte as stored.
    TServed Png = Get("/img/logo.png", "cls=res", {{"HTTP_ACCEPT_ENCODING", "gzip, deflate"}});
    EXPECT_EQ(Png.Body, cPng);
    EXPECT_EQ(Png.Header("Content-Encoding"), "<none>");

    // Backslashes and parent folders in a name do not lead out of the archive and the resource
    // folder, even though Ombrel.ini exists in the root.
    for (const char* Path : {"/nothing.css", "/img/none", "/css\\..\\Ombrel.ini", "/../Ombrel.ini"})
        EXPECT_EQ(Get(Path, "cls=res").Status, "404 Not Found") << Path;
}

// Compression is switched on after start-up, directly in the catalogue. Content-Length must be the
// size of the compressed body, or the client would wait for bytes that never come. Without
// Accept-Encoding the same resource goes out plain with its full size.
TEST_F(ResourceHandlers, ArchiveBytesCompressedWholeWhenTheClientAcceptsIt) {
    Catalog().UseCompression = true;
    for (const char* Encoding : {"gzip", "deflate"}) {
        TServed Big = Get("/big.bin", "cls=res", {{"HTTP_ACCEPT_ENCODING", Encoding}});
        ASSERT_EQ(Big.Header("Content-Encoding"), Encoding);
        EXPECT_EQ(Big.Header("Content-Length"), std::to_string(Big.Body.size()));
        std::string Plain = std::string(Encoding) == "gzip" ? GZipDecompress(Big.Body) : ZDecompressHTTPReply(Big.Body);
        EXPECT_EQ(Plain, std::string(cETagSizeLimit, 'x')) << Encoding;
    }
    TServed Plain = Get("/big.bin", "cls=res");
    EXPECT_EQ(Plain.Header("Content-Length"), std::to_string(cETagSizeLimit));
    EXPECT_EQ(Plain.Body, std::string(cETagSizeLimit, 'x'));
}

TEST_F(ResourceHandlers, FilesOfTheResourceFolderOnlyWhenListed) {
    // The archive has no such entry, so the file comes from _OmbrelResources. It gets an ETag from
    // its bytes like an archive resource, and a backslash works as separator too.
    TServed Font = Get("/fonts/face.woff", "cls=res");
    EXPECT_EQ(Font.Status, "200 OK");
    EXPECT_EQ(Font.Body, "woff bytes");
    EXPECT_EQ(Font.Header("ETag"), ComputeETag("woff bytes"));
    EXPECT_EQ(Get("/fonts\\face.woff", "cls=res").Body, "woff bytes");
    // Written after start-up: not in the listing, so not served.
    Root.WriteFile("_OmbrelResources/late.txt", "late");
    for (const char* Path :
         {"/late.txt", "/../Ombrel.ini", "/..\\Ombrel.ini", "/fonts/../../Ombrel.ini", "/%2e%2e%2fOmbrel.ini"})
        EXPECT_EQ(Get(Path, "cls=res").Status, "404 Not Found") << Path;
}

TEST_F(ResourceHandlers, ScriptsWithConstantsAndStatements) {
    // The reply is put together in order: the provider line, the script up to the marker, the
    // constants in place of the marker, the rest of the script, the callback and at last an empty
    // exception statement.
    TServed s = Get("/app.js", "cls=code&lng=de&cbf=$gv_.loaded");
    EXPECT_EQ(s.Status, "200 OK");
    EXPECT_EQ(s.Body, "$gv_.currentprovider=\"\";AAAAvar a=\"Te\\\"xt\",c=\"H\";\r\nBBBB"
                      "window.setTimeout(\"$gv_.loaded\",1);\r\n$gv_.serverexception=\"\";\r\n");
    EXPECT_EQ(s.Header("Content-Type"), "application/x-javascript; charset=\"utf-8\"");
    // The tag is computed from the stored script, not from the body that was put together, so it
    // does not change with the language or the callback.
    EXPECT_EQ(s.Header("ETag"), ComputeETag(cScript));

    // No loaded language: the script as it is.
    TServed Plain = Get("/app.js", "cls=code&lng=xx");
    EXPECT_EQ(Plain.Body, "$gv_.currentprovider=\"\";" + cScript + "$gv_.serverexception=\"\";\r\n");
    // A callback that is no function of the client framework is refused with an answer that runs nothing.
    for (const char* Callback :
         {"x%22%2C1)%3Balert(1)%3B%2F%2F", "eval", "setTimeout", "location.assign", "app.loaded"}) {
        // The first callback decodes to x",1);alert(1);// and would close the string in the
        // setTimeout statement. The others are well-formed names, but even app.loaded is refused,
        // while $gv_.loaded is accepted above.
        TServed Refused = Get("/app.js", std::string("cls=code&lng=de&cbf=") + Callback);
        EXPECT_EQ(Refused.Status.substr(0, 4), "400 ") << Callback;
        EXPECT_EQ(Refused.Body, cUnknownCallback) << Callback;
        EXPECT_EQ(Refused.Header("Content-Type"), "text/plain") << Callback;
    }

    // For cls=xcode the provider is the host of the request without its port; for cls=code it
    // stays empty. The 37 characters are 21 up to the equals sign, 12 for the quoted host, the
    // semicolon and the first three As.
    TServed Ext = Get("/app.js", "cls=xcode", {{"HTTP_HOST", "parts.test:8080"}});
    EXPECT_EQ(Ext.Body.substr(0, 37), "$gv_.currentprovider=\"parts.test\";AAA");

    EXPECT_EQ(Get("/app.js", "cls=code&dbg=TRUE").Body,
              "$gv_.currentprovider=\"\";debug;$gv_.serverexception=\"\";\r\n");
    EXPECT_EQ(Get("/app.js", "cls=code", {{"HTTP_IF_NONE_MATCH", ComputeETag(cScript)}}).Status, "304 Not Modified");
}

// The failure is reported inside a script with status 200, so that the browser runs the statement
// and the page learns of it. The callback is still called, but a refused one replaces the whole
// answer, as with bad().
TEST_F(ResourceHandlers, AMissingScriptAnswersWithTheExceptionStatement) {
    TServed s = Get("/nope.js", "cls=code&cbf=$gv_.failed");
    EXPECT_EQ(s.Status, "200 OK");
    EXPECT_EQ(s.Body, "$gv_.serverexception=\"Resource File 'nope.js' does not exist!\";"
                      "window.setTimeout(\"$gv_.failed\",1);");
    EXPECT_EQ(Get("/nope.js", "cls=code").Body, "$gv_.serverexception=\"Resource File 'nope.js' does not exist!\";");
    EXPECT_EQ(Get("/nope.js", "cls=code&cbf=bad()").Body, cUnknownCallback);
    EXPECT_EQ(s.Header("Content-Type"), "application/x-javascript; charset=\"utf-8\"");

    // A name that would close the string or the page stays inside one script string.
    TServed Hostile = Get("/x\\</script><script>alert(1)</script>.js", "cls=code");
    EXPECT_EQ(Hostile.Body,
              "$gv_.serverexception=\"Resource File 'x\\\\\\u003C/script\\u003E\\u003Cscript\\u003Ealert(1)"
              "\\u003C/script\\u003E.js' does not exist!\";");
    EXPECT_EQ(Hostile.Header("Content-Type"), "application/x-javascript; charset=\"utf-8\"");
}

TEST_F(ResourceHandlers, FilesBelowTheRootAndNothingElse) {
    TServed Guide = Get("/docs/guide.txt", "cls=file");
    EXPECT_EQ(Guide.Status, "200 OK");
    EXPECT_EQ(Guide.Body, "guide");
    // An unknown type is announced as bytes, and no reply is sniffed into another type.
    EXPECT_EQ(Guide.Header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(Guide.Header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(Guide.Header("Content-Disposition"), "<none>");
    EXPECT_EQ(Get("/docs\\page.css", "cls=file").Header("Content-Type"), "text/css");
    // The list mixes files that are missing, files of the application itself, paths that leave the
    // root, folders, and backup or hidden names in either case. They get the same 404, so the
    // reply does not tell an existing file from a missing one.
    for (const char* Path :
         {"/docs/none.txt", "/Ombrel.ini", "/Ombrel.Ypk", "/Log/today.log", "/_OmbrelCache/key.pem", "/../etc/passwd",
          "/..\\..\\etc\\passwd", "//etc/passwd", "/docs/../../etc/passwd", "/docs", "/", "/Ombrel.ini.bak",
          "/Ombrel.ini~", "/.env", "/docs/.secret/key.txt", "/docs/page.css.orig", "/docs/.page.css.swp",
          "/docs/guide.TMP", "/docs/./.secret/../.secret/key.txt"}) {
        TServed r = Get(Path, "cls=file");
        EXPECT_EQ(r.Status, "404 Not Found") << Path;
        // Some of the paths contain this word themselves, so the check also fails if the reply
        // repeats the path.
        EXPECT_EQ(r.Body.find("secret"), std::string::npos) << Path;
    }
}

// A kept failure would hide a resource that is added later. The script that is found may be kept
// for 31536000 seconds, which is 365 days.
TEST_F(ResourceHandlers, FailuresAreNeverKeptByTheClient) {
    EXPECT_EQ(Get("/nope.js", "cls=code").Header("Cache-Control"), "no-store");
    EXPECT_EQ(Get("/img/none.png", "cls=res").Header("Cache-Control"), "no-store");
    EXPECT_EQ(Get("/docs/none.txt", "cls=file").Header("Cache-Control"), "no-store");
    EXPECT_EQ(Get("/app.js", "cls=code").Header("Cache-Control"), "private, max-age=31536000");
}

// The host is written into a script string, so one that is not well formed is replaced as a whole
// by "/" rather than escaped. An empty host is treated the same way. A good one loses its port and
// keeps its brackets.
TEST_F(ResourceHandlers, ProviderLineTakesTheHostOnlyWhenWellFormed) {
    struct TCase {
        const char* Host;
        const char* Provider;
    } Cases[] = {
        {"parts.test:8080", "\"parts.test\""},
        {"[::1]:8080", "\"[::1]\""},
        {"evil\";alert(1);//", "\"/\""},
        {"a</script><script>alert(1)</script>", "\"/\""},
        {"x\\\"", "\"/\""},
        {"", "\"/\""},
    };
    for (const auto& c : Cases) {
        TServed Ext = Get("/app.js", "cls=xcode", {{"HTTP_HOST", c.Host}});
        std::string Expected = std::string("$gv_.currentprovider=") + c.Provider + ";AAA";
        EXPECT_EQ(Ext.Body.substr(0, Expected.size()), Expected) << c.Host;
        EXPECT_EQ(Ext.Body.find("alert"), std::string::npos) << c.Host;
    }
}

// The cases sit on both sides of each rule: port 65535 passes and 65536 does not, a colon needs
// digits after it, and brackets must be closed and hold an address.
TEST(HostName, OnlyNamesAddressesAndPorts) {
    struct TCase {
        const char* Host;
        bool WellFormed;
    } Cases[] = {
        {"parts.test", true},
        {"parts.test:8080", true},
        {"127.0.0.1:65535", true},
        {"[::1]", true},
        {"[fe80::1]:443", true},
        {"LOCALHOST", true},
        {"", false},
        {"parts.test:", false},
        {"parts.test:65536", false},
        {"parts.test:8a", false},
        {":80", false},
        {".parts", false},
        {"-parts", false},
        {"user@parts.test", false},
        {"parts test", false},
        {"parts\"", false},
        {"parts/x", false},
        {"parts\\x", false},
        {"[::1", false},
        {"[zz::1]", false},
        {"[::1]x", false},
        {"[]", false},
        {"a\r\nb", false},
        {"parts:80:80", false},
    };
    for (const auto& c : Cases)
        EXPECT_EQ(IsWellFormedHost(c.Host), c.WellFormed) << c.Host;
    // The letters are all allowed, so it is the length alone that makes this name fail.
    EXPECT_FALSE(IsWellFormedHost(std::string(300, 'a')));
}

} // namespace
} // namespace ombrel
