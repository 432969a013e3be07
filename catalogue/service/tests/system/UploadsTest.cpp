// Uploads to the catalogue served by ombrel-host on embedded Firebird, with an upload quota of
// 1 MB: a session (the sign-in cookie or the form's field) lets a file in, a caller without one,
// a sign-in cookie sent from a page of another site and an upload past the quota are told why
// and store nothing, a form without its file fails; the uploaded files are read with a session
// only; the quota counts the disk blocks each file takes, and the number of files is limited;
// and a body declared longer than its kind's limit is refused before any of it is sent. The
// documents sample packed as a stand-alone application under ombrel-xapp (serve-standalone)
// stores what its file choosers send in a real browser, for a signed-in user only.
#include "Browser.h"
#include "CatalogueRoad.h"
#include "DemoSession.h"
#include "FileChoosers.h"

#include <HostProcess.h>
#include <TestPorts.h>

#include <signal.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace ombrel::system::testing {
namespace {

namespace fs = std::filesystem;
using host::testing::HttpRequest;
using host::testing::TClientConnection;
using host::testing::THttpReply;

// An upload with Cookie (may be empty), the form field SessionID when FormSession is not empty,
// and the file part unless FileName is empty; Headers are further header lines.
THttpReply Upload(int Port, const std::string& Cookie, const std::string& FormSession, const std::string& FileName,
                  std::size_t Bytes, const std::string& Headers = "") {
    std::string Body;
    if (!FormSession.empty())
        Body += "--XB\r\nContent-Disposition: form-data; name=\"SessionID\"\r\n\r\n" + FormSession + "\r\n";
    if (!FileName.empty())
        Body += "--XB\r\nContent-Disposition: form-data; name=\"YRQ$UPLOADCONTENT\"; filename=\"" + FileName +
                "\"\r\n\r\n" + std::string(Bytes, 'u') + "\r\n";
    Body += "--XB--\r\n";
    return HttpRequest(Port, "POST /?cls=upl&cbf=$gv_.cb&upid=u HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                                 (Cookie.empty() ? std::string() : "Cookie: " + Cookie + "\r\n") + Headers +
                                 "Content-Type: multipart/form-data; boundary=XB\r\nContent-Length: " +
                                 std::to_string(Body.size()) + "\r\n\r\n" + Body);
}

// A read of Target with Headers.
THttpReply Read(int Port, const std::string& Target, const std::string& Headers) {
    return HttpRequest(Port,
                       "GET " + Target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + Headers + "\r\n");
}

// Adds Lines to the section [Security] of the stopped road's LocalOrrin.ini.
void AddSecuritySettings(const TCatalogueRoad& Road, const std::string& Lines) {
    const fs::path Ini = Road.State() / "LocalOrrin.ini";
    std::stringstream Text;
    Text << std::ifstream(Ini).rdbuf();
    std::string Settings = Text.str();
    const auto Section = Settings.find("[Security]\n");
    ASSERT_NE(Section, std::string::npos) << Settings;
    Settings.insert(Section + 11, Lines);
    std::ofstream(Ini) << Settings;
}

TEST(Uploads, NeedASessionStayWithinTheQuotaAndCarryAFile) {
    TCatalogueRoad Road("host-firebird", FreshStateFolder("uploads"));
    ASSERT_TRUE(Road.Start());
    ASSERT_EQ(Road.Stop(), 0);
    AddSecuritySettings(Road, "UploadQuotaMB=1\n");
    ASSERT_TRUE(Road.Start());
    const std::string Session = Road.SignIn();
    ASSERT_FALSE(Session.empty());

    const std::string Refused = "$gv_.cb(\"u\",false,\"Access denied! Sign in to upload files.\")";
    const std::string Stored = "$gv_.cb(\"u\",true,\"\")";
    struct {
        const char* Case;
        std::string Cookie, FormSession, FileName;
        std::size_t Bytes;
        std::string Answer;
        std::string Headers = "";
    } Steps[] = {
        {"no session", "", "", "none.html", 10, Refused},
        {"an unknown session", "JRV_SID_2=" + std::string(Session.size(), '0'), "", "unknown.svg", 10, Refused},
        // A page of another site posting the form: the browser sends the cookie along.
        {"the sign-in cookie from another site's page", "JRV_SID_2=" + Session, "", "crossed.bin", 10, Refused,
         "Origin: http://attacker.example\r\n"},
        {"the sign-in cookie from another site's page without an origin", "JRV_SID_2=" + Session, "", "crossed.bin", 10,
         Refused, "Referer: http://attacker.example/form.html\r\n"},
        {"the sign-in cookie from the null origin", "JRV_SID_2=" + Session, "", "crossed.bin", 10, Refused,
         "Origin: null\r\n"},
        {"the sign-in cookie from the catalogue's own page", "JRV_SID_2=" + Session, "", "a.bin", 600000, Stored,
         "Origin: http://127.0.0.1:" + std::to_string(Road.Port()) + "\r\nReferer: http://attacker.example/\r\n"},
        // A form's session is no cookie: no page of another site knows it.
        {"the form's session from another site's page", "", Session, "b.bin", 400000, Stored,
         "Origin: http://attacker.example\r\n"},
        {"past the quota", "", Session, "c.bin", 100000,
         "$gv_.cb(\"u\",false,\"The upload folder is full: the file was not stored\")"},
        {"no file part", "", Session, "", 0, "$gv_.cb(\"u\",false,\"No file was uploaded\")"},
    };
    for (const auto& Step : Steps) {
        const THttpReply Reply =
            Upload(Road.Port(), Step.Cookie, Step.FormSession, Step.FileName, Step.Bytes, Step.Headers);
        EXPECT_EQ(Reply.Status, 200) << Step.Case;
        EXPECT_NE(Reply.Body.find(Step.Answer), std::string::npos) << Step.Case << ": " << Reply.Body;
    }
    const fs::path Folder = Road.State() / "root" / "_OmbrelUploads";
    std::map<std::string, std::uintmax_t> Files;
    for (const auto& Entry : fs::directory_iterator(Folder))
        Files[Entry.path().filename().string()] = Entry.file_size();
    EXPECT_EQ(Files, (std::map<std::string, std::uintmax_t>{{"a.bin", 600000}, {"b.bin", 400000}}));

    // The files are read with a session (the sign-in cookie, not from another site's page) only.
    const std::string Cookie = "Cookie: JRV_SID_2=" + Session + "\r\n";
    const std::string Own = "Referer: http://127.0.0.1:" + std::to_string(Road.Port()) + "/\r\n";
    struct {
        const char* Case;
        std::string Headers;
        int Status;
    } Reads[] = {
        {"no session", "", 404},
        {"an unknown session", "Cookie: JRV_SID_2=" + std::string(Session.size(), '0') + "\r\n", 404},
        {"the sign-in cookie", Cookie, 200},
        {"the sign-in cookie from the catalogue's page", Cookie + Own, 200},
        {"the sign-in cookie from another site's page", Cookie + "Referer: http://attacker.example/\r\n", 404},
    };
    for (const auto& r : Reads) {
        const THttpReply Reply = Read(Road.Port(), "/_OmbrelUploads/b.bin?cls=file", r.Headers);
        EXPECT_EQ(Reply.Status, r.Status) << r.Case;
        EXPECT_EQ(Reply.Body == std::string(400000, 'u'), r.Status == 200) << r.Case;
    }

    // Declared over the kind's limit (upl 5 MB, soap and json 1 MB), with only a few bytes sent:
    // refused at once, in each kind's own form of an error, and the connection ends.
    const std::string TooLarge = "Http Error 413 - Request too large";
    struct {
        std::string Target;
        int Length, Status;
        std::string Answer;
    } Declared[] = {
        {"/?cls=upl&cbf=$gv_.cb&upid=big", 6000000, 200, "$gv_.cb(\"big\",false,\"" + TooLarge + "\")"},
        {"/?cls=soap", 2000000, 200, "<SOAP-ENV:FaultString>" + TooLarge},
        {"/?cls=json&jsonmethod=GetCAT_Suppliers", 2000000, 200, "{\"__jsonerror__\":\"" + TooLarge},
    };
    for (const auto& c : Declared) {
        TClientConnection Connection(Road.Port());
        ASSERT_TRUE(Connection.Send("POST " + c.Target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                    std::to_string(c.Length) + "\r\nContent-Type: text/xml\r\n\r\n<a"))
            << c.Target;
        THttpReply Reply;
        ASSERT_NO_THROW(Reply = Connection.Read(false, 60000)) << c.Target;
        EXPECT_EQ(Reply.Status, c.Status) << c.Target << ": " << Reply.Body;
        EXPECT_NE(Reply.Body.find(c.Answer), std::string::npos) << c.Target << ": " << Reply.Body;
        EXPECT_TRUE(Connection.EndsWithin(30000)) << c.Target;
    }
    EXPECT_EQ(Road.Stop(), 0);
}

// A page of another site posting upload forms in a real browser: a callback that is no function
// of the catalogue's client script runs nothing in the catalogue's document, whatever the
// upload identifier holds; and the browser's sign-in cookie stores nothing for that page.
TEST(Uploads, APageOfAnotherSiteRunsNothingInTheCataloguesDocument) {
    const documents::testing::TBrowser Browser;
    if (const std::string Why = Browser.Missing(); !Why.empty())
        GTEST_SKIP() << Why;
    TCatalogueRoad Road("host-firebird", FreshStateFolder("uploads-browser"));
    ASSERT_TRUE(Road.Start());
    const std::string Session = Road.SignIn();
    ASSERT_FALSE(Session.empty());
    const std::string Catalogue =
        "http://" + std::string(documents::testing::TBrowser::HostName) + ":" + std::to_string(Road.Port());
    // The catalogue's answer, read once the form has taken the browser there: its address, its
    // title, its scripts and its text, after what a script of it may have set off.
    const std::string Answer = "new Promise((r) => setTimeout(() => r([location.host, document.title, "
                               "document.scripts.length, document.body ? document.body.innerText.trim() : '', "
                               "Array.from(document.scripts).map((s) => s.text).join('')]), 300))";
    struct {
        const char* Callback;
        const char* UploadID;
        bool SignedIn;
        int Scripts;
        const char* Text;
    } Cases[] = {
        {"eval", "document.title='ombrel-ran'", false, 0, "Unknown callback function."},
        {"setTimeout", "document.title='ombrel-ran'", false, 0, "Unknown callback function."},
        {"location.assign", "javascript:document.title='ombrel-ran'", false, 0, "Unknown callback function."},
        {"document.write", "<title>ombrel-ran</title>", false, 0, "Unknown callback function."},
        {"window.eval", "document.title='ombrel-ran'", true, 0, "Unknown callback function."},
        // The client script's own callback is written, with the values as strings.
        {"$gv_.uploaded", "document.title='ombrel-ran'", false, 1, ""},
        {"$gv_.uploaded", "signed-in", true, 1, ""},
    };
    const fs::path Root = Road.State() / "root";
    int Number = 0;
    for (const auto& c : Cases) {
        const std::string Page = "attack-" + std::to_string(++Number) + ".html";
        std::ofstream(Root / Page) << "<!DOCTYPE html><html><head><title>another site</title></head><body>"
                                      "<form id=\"f\" method=\"POST\" enctype=\"multipart/form-data\">"
                                      "<input type=\"file\" id=\"file\" name=\"YRQ$UPLOADCONTENT\"></form><script>"
                                      "const form = document.getElementById('f');"
                                      "form.action = '" +
                                          Catalogue + "/?cls=upl&cbf=' + encodeURIComponent(\"" + c.Callback +
                                          "\") + '&upid=' + encodeURIComponent(\"" + c.UploadID +
                                          "\");"
                                          "const files = new DataTransfer();"
                                          "files.items.add(new File(['from another site'], 'crossed-" +
                                          std::to_string(Number) +
                                          ".txt'));"
                                          "document.getElementById('file').files = files.files;"
                                          "window.addEventListener('load', () => setTimeout(() => form.submit(), 50));"
                                          "</script></body></html>";
        std::vector<documents::testing::TBrowserCookie> Cookies;
        if (c.SignedIn)
            Cookies = {{"JRV_SID_2", Session, Catalogue + "/"}, {"JRV_LLR_2", "true", Catalogue + "/"}};
        boost::json::array Values;
        ASSERT_TRUE(
            Browser.EvaluateWhereItLeads("http://127.0.0.1:" + std::to_string(Road.Port()) + "/" + Page + "?cls=file",
                                         documents::testing::TBrowser::HostName, {Answer}, Values, Cookies))
            << c.Callback;
        ASSERT_EQ(Values.size(), 1u);
        const auto& Seen = Values[0].as_array();
        ASSERT_EQ(Seen.size(), 5u) << c.Callback;
        EXPECT_EQ(std::string(Seen[0].as_string()), Catalogue.substr(7)) << c.Callback;
        EXPECT_NE(Seen[1], "ombrel-ran") << c.Callback;
        EXPECT_EQ(Seen[2].to_number<int>(), c.Scripts) << c.Callback;
        EXPECT_EQ(Seen[3], c.Text) << c.Callback;
        const std::string Script(Seen[4].as_string());
        if (c.Scripts > 0) {
            EXPECT_NE(Script.find("window.top.window.$gv_.uploaded("), std::string::npos) << Script;
            // Anonymous or from another site's page, the upload is refused.
            EXPECT_NE(Script.find("Access denied! Sign in to upload files."), std::string::npos) << Script;
        }
    }
    // Nothing any of these pages posted was stored.
    const fs::path Folder = Root / "_OmbrelUploads";
    EXPECT_TRUE(!fs::exists(Folder) || fs::is_empty(Folder));
    EXPECT_EQ(Road.Stop(), 0);
}

// The sample's file choosers served by ombrel-xapp and Apache, as serve-standalone starts it, with
// an identity stand-in named in the LocalOrrin.ini beside the root.
TEST(Uploads, TheStandAloneDocumentsSampleStoresWhatItsFileChoosersSend) {
    const documents::testing::TBrowser Browser;
    if (const std::string Why = Browser.Missing(); !Why.empty())
        GTEST_SKIP() << Why;
    const fs::path Folder = FreshStateFolder("uploads-standalone");
    TIdentityStandIn StandIn(Folder / "identity");
    ASSERT_TRUE(StandIn.Start());
    const TServedFolder State(Folder / "state");
    std::ofstream(State.Path() / "LocalOrrin.ini") << "[Services]\nIdentityServiceURL=" << StandIn.Url() << "\n";
    const int Port = host::testing::FreePort();
    TScriptProcess Served(
        SourceDir() / "framework/documents/sample-root/serve-standalone",
        {"--build", BuildDir().string(), "--state", State.Path().string(), "--port", std::to_string(Port)});
    ASSERT_TRUE(Served.WaitFor("serve-standalone: the sample root", 60)) << Served.Output();
    const auto Get = [&](const std::string& Target) {
        try {
            return Read(Port, Target, "");
        } catch (const std::exception&) {
            return THttpReply{};
        }
    };
    const auto Until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (Get("/").Status != 200 && std::chrono::steady_clock::now() < Until)
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(Get("/").Status, 200) << Served.Output();

    const std::string Session = documents::testing::DemoSession(Port);
    ASSERT_FALSE(Session.empty());
    documents::testing::CheckTheFileChoosers(
        Browser, "http://" + std::string(documents::testing::TBrowser::HostName) + ":" + std::to_string(Port), Session,
        [&](int Supplier) {
            const THttpReply Reply =
                Get("/drawing?cls=blob&DS=SUPPLIERS&CN=DRAWING&KN=SUPPLIER_ID&KV=" + std::to_string(Supplier));
            return Reply.Status == 200 ? Reply.Body : std::string();
        });
    Served.Signal(SIGINT);
    EXPECT_EQ(Served.Wait(60), 0) << Served.Output();
}

// The disk the files of Folder take and their number.
std::pair<std::uintmax_t, std::size_t> FolderUse(const fs::path& Folder) {
    std::uintmax_t Bytes = 0;
    std::size_t Files = 0;
    for (const auto& Entry : fs::directory_iterator(Folder)) {
        struct stat Info {};
        if (stat(Entry.path().c_str(), &Info) == 0) {
            Bytes += static_cast<std::uintmax_t>(Info.st_blocks) * 512;
            ++Files;
        }
    }
    return {Bytes, Files};
}

// Many one-byte files: the quota counts the block each takes, so they stop when the blocks reach
// it, not the bytes; and the number of files stops them at UploadMaxFiles. Files cleared from
// the folder while the host runs are no longer counted.
TEST(Uploads, TheQuotaCountsDiskBlocksAndTheFilesAreLimited) {
    TCatalogueRoad Road("host-firebird", FreshStateFolder("uploads-blocks"));
    ASSERT_TRUE(Road.Start());
    ASSERT_EQ(Road.Stop(), 0);
    AddSecuritySettings(Road, "UploadQuotaMB=1\n");
    ASSERT_TRUE(Road.Start());
    std::string Session = Road.SignIn();
    ASSERT_FALSE(Session.empty());
    const fs::path Folder = Road.State() / "root" / "_OmbrelUploads";
    fs::create_directories(Folder);
    struct statvfs Disk {};
    ASSERT_EQ(statvfs(Folder.c_str(), &Disk), 0);
    const std::size_t Fit = (1u << 20) / Disk.f_frsize;

    const std::string Full = "$gv_.cb(\"u\",false,\"The upload folder is full: the file was not stored\")";
    auto UploadMany = [&](std::size_t Count) {
        std::size_t Stored = 0, Refused = 0;
        for (std::size_t i = 0; i < Count; ++i) {
            const THttpReply Reply = Upload(Road.Port(), "", Session, "one-" + std::to_string(i) + ".txt", 1);
            if (Reply.Body.find("$gv_.cb(\"u\",true,\"\")") != std::string::npos)
                ++Stored;
            else if (Reply.Body.find(Full) != std::string::npos)
                ++Refused;
        }
        return std::pair{Stored, Refused};
    };
    EXPECT_EQ(UploadMany(Fit + 40), (std::pair{Fit, std::size_t{40}}));
    const auto [Bytes, Files] = FolderUse(Folder);
    EXPECT_EQ(Files, Fit);
    EXPECT_LE(Bytes, std::uintmax_t{1} << 20);

    // Cleared by an administrator while the host runs: the folder takes files again.
    for (const auto& Entry : fs::directory_iterator(Folder))
        fs::remove(Entry.path());
    EXPECT_EQ(UploadMany(10), (std::pair{std::size_t{10}, std::size_t{0}}));

    ASSERT_EQ(Road.Stop(), 0);
    AddSecuritySettings(Road, "UploadMaxFiles=25\n");
    ASSERT_TRUE(Road.Start());
    Session = Road.SignIn();
    EXPECT_EQ(UploadMany(20), (std::pair{std::size_t{15}, std::size_t{5}}));
    EXPECT_EQ(FolderUse(Folder).second, 25u);
    EXPECT_EQ(Road.Stop(), 0);
}

} // namespace
} // namespace ombrel::system::testing
