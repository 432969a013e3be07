// Uploads to the catalogue served by ombrel-host on embedded Firebird, with an upload quota of
// 1 MB: a session (the sign-in cookie or the form's field) lets a file in, a caller without one
// and an upload past the quota are told why and store nothing, a form without its file fails; and
// a body declared longer than its kind's limit is refused before any of it is sent.
#include "CatalogueRoad.h"

#include <HostProcess.h>

#include <fstream>
#include <sstream>
#include <string>

namespace ombrel::system::testing {
namespace {

namespace fs = std::filesystem;
using host::testing::HttpRequest;
using host::testing::TClientConnection;
using host::testing::THttpReply;

// An upload with Cookie (may be empty), the form field SessionID when FormSession is not empty,
// and the file part unless FileName is empty.
THttpReply Upload(int Port, const std::string& Cookie, const std::string& FormSession, const std::string& FileName,
                  std::size_t Bytes) {
    std::string Body;
    if (!FormSession.empty())
        Body += "--XB\r\nContent-Disposition: form-data; name=\"SessionID\"\r\n\r\n" + FormSession + "\r\n";
    if (!FileName.empty())
        Body += "--XB\r\nContent-Disposition: form-data; name=\"YRQ$UPLOADCONTENT\"; filename=\"" + FileName +
                "\"\r\n\r\n" + std::string(Bytes, 'u') + "\r\n";
    Body += "--XB--\r\n";
    return HttpRequest(Port, "POST /?cls=upl&cbf=$gv_.cb&upid=u HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                                 (Cookie.empty() ? std::string() : "Cookie: " + Cookie + "\r\n") +
                                 "Content-Type: multipart/form-data; boundary=XB\r\nContent-Length: " +
                                 std::to_string(Body.size()) + "\r\n\r\n" + Body);
}

TEST(Uploads, NeedASessionStayWithinTheQuotaAndCarryAFile) {
    TCatalogueRoad Road("host-firebird", FreshStateFolder("uploads"));
    ASSERT_TRUE(Road.Start());
    ASSERT_EQ(Road.Stop(), 0);
    const fs::path Ini = Road.State() / "LocalOrrin.ini";
    std::stringstream Text;
    Text << std::ifstream(Ini).rdbuf();
    std::string Settings = Text.str();
    const auto Section = Settings.find("[Security]\n");
    ASSERT_NE(Section, std::string::npos) << Settings;
    Settings.insert(Section + 11, "UploadQuotaMB=1\n");
    std::ofstream(Ini) << Settings;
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
    } Steps[] = {
        {"no session", "", "", "none.html", 10, Refused},
        {"an unknown session", "JRV_SID_2=" + std::string(Session.size(), '0'), "", "unknown.svg", 10, Refused},
        {"the sign-in cookie", "JRV_SID_2=" + Session, "", "a.bin", 600000, Stored},
        {"the form's session", "", Session, "b.bin", 400000, Stored},
        {"past the quota", "", Session, "c.bin", 100000,
         "$gv_.cb(\"u\",false,\"The upload folder is full: the file was not stored\")"},
        {"no file part", "", Session, "", 0, "$gv_.cb(\"u\",false,\"No file was uploaded\")"},
    };
    for (const auto& Step : Steps) {
        const THttpReply Reply = Upload(Road.Port(), Step.Cookie, Step.FormSession, Step.FileName, Step.Bytes);
        EXPECT_EQ(Reply.Status, 200) << Step.Case;
        EXPECT_NE(Reply.Body.find(Step.Answer), std::string::npos) << Step.Case << ": " << Reply.Body;
    }
    const fs::path Folder = Road.State() / "root" / "_OmbrelUploads";
    std::map<std::string, std::uintmax_t> Files;
    for (const auto& Entry : fs::directory_iterator(Folder))
        Files[Entry.path().filename().string()] = Entry.file_size();
    EXPECT_EQ(Files, (std::map<std::string, std::uintmax_t>{{"a.bin", 600000}, {"b.bin", 400000}}));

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

} // namespace
} // namespace ombrel::system::testing
