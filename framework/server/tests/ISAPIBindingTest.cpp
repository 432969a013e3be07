/*
 * Checks how TISAPIServerImplementation turns an ISAPI control block into request fields and body,
 * and how it writes the answer back. Each test fills a TFakeEcb, passes the result of Refresh() to
 * the binding, then compares what the binding returns or what the fake recorded. The body tests
 * vary how much is preloaded, whether the length is known and whether the rest arrives. The last
 * two tests also set the catalogue's application type, which decides how headers, URL and
 * redirects are handled.
 */
#include "FakeEcb.h"
#include "ServerTestSupport.h"

#include <ombrel/server/ServerImplementation.h>

#include <gtest/gtest.h>

namespace ombrel {
namespace {

using namespace ombrel::testing;

TEST(ISAPIBinding, StatusStrings) {
    TFakeEcb f;
    TISAPIServerImplementation b(f.Refresh());
    struct Case {
        int32_t Code;
        const char* Ext;
        const char* Expected;
    };
    // 413 has its own text (refused bodies are answered with it); other codes outside the table read 200.
    for (auto [Code, Ext, Expected] :
         {Case{200, "", "200 OK"}, Case{404, "", "404 Not Found"}, Case{400, "", "400 Bad Remote Call"},
          Case{302, "", "302 Moved Temporarily"}, Case{503, "", "503 Service Unavailable"},
          Case{413, "", "413 Request Entity Too Large"}, Case{499, "", "200 OK"},
          Case{404, "here", "404 Not Found here"}}) {
        // One binding serves every row, so a code must fully replace the one before it. Ext is
        // added after a space, as in "404 Not Found here".
        b.SetProperty_StatusCode(Code);
        EXPECT_EQ(b.GetStatusString(Ext), Expected) << Code;
        EXPECT_EQ(b.GetProperty_StatusCode(), Code); // the code itself stays
    }
}

TEST(ISAPIBinding, BlockFieldsAndVariables) {
    TFakeEcb f;
    f.Method = "POST";
    f.Path = "/a/b";
    f.Query = "cls=soap&x=1";
    f.Variables["HTTP_HOST"] = "example.test";
    f.Variables["HTTP_LONG"] = std::string(9000, 'x');
    f.Variables["HTTP_COOKIE"] = std::string(600, 'c');
    // The longest value that fits: 8191 characters and the ending nul fill the 8192-byte buffer
    // exactly.
    f.Variables["HTTP_FULL"] = std::string(8191, 'f');
    TISAPIServerImplementation b(f.Refresh());
    EXPECT_EQ(b.GetProperty_RequestMethod(), "POST");
    EXPECT_STREQ(b.GetProperty_PathInfo(), "/a/b");
    EXPECT_EQ(b.GetProperty_QueryString(), "cls=soap&x=1");
    EXPECT_EQ(b.GetFieldByName("HTTP_HOST"), "example.test");
    EXPECT_EQ(b.GetFieldByName("HTTP_MISSING"), "");
    EXPECT_EQ(b.GetFieldByName("HTTP_LONG"), ""); // longer than the 8192-byte buffer
    EXPECT_EQ(b.GetFieldByName("HTTP_COOKIE"), std::string(600, 'c'));
    EXPECT_EQ(b.GetFieldByName("HTTP_FULL"), std::string(8191, 'f'));
    b.SetProperty_LogData(std::string(200, 'l'));
    // The 200 characters are cut to the log buffer's size less one, which leaves room for the
    // ending nul.
    EXPECT_EQ(b.GetProperty_LogData().size(), HSE_LOG_BUFFER_LEN - 1);
}

TEST(ISAPIBinding, BodyIsReadOnceAcrossReadClientCalls) {
    struct Case {
        std::string Body;
        std::size_t Preload;
        std::string Expected;
    };
    // One nul at the very end is dropped, and no more: "two" with two nuls, 5 bytes, comes back as
    // 4. The explicit lengths are needed because a std::string built from a bare literal would
    // stop at the first nul. Preload sets whether the body is there at the start or must be
    // fetched: of 5000 bytes with 100 preloaded, 4900 remain to be read.
    for (const auto& [Body, Preload, Expected] :
         {Case{"all available", 100, "all available"}, Case{std::string(5000, 'b'), 100, std::string(5000, 'b')},
          Case{std::string("ends in nul\0", 12), 3, "ends in nul"}, Case{"", 0, ""},
          Case{std::string("ends in nul\0", 12), 100, "ends in nul"}, Case{std::string("\0", 1), 10, ""},
          Case{std::string("two\0\0", 5), 10, std::string("two\0", 4)},
          Case{std::string(5000, 'w'), 5000, std::string(5000, 'w')}}) {
        TFakeEcb f;
        f.Body = Body;
        f.Preload = Preload;
        f.ReadStep = 700;
        TISAPIServerImplementation b(f.Refresh());
        EXPECT_EQ(b.GetAsText(), Expected);
        // Taken after the first read, so any further fetch by the second call would show as a
        // higher count.
        int Calls = f.ReadCalls;
        EXPECT_EQ(b.GetAsText(), Expected); // cached
        EXPECT_EQ(f.ReadCalls, Calls);
        b.BodyLimit = 1; // a body once read is not refused afterwards
        EXPECT_EQ(b.GetAsText(), Expected);
    }
}

TEST(ISAPIBinding, BodyOfUnknownLengthIsReadToItsEndAndRefusedOnceItPassesTheLimit) {
    TFakeEcb f;
    f.Body = std::string(300000, 'c');
    f.Preload = 1000;
    f.UnknownLength = true;
    f.ReadStep = 65536;
    TISAPIServerImplementation Whole(f.Refresh());
    EXPECT_EQ(Whole.GetAsText(), f.Body);

    // 100 MB announced by nothing: reading stops at the first block past the limit.
    TFakeEcb Big;
    Big.Body = std::string(100'000'000, 'x');
    Big.Preload = 49152;
    Big.UnknownLength = true;
    Big.ReadStep = 65536;
    TISAPIServerImplementation b(Big.Refresh());
    b.BodyLimit = 1048576;
    EXPECT_THROW(b.GetAsText(), ERequestTooLarge);
    // The limit may be passed by one block at most. With full blocks, 49152 + 15 * 65536 = 1032192
    // is still below 1048576, and the sixteenth brings 1097728, under the bound of 1114112.
    EXPECT_LE(Big.BodyPos, 1048576u + 65536u);
}

TEST(ISAPIBinding, BrokenBodyCountsAsEmptyNotAsAShorterOne) {
    for (bool Unknown : {false, true}) {
        TFakeEcb f;
        f.Body = std::string(5000, 'b');
        f.Preload = 100;
        f.UnknownLength = Unknown;
        // The 100 preloaded bytes do arrive and the rest fails. Returning those 100 would pass a
        // cut request off as a whole one, so the text must be empty whether or not the length was
        // announced.
        f.BreakAfterPreload = true;
        TISAPIServerImplementation b(f.Refresh());
        EXPECT_EQ(b.GetAsText(), "") << Unknown;
    }
}

TEST(ISAPIBinding, BaseGetAsTextStopsAtTheFirstNulAndGetBodyKeepsEveryByte) {
    TFakeEcb f;
    f.Body = std::string("ab\0cd", 5);
    f.Preload = 5;
    TISAPIServerImplementation b(f.Refresh());
    // The qualified name bypasses the ISAPI override and runs the base version, which ends the
    // text at the inner nul; GetBody returns all 5 bytes.
    EXPECT_EQ(b.THttpServerImplementation::GetAsText(), "ab");
    EXPECT_EQ(b.THttpServerImplementation::GetBody(), f.Body);
}

TEST(ISAPIBinding, HeadersDataAndResults) {
    TTestRoot Root; // a plug-in catalogue (application type 1)
    Catalog().XAppType = xtYarquenPlugin;
    TFakeEcb f;
    TISAPIServerImplementation b(f.Refresh());
    b.SetProperty_StatusCode(404);
    b.SendHeaders("Content-Type: text/html\r\nSet-Cookie: a=1");
    EXPECT_EQ(f.Status, "404 Not Found");
    EXPECT_EQ(f.Headers, "Content-Type: text/html\r\nSet-Cookie: a=1");
    EXPECT_TRUE(b.SendData("abc", 3));
    EXPECT_EQ(f.Output, "abc");
    b.DisableBuffering();
    EXPECT_TRUE(f.Flushed);
    EXPECT_TRUE(b.WantRedirects());
    // These are ISAPI's own codes, 1 for success and 4 for error; rrDone also counts as success.
    // For rrUnknown the value stored in NativeResult is passed through.
    EXPECT_EQ(b.NativeRequestResult(rrOK), 1);
    EXPECT_EQ(b.NativeRequestResult(rrDone), 1);
    EXPECT_EQ(b.NativeRequestResult(rrError), 4);
    b.NativeResult = 7;
    EXPECT_EQ(b.NativeRequestResult(rrUnknown), 7);
}

TEST(ISAPIBinding, IISWritesTheHeaderBlockAsData) {
    TTestRoot Root;
    Catalog().XAppType = xtIISPlugin;
    TFakeEcb f;
    f.Path = "/extra";
    f.Url = "/scripts/libOmbrel.so";
    TISAPIServerImplementation b(f.Refresh());
    b.SendHeaders("A: 1\r\nB: 2");
    // No header call is made: the status line and headers go out through the same output as the
    // body, so the block has to carry its own ending blank line.
    EXPECT_EQ(f.HeaderCalls, 0);
    EXPECT_EQ(f.Output, "HTTP/1.0 200 OK\r\nA: 1\r\nB: 2\r\nContent:\r\n\r\n");
    EXPECT_EQ(b.GetProperty_URL(), "/scripts/libOmbrel.so/extra");
    // The same binding now gives another URL, so the type is looked up at each call: the IIS
    // plug-in appends the path "/extra" to the script's URL, stand-alone does not.
    Catalog().XAppType = xtStandAlone;
    EXPECT_EQ(b.GetProperty_URL(), "/scripts/libOmbrel.so");
    EXPECT_FALSE(b.WantRedirects());
}

} // namespace
} // namespace ombrel
