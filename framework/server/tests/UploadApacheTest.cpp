// Uploads under the Apache binding, whose body is the buffer it read: every byte of a binary
// file arrives, NULs included.
#include "DataHandlersFixture.h"
#include "FakeApache.h"

#include "Apache2ServerImplementation.h"

#include <fstream>

namespace ombrel {
namespace {

using namespace ombrel::testing;

using ApacheUploads = DataHandlers;

TEST_F(ApacheUploads, BinaryFilesKeepEveryByte) {
    std::string Body = MultipartBody("xyz", {{"YRQ$UPLOADCONTENT", cPngBytes, "pic.png"}});
    TFakeRequest r;
    r->method = "POST";
    r->args = r.Text("cls=upl&cbf=$gv_.done&upid=1");
    r->uri = r.Text("/upload.html");
    apr_table_set(r->subprocess_env, "CONTENT_TYPE", "multipart/form-data; boundary=xyz");
    apr_table_set(r->subprocess_env, "CONTENT_LENGTH", std::to_string(Body.size()).c_str());
    FakeApache().Body = Body;
    TApache2ServerImplementation b(r.Get());
    XApp().ProcessHttpRequest(b);
    EXPECT_NE(FakeApache().Output.find("window.top.window.$gv_.done(\"1\",true,\"\");"), std::string::npos)
        << FakeApache().Output;
    std::ifstream In(Root.Dir / "_OmbrelUploads" / "pic.png", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(In)), {}), cPngBytes);
}

} // namespace
} // namespace ombrel
