// Resources, scripts and files end to end through ombrel-host, over an archive made by ypkpack.
#include "HostedSuite.h"
#include "PackedRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace ombrel {
namespace {

using namespace ombrel::host::testing;
using namespace ombrel::testing;
namespace fs = std::filesystem;

// Parent folders come first because ofstream does not create them. The temporary stream closes at
// the end of its statement, so the file is complete before the next call; a failed write is not
// reported.
void Write(const fs::path& Path, const std::string& Text) {
    fs::create_directories(Path.parent_path());
    std::ofstream(Path, std::ios::binary) << Text;
}

// One server is shared by the whole suite through the static members, so a test that changed the
// root would affect the tests after it.
struct HostedContent : ::testing::Test {
    static inline std::unique_ptr<THostedSuite> Suite;
    static inline int Port = 0;

    static void SetUpTestSuite() {
        Suite = std::make_unique<THostedSuite>("content");
        Port = Suite->Port;
        const fs::path& Root = Suite->Dir;
        Write(Root / "packed" / "css" / "site.css", "body{}");
        Write(Root / "packed" / "app.js", "AAAA/*consts*/BBBB");
        ASSERT_TRUE(PackRoot(Root,
                             "[GlobalCatalog]\nTitle=Ombrel\nAppType=1\nRequiresDatabase=false\n"
                             "MIME=text/css|css\nMIME=text/plain|txt\n"
                             "[Script]\nGroup=1\nName=app\nModule=appmod\n"
                             "[LocalConstsBrowser]\nRelease=true\nScriptName=app.js\nStart=4\nLength=10\n"
                             "OriginalName=Title\nUsedName=a\n",
                             Root / "packed"));
        // With the sources gone, the style sheet and the script can come from the archive alone.
        fs::remove_all(Root / "packed");
        Write(Root / "_OmbrelLanguages" / "de_app.txt", "#bcappmod.Title = \"Titel\"\n");
        Write(Root / "docs" / "guide.txt", "guide");
        // The word "secret" is a marker: the refusal tests search reply bodies for it, so it has
        // to be in the files that must not be sent.
        Write(Root / "Ombrel.ini", "[General]\n; secret\n");
        for (const char* Hidden : {"Ombrel.ini.bak", "Ombrel.ini~", ".env", "docs/.git/config", "docs/guide.txt.orig",
                                   "docs/.guide.txt.swp", "docs/guide.tmp"})
            Write(Root / Hidden, "secret");
        ASSERT_TRUE(Suite->Start(Root, OMBREL_LIBRARY));
    }
    static void TearDownTestSuite() { Suite.reset(); }
    // Headers must hold complete lines ending in CRLF, since the blank line that ends the request
    // is appended straight after them. Target is sent as written, so tests do their own
    // percent-encoding.
    static THttpReply Get(const std::string& Target, const std::string& Headers = "") {
        return HttpRequest(Port, "GET " + Target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + Headers +
                                     "\r\n");
    }
};

TEST_F(HostedContent, ResourcesWithETagsAnd304) {
    auto First = Get("/css/site.css?cls=res");
    EXPECT_EQ(First.Status, 200);
    EXPECT_EQ(First.Body, "body{}");
    EXPECT_EQ(First.Header("Content-Type"), "text/css");
    std::string ETag = First.Header("ETag");
    ASSERT_FALSE(ETag.empty());
    auto Again = Get("/css/site.css?cls=res", "If-None-Match: " + ETag + "\r\n");
    EXPECT_EQ(Again.Status, 304);
    EXPECT_EQ(Again.Body, "");
    // The tag has to come back exactly as it was sent; with one more pair of quotes around it, it
    // no longer matches and the full answer is sent.
    EXPECT_EQ(Get("/css/site.css?cls=res", "If-None-Match: \"" + ETag + "\"\r\n").Status, 200);
    EXPECT_EQ(Get("/css/none.css?cls=res").Status, 404);
}

TEST_F(HostedContent, ScriptsWithTheirStatements) {
    auto Script = Get("/app.js?cls=code&lng=de&cbf=$gv_.loaded");
    EXPECT_EQ(Script.Status, 200);
    // The ten marker characters between AAAA and BBBB give way to the constant: Title of appmod is
    // "Titel" in de_app.txt, and UsedName=a makes it var a.
    EXPECT_EQ(Script.Body, "$gv_.currentprovider=\"\";AAAAvar a=\"Titel\";\r\nBBBB"
                           "window.setTimeout(\"$gv_.loaded\",1);\r\n$gv_.serverexception=\"\";\r\n");
    // Decoded, cbf is a");alert(1)//, which would close the string inside the setTimeout line, so
    // the request has to fail before that line is written.
    auto Bad = Get("/app.js?cls=code&cbf=a%22)%3Balert(1)%2F%2F");
    EXPECT_EQ(Bad.Status, 400);
    EXPECT_EQ(Bad.Body.find("setTimeout"), std::string::npos) << Bad.Body;
}

TEST_F(HostedContent, FilesBelowTheRootAndNothingElse) {
    auto Guide = Get("/docs/guide.txt?cls=file");
    EXPECT_EQ(Guide.Status, 200);
    EXPECT_EQ(Guide.Body, "guide");
    EXPECT_EQ(Guide.Header("Content-Type"), "text/plain");
    // Plain, percent-encoded and backslash forms of "..", absolute paths and an embedded NUL. The
    // exact status is left open; what counts is that neither "secret" nor the "root:" of a passwd
    // file appears in the body.
    for (const char* Target :
         {"/Ombrel.ini?cls=file", "/Ombrel.Ypk?cls=file", "/docs/../Ombrel.ini?cls=file",
          "/docs/%2e%2e%2fOmbrel.ini?cls=file", "/docs%5C..%5COmbrel.ini?cls=file", "/..%2f..%2fetc%2fpasswd?cls=file",
          "/%2fetc%2fpasswd?cls=file", "/Ombrel.ini%00.txt?cls=file", "/docs/none.txt?cls=file"}) {
        auto Reply = Get(Target);
        EXPECT_NE(Reply.Status, 200) << Target;
        EXPECT_EQ(Reply.Body.find("secret"), std::string::npos) << Target;
        EXPECT_EQ(Reply.Body.find("root:"), std::string::npos) << Target;
    }
}

TEST_F(HostedContent, HiddenAndBackupFilesAreNeverSent) {
    for (const char* Target :
         {"/Ombrel.ini.bak?cls=file", "/Ombrel.ini~?cls=file", "/.env?cls=file", "/docs/.git/config?cls=file",
          "/docs/guide.txt.orig?cls=file", "/docs/.guide.txt.swp?cls=file", "/docs/guide.tmp?cls=file",
          "/docs/%2egit/config?cls=file"}) {
        // These files exist on disk, so the 404 is a refusal that looks like a missing file.
        // "%2egit" decodes to ".git" and must be treated alike.
        auto Reply = Get(Target);
        EXPECT_EQ(Reply.Status, 404) << Target;
        EXPECT_EQ(Reply.Body.find("secret"), std::string::npos) << Target;
        EXPECT_EQ(Reply.Header("Cache-Control"), "no-store") << Target;
    }
    auto Guide = Get("/docs/guide.txt?cls=file");
    EXPECT_EQ(Guide.Header("X-Content-Type-Options"), "nosniff");
}

TEST_F(HostedContent, TheArchivesDescriptionStaysOutsideTheServedRoot) {
    for (auto& Entry : fs::recursive_directory_iterator(Suite->Dir))
        EXPECT_EQ(Entry.path().filename().string().find("description"), std::string::npos) << Entry.path();
}

TEST_F(HostedContent, AMissingScriptIsNeverKeptByTheClient) {
    auto Missing = Get("/none.js?cls=code");
    EXPECT_EQ(Missing.Header("Cache-Control"), "no-store");
    // 31536000 seconds are 365 days. Had the 404 above carried the same header, a client could go
    // on missing a script added later.
    EXPECT_EQ(Get("/app.js?cls=code").Header("Cache-Control"), "private, max-age=31536000");
}

TEST_F(HostedContent, ProviderLineTakesOnlyAWellFormedHost) {
    auto ScriptFor = [](const std::string& Host) {
        return HttpRequest(Port, "GET /app.js?cls=xcode HTTP/1.1\r\nHost: " + Host + "\r\nConnection: close\r\n\r\n");
    };
    // The port is dropped from the name, and rfind with position 0 tests for a prefix.
    EXPECT_EQ(ScriptFor("parts.test:8080").Body.rfind("$gv_.currentprovider=\"parts.test\";AAAA", 0), 0u);
    // A quote, a closing script tag and a trailing backslash would each break out of the quoted
    // provider string. The status is not checked, only that no part of the value is echoed.
    for (const char* Hostile : {"a\";alert(1);//", "x</script><script>alert(1)</script>", "evil.test\\"}) {
        auto Reply = ScriptFor(Hostile);
        EXPECT_EQ(Reply.Body.find("alert"), std::string::npos) << Hostile << ": " << Reply.Body;
        EXPECT_EQ(Reply.Body.find("evil"), std::string::npos) << Hostile << ": " << Reply.Body;
    }
}

} // namespace
} // namespace ombrel
