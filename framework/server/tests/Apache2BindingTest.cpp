/*
 * Drives the Apache 2 binding against a fake request record, so no running server is needed. The
 * tests fill the record's fields, tables or body, build the binding over it and compare what it
 * reads from the record and writes back. FakeApache() holds the shared state: the body, the size
 * of a read step, the failures to simulate, the output and the call counts. Body settings are made
 * after the TFakeRequest exists and before the binding first reads.
 */
#include "FakeApache.h"
#include "ServerTestSupport.h"

#include "Apache2ServerImplementation.h"
#include "ServerImplementationClass.h"

#include <gtest/gtest.h>

namespace ombrel {
namespace {

using namespace ombrel::testing;

TEST(Apache2Binding, RecordFieldsAndContentTypeAtCreation) {
    TFakeRequest r;
    r->method = "PUT";
    r->args = r.Text("cls=soap&x=1");
    r->path_info = r.Text("/more");
    r->uri = r.Text("/app/more");
    TApache2ServerImplementation b(r.Get());
    // Nothing has been sent yet, so this type can only come from the constructor.
    EXPECT_STREQ(r->content_type, "text/html");
    EXPECT_EQ(b.GetProperty_RequestMethod(), "PUT");
    EXPECT_EQ(b.GetProperty_QueryString(), "cls=soap&x=1");
    EXPECT_STREQ(b.GetProperty_PathInfo(), "/more");
    EXPECT_EQ(b.GetProperty_URL(), "/app/more");
    b.SetProperty_StatusCode(404);
    EXPECT_EQ(r->status, 404);
    b.SetProperty_LogData("note");
    EXPECT_EQ(b.GetProperty_LogData(), "note");
    EXPECT_TRUE(b.WantRedirects());

    // With nothing filled in, the text getters give empty strings, but the path info is a null
    // pointer that callers must check.
    TFakeRequest Bare;
    TApache2ServerImplementation e(Bare.Get());
    EXPECT_EQ(e.GetProperty_RequestMethod(), "");
    EXPECT_EQ(e.GetProperty_QueryString(), "");
    EXPECT_EQ(e.GetProperty_PathInfo(), nullptr);
    EXPECT_EQ(e.GetProperty_URL(), "");
}

TEST(Apache2Binding, ServerVariables) {
    TFakeRequest r;
    // The record's host name and the Host header differ on purpose, so the HTTP_HOST cases show
    // that the record wins, in either spelling of the name.
    r->hostname = r.Text("record.test");
    r->uri = r.Text("/app");
    apr_table_set(r->headers_in, "Host", "header.test");
    apr_table_set(r->headers_in, "Accept", "text/xml");
    apr_table_set(r->headers_in, "Accept-Encoding", "gzip");
    apr_table_set(r->headers_in, "If-Modified-Since", "yesterday");
    apr_table_set(r->subprocess_env, "REMOTE_USER", "anna");
    apr_table_set(r->subprocess_env, "CONTENT_LENGTH", "12");
    apr_table_set(r->subprocess_env, "HTTP_X_CUSTOM", "custom");
    apr_table_set(r->subprocess_env, "REMOTE_ADDR", "127.0.0.1");
    TApache2ServerImplementation b(r.Get());
    struct Case {
        const char* Name;
        const char* Expected;
    };
    // The names take different routes: URL comes from the record, HTTP_ACCEPT_ENCODING from the
    // header Accept-Encoding, and HTTP_X_CUSTOM and REMOTE_ADDR from subprocess_env.
    // SERVER_PORT_SECURE is "0" although nothing sets it. An absent header or an unknown name
    // gives an empty text and no error.
    for (auto [Name, Expected] :
         {Case{"UNMAPPED_REMOTE_USER", "anna"}, Case{"SERVER_PORT_SECURE", "0"}, Case{"URL", "/app"},
          Case{"HTTP_HOST", "record.test"}, Case{"http_host", "record.test"}, Case{"HTTP_ACCEPT", "text/xml"},
          Case{"HTTP_ACCEPT_ENCODING", "gzip"}, Case{"HTTP_IF_MODIFIED_SINCE", "yesterday"},
          Case{"CONTENT_LENGTH", "12"}, Case{"HTTP_X_CUSTOM", "custom"}, Case{"REMOTE_ADDR", "127.0.0.1"},
          Case{"HTTP_COOKIE", ""}, Case{"NOTHING", ""}})
        EXPECT_EQ(b.GetFieldByName(Name), Expected) << Name;
}

TEST(Apache2Binding, ClientHeadersCannotSetServerVariables) {
    TFakeRequest r;
    // These headers are spelled like server variables. A lookup that fell back to headers_in by
    // the bare name would return them, so the expected values are those of subprocess_env, or the
    // default where it holds nothing.
    apr_table_set(r->headers_in, "HTTPS", "on");
    apr_table_set(r->headers_in, "REMOTE_ADDR", "6.6.6.6");
    apr_table_set(r->headers_in, "SERVER_PORT_SECURE", "1");
    apr_table_set(r->headers_in, "Content-Length", "999");
    apr_table_set(r->subprocess_env, "REMOTE_ADDR", "127.0.0.1");
    apr_table_set(r->subprocess_env, "CONTENT_LENGTH", "3");
    TApache2ServerImplementation b(r.Get());
    EXPECT_EQ(b.GetFieldByName("HTTPS"), "");
    EXPECT_EQ(b.GetFieldByName("REMOTE_ADDR"), "127.0.0.1");
    EXPECT_EQ(b.GetFieldByName("SERVER_PORT_SECURE"), "0");
    EXPECT_EQ(b.GetFieldByName("CONTENT_LENGTH"), "3");
}

TEST(Apache2Binding, HeadersGoToTheirTables) {
    TFakeRequest r;
    TApache2ServerImplementation b(r.Get());
    b.SetProperty_StatusCode(404);
    b.SendHeaders("Content-Type: Text/XML; Charset=UTF-8\r\nContent-Length: 12\r\nSet-Cookie: a=1\r\nSet-Cookie: "
                  "b=2\r\nCache-Control: no-cache\r\nCache-Control: private\r\nno colon");
    EXPECT_STREQ(r->status_line, "404 Not Found");
    EXPECT_STREQ(r->content_type, "text/xml; charset=utf-8");
    EXPECT_EQ(TFakeRequest::Values(r->headers_out, "Content-Length"), "12");
    // Set-Cookie stays two entries, because cookies cannot be folded into one comma-separated
    // line, while the repeated Cache-Control is merged into one value. Apache also sends
    // err_headers_out with error responses such as this 404.
    EXPECT_EQ(TFakeRequest::Values(r->err_headers_out, "Set-Cookie"), "a=1|b=2");
    EXPECT_EQ(TFakeRequest::Values(r->err_headers_out, "Cache-Control"), "no-cache, private");
    // The line without a colon must not leave an entry under an empty name.
    EXPECT_EQ(TFakeRequest::Values(r->err_headers_out, ""), "");

    b.SetProperty_StatusCode(418); // outside the table: the text says 200, the code stays
    b.SendHeaders("");
    EXPECT_STREQ(r->status_line, "200 OK");
    EXPECT_EQ(r->status, 418);
}

TEST(Apache2Binding, SendDataAndResults) {
    TFakeRequest r;
    TApache2ServerImplementation b(r.Get());
    EXPECT_TRUE(b.SendData("abc", 3));
    EXPECT_EQ(FakeApache().Output, "abc");
    // A failed write is reported as false and not as an exception.
    FakeApache().BrokenClient = true;
    EXPECT_FALSE(b.SendData("d", 1));
    EXPECT_EQ(b.NativeRequestResult(rrOK), OK);
    EXPECT_EQ(b.NativeRequestResult(rrDone), DONE);
    EXPECT_EQ(b.NativeRequestResult(rrError), DECLINED);
    EXPECT_EQ(b.NativeRequestResult(rrUnknown), 0);
    // rrUnknown passes NativeResult through, which is 0 until it is set, so a native code such as
    // 7 can be handed back unchanged.
    b.NativeResult = 7;
    EXPECT_EQ(b.NativeRequestResult(rrUnknown), 7);
}

TEST(Apache2Binding, BodyIsReadDechunkedOnce) {
    TTestRoot Root;
    struct Case {
        std::string Body;
        std::size_t Step;
    };
    // The bodies cover no data, a single read, 200000 bytes in steps of 777 (258 pieces, the last
    // one shorter), and a NUL inside a body that is read byte by byte.
    for (const auto& [Body, Step] :
         {Case{"", 10}, Case{"short", 1000}, Case{std::string(200000, 'b'), 777}, Case{std::string("a\0b", 3), 1}}) {
        TFakeRequest r;
        FakeApache().Body = Body;
        FakeApache().ReadStep = Step;
        TApache2ServerImplementation b(r.Get());
        EXPECT_EQ(b.GetProperty_BufferSize(), Body.size());
        EXPECT_EQ(FakeApache().ReadPolicy, REQUEST_CHUNKED_DECHUNK);
        if (Body.empty()) {
            // An empty body has a null buffer, so the checks below, which dereference it, are
            // skipped.
            EXPECT_EQ(b.GetProperty_Buffer(), nullptr);
            continue;
        }
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.GetProperty_Buffer()), b.GetProperty_BufferSize()), Body);
        EXPECT_EQ(b.GetProperty_Buffer()[Body.size()], 0); // NUL after the body
        // Taken once the buffer is filled: GetAsText and GetBody must answer from it without
        // another read.
        int Calls = FakeApache().ReadCalls;
        // The text form ends at the first NUL while GetBody keeps every byte, so "a\0b" gives 1
        // and 3 bytes. Without a NUL, find returns npos and substr takes the whole body.
        EXPECT_EQ(b.GetAsText(), Body.substr(0, Body.find('\0')));
        EXPECT_EQ(b.GetBody(), Body);
        EXPECT_EQ(FakeApache().ReadCalls, Calls);
    }
}

TEST(Apache2Binding, BrokenBodyCountsAsEmptyAndIsNotReadAgain) {
    TTestRoot Root;
    TFakeRequest r;
    FakeApache().Body = std::string(5000, 'x');
    FakeApache().BrokenBody = true;
    TApache2ServerImplementation b(r.Get());
    EXPECT_EQ(b.GetProperty_BufferSize(), 0u);
    EXPECT_EQ(b.GetAsText(), "");
    // The size and the text were both asked for, so one call shows that the failure is remembered.
    EXPECT_EQ(FakeApache().ReadCalls, 1);
}

TEST(Apache2Binding, BodyLimitAppliesWhileReading) {
    struct Case {
        int64_t Limit;
        std::size_t Size;
        bool Accepted;
    };
    // The limit is exclusive: with 100, a body of 99 bytes passes and one of exactly 100 is
    // refused. A limit of -1 accepts the 5000 bytes.
    for (auto [Limit, Size, Accepted] :
         {Case{100, 99, true}, Case{100, 100, false}, Case{100, 5000, false}, Case{-1, 5000, true}}) {
        TFakeRequest r;
        FakeApache().Body = std::string(Size, 'p');
        // In steps of 64 the limit of 100 is reached on the second read, while a whole body of
        // 5000 bytes would take 79 reads.
        FakeApache().ReadStep = 64;
        TApache2ServerImplementation b(r.Get());
        b.BodyLimit = Limit;
        if (Accepted) {
            EXPECT_EQ(b.GetAsText().size(), Size) << Limit;
            continue;
        }
        EXPECT_THROW(b.GetAsText(), ERequestTooLarge) << Limit << " " << Size;
        // Reading stopped at the limit, not at the end of the body.
        EXPECT_LE(FakeApache().ReadCalls, 2) << Size;
    }
}

TEST(Apache2Binding, ApplicationTypeChoosesTheBinding) {
    TTestRoot Root;
    struct Case {
        TXAppType Type;
        const char* ClassName;
        int32_t Raised;
    };
    for (auto [Type, ClassName, Raised] :
         {Case{xtApachePlugin, "TApache2ServerImplementation", HTTP_INTERNAL_SERVER_ERROR},
          Case{xtYarquenPlugin, "TISAPIServerImplementation", 0}, Case{xtIISPlugin, "TISAPIServerImplementation", 0},
          Case{xtStandAlone, "TISAPIServerImplementation", 0}}) {
        // The type changes within one test, so a choice kept from the first case would fail in the
        // second.
        Catalog().XAppType = Type;
        EXPECT_STREQ(XApp().ServerImplementationClass().ClassName, ClassName);
        EXPECT_EQ(XApp().ServerImplementationClass().RaisedResult, Raised);
    }
    TFakeRequest r;
    auto Binding = Apache2ServerImplementationClass().Create(r.Get());
    EXPECT_STREQ(r->content_type, "text/html");
    EXPECT_TRUE(ApacheCallbacksOK());
}

} // namespace
} // namespace ombrel
