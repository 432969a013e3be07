// The request, response, handler sequence and web methods over SOAP and JSON, driven through
// the application's dispatch with a fake control block.
#include "FakeEcb.h"
#include "ServerTestSupport.h"

#include <ombrel/server/Browser.h>
#include <ombrel/runtime/FacadeEncoding.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/server/HttpServer.h>
#include <ombrel/server/JSONServer.h>
#include <ombrel/runtime/JSONWriter.h>
#include <ombrel/runtime/NilValues.h>
#include <ombrel/server/ServerCore.h>
#include <ombrel/server/SoapServer.h>
#include <ombrel/server/URLEncoding.h>
#include <ombrel/runtime/TypedList.h>
#include <ombrel/server/WebMethod.h>
#include <ombrel/server/WebMethodOutputs.h>

#include <gtest/gtest.h>
#include <zlib.h>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// Tests put the message element between these two texts. SOAPFaults also uses the length of this
// one to work out a byte position.
const std::string cEnvelopeStart = "<?xml version=\"1.0\"?><soap:Envelope "
                                   "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>";
const std::string cEnvelopeEnd = "</soap:Body></soap:Envelope>";

// Test operations: a stub published after the system one.
void RaiseCoded(TUnitStub&, TCustomObjectServer&) { RaiseError("coded failure", 17); }
// 300 characters are more than the 255 a fault string keeps, so SOAPFaults can see the cut.
void RaiseLong(TUnitStub&, TCustomObjectServer&) { throw Exception(std::string(300, 'x')); }
// Echoes one value through both serializers, which shows that escaped request text is read back
// and written again.
void EchoName(TUnitStub&, TCustomObjectServer& Server) {
    std::string Name;
    Server.GetRequestSerializer()->ReadString("Name", Name);
    Server.GetResponseSerializer()->WriteString("Echo", Name);
}
// Published under EchoName's name in a later stub. It writes "By" and not "Echo", so a reply tells
// which of the two ran.
void Shadowed(TUnitStub&, TCustomObjectServer& Server) { Server.GetResponseSerializer()->WriteString("By", "second"); }
// A row of the outputs test: text, number and date fields.
class TPartRow : public TSerializable {
    OMBREL_DECLARE_CLASS(TPartRow, TSerializable)
public:
    // The defaults are the nil values, so a row that nobody fills is written as nil.
    std::string Name{NilString};
    std::int32_t Stock = NilInteger;
    TDateTime Changed = 0;
};
OMBREL_DEFINE_CLASS_INLINE(TPartRow, Field<&TPartRow::Name>("Name"), Field<&TPartRow::Stock>("Stock"),
                           DateTimeField<&TPartRow::Changed>("Changed"))
OMBREL_TYPED_LIST(_TPartRowList, TPartRow*, "TPartRow");

// Three rows, one of them all nil.
void FillPartRows(_TPartRowList& Rows) {
    // Row 0 keeps its defaults. Row 1 becomes "Part <1> & co", 1 and 45001.5; the "<", ">" and "&"
    // make the writers escape, and the half is a time of day.
    for (int I = 0; I < 3; ++I) {
        TOwned<TPartRow> Row = New<TPartRow>();
        if (I > 0) {
            Row->Name = "Part <" + std::to_string(I) + "> & co";
            Row->Stock = I;
            Row->Changed = 45000.5 + I;
        }
        Rows.Add(std::move(Row));
    }
}

// Writes rows and their outputs through the method outputs; raises afterwards when "Fail" is given.
void WriteRows(TUnitStub&, TCustomObjectServer& Server) {
    // The calls must keep the names, order and values of those in WriteRowsTree, as the test
    // compares the two replies byte for byte.
    _TPartRowList Rows(TPartRow::StaticClass());
    FillPartRows(Rows);
    TSoapWebMethodOutputs Out(Server);
    Out.Objects("Records", &Rows);
    // Item 1 is the first filled row; item 0 would be the nil one.
    Out.Object("MethodResult", Rows.GetItems(1));
    Out.Object("Absent", nullptr);
    Out.String("Text", "a < b");
    Out.Integer("Count", Rows.Count());
    Out.Boolean("Done", true);
    // The check comes last on purpose: by then the outputs are written, and the reply has to carry
    // both them and the fault.
    if (Server.GetRequestSerializer()->ChildExist("Fail"))
        RaiseError("after the outputs", 5);
}
// The same outputs written into the reply's element tree.
std::string WriteRowsTree() {
    // Builds the expected text without the method outputs, so the two ways of writing check each
    // other.
    _TPartRowList Rows(TPartRow::StaticClass());
    FillPartRows(Rows);
    // The message element is named after the operation with "Response" added, so this must follow
    // the name under which WriteRows is published.
    TSoapDocument Reply("WriteRowsResponse");
    TXMLElement& Out = *Reply.SoapMessage();
    Out.WriteEncodedArray("Records", &Rows);
    Out.WriteObject("MethodResult", Rows.GetItems(1));
    Out.WriteObject("Absent", nullptr);
    Out.WriteString("Text", "a < b");
    Out.WriteInteger("Count", Rows.Count());
    Out.WriteBoolean("Done", 1);
    return Reply.Value();
}
// A null object leaves no element, so the reply is expected to hold an empty message element.
void WriteNothing(TUnitStub&, TCustomObjectServer& Server) { TSoapWebMethodOutputs(Server).Object("Absent", nullptr); }

// A JSON method returns its reply as finished JSON text. A missing "Name" is not treated here, as
// the tests that call it send one.
std::optional<std::string> JSONEcho(TJSONServer& Server) {
    std::string Name;
    Server.GetRequestSerializer()->ReadString("Name", Name);
    TJSONObject Reply;
    Reply["Echo"] = Name;
    return JSON::Stringify(Reply);
}
std::optional<std::string> JSONFail(TJSONServer& Server) {
    // The mere presence of "quote" picks the text with quotes, a line break, a control byte and
    // angle brackets, each of which the error reply must escape.
    RaiseError(Server.GetRequestSerializer()->ChildExist("quote") ? "say \"hi\"\nnow\x01<b>" : "failed", 23);
}
// No value at all still gives the client "{}", as JSONRepliesAndRegistry checks.
std::optional<std::string> JSONNil(TJSONServer&) { return std::nullopt; }

// A page handler that reads the body: its errors take the base error page.
class TBodyPageServer : public THttpServer {
public:
    using THttpServer::THttpServer;
    // Reading the body is what raises the size error, so SizeLimits gets the page form of the 413
    // reply from here.
    void Execute() override { Response.Content = Request.GetAsText(); }
};

// The registries outlive a single test while SetUp runs before each one, so the flag keeps the
// names from being registered twice.
void RegisterTestMethods() {
    static bool Done = false;
    if (Done)
        return;
    Done = true;
    // The system stub goes in first, then _First, then _Second. Look-up takes the first stub that
    // publishes a name, so this order decides who answers.
    RegisterServerCore();
    // Page requests, such as those with an empty query in SizeLimits, are given to the handler
    // that reads the body.
    RegisterHttpServerClass(rkPage, [](THttpRequest& q, THttpResponse& r) -> std::unique_ptr<THttpServer> {
        return std::make_unique<TBodyPageServer>(q, r);
    });
    auto First = std::make_unique<TUnitStub>("_First");
    // Published with "_" because SOAPStubLookUp asks for "Raise.Coded", whose dot is read as "_".
    First->Publish("Raise_Coded", RaiseCoded);
    First->Publish("RaiseLong", RaiseLong);
    First->Publish("EchoName", EchoName);
    First->Publish("WriteRows", WriteRows);
    First->Publish("WriteNothing", WriteNothing);
    StubManager().RegisterUnitStub(std::move(First));
    auto Second = std::make_unique<TUnitStub>("_Second");
    // Differs from "EchoName" in letter case only, so it is the same operation to the look-up and
    // must stay hidden behind the first.
    Second->Publish("echoname", Shadowed);
    StubManager().RegisterUnitStub(std::move(Second));
    JSONMethods().RegisterJSONWebMethod("JSONEcho", JSONEcho);
    JSONMethods().RegisterJSONWebMethod("jsonecho", JSONNil); // same name: the first stays
    JSONMethods().RegisterJSONWebMethod("JSONFail", JSONFail);
    JSONMethods().RegisterJSONWebMethod("JSONNil", JSONNil);
}

struct WebMethods : ::testing::Test {
    // Each test has its own root and log capture, so log texts from one test do not show in
    // another.
    TTestRoot Root;
    void SetUp() override {
        // Both records must be in the root before WriteArchive, and the archive must be written
        // before Run starts the application on it.
        Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(TTestRoot::PlugInGlobal()));
        Root.AddRecord(cXAppGUIDName, WriteXAppGUIDRecord("G1"));
        Root.WriteArchive();
        XApp().Run();
        RegisterTestMethods();
    }

    // Sends one request through the application's dispatch and returns the fake, whose Status,
    // Headers, Output and ReadCalls the tests then examine.
    TFakeEcb Serve(const std::string& Query, const std::string& Body, const std::string& Method = "POST",
                   std::map<std::string, std::string> Variables = {}) {
        TFakeEcb f;
        f.Method = Method;
        f.Path = "/svc";
        f.Query = Query;
        f.Body = Body;
        // Bodies over 100 bytes do not come whole with the control block; the rest has to be
        // fetched by read calls, which the fake counts.
        f.Preload = 100;
        f.Variables = Variables;
        // The true length is filled in only when the test gave none. A variable that is present
        // but empty counts as given, so a test can declare a wrong or blank length.
        if (!f.Variables.count("CONTENT_LENGTH") && !Body.empty())
            f.Variables["CONTENT_LENGTH"] = std::to_string(Body.size());
        // Refresh comes after the fields are set, so that the control block given to the server
        // describes this request.
        TISAPIServerImplementation b(f.Refresh());
        XApp().ProcessHttpRequest(b);
        return f;
    }
    static std::string Header(const TFakeEcb& f, const std::string& Name) {
        auto At = f.Headers.find(Name + ": ");
        if (At == std::string::npos)
            return "<none>";
        auto End = f.Headers.find("\r\n", At);
        // With "ErrorCode: 17\r\n", At is 0 and End is 13. The value starts at 9 + 2 = 11 and has
        // 13 - 0 - 9 - 2 = 2 characters, "17". Without a line end the rest of the text is taken.
        return f.Headers.substr(At + Name.size() + 2,
                                End == std::string::npos ? std::string::npos : End - At - Name.size() - 2);
    }
    // Text must be given already escaped as JSON. Error replies end in "\r", which successful ones
    // do not, so the comparison has to include it.
    static std::string JSONError(const std::string& Text, int Code) {
        return "{\"__jsonerror__\":\"" + Text + "\", \"__errorcode__\":\"" + std::to_string(Code) + "\"}\r";
    }
};

// URL texts ---------------------------------------------------------------------------------

TEST(URLEncodingTest, DecodesHexOfEitherCase) {
    // Both letter cases of hexadecimal decode ("%2f" once decoded to a blank and "f").
    EXPECT_EQ(decodeURIComponent("%2f%2F+%41%e4"), "// A\xe4");
    // A "%" without two hexadecimal digits after it becomes a blank, and decoding goes on with the
    // very next character.
    EXPECT_EQ(decodeURIComponent("a%"), "a ");
    // Only the "%" is replaced; "g1" stays as text.
    EXPECT_EQ(decodeURIComponent("%g1"), " g1");
    // In "%%41" the first "%" is followed by "%4", which is no hexadecimal pair, so it gives a
    // blank. The second "%" then starts a valid "%41", an "A".
    for (const auto& [Text, Decoded] :
         std::initializer_list<std::pair<const char*, const char*>>{{"", ""},
                                                                    {"plain", "plain"},
                                                                    {"a+b%20c", "a b c"},
                                                                    {"%41", "A"},
                                                                    {"a%4", "a 4"},
                                                                    {"%%41", " A"},
                                                                    {"++", "  "},
                                                                    {"x%41y%42z", "xAyBz"}})
        EXPECT_EQ(decodeURIComponent(Text), Decoded) << Text;
    // A blank is written as "%20", not "+", and each byte of the UTF-8 letter is escaped by itself
    // in capital digits, while "~" stays.
    EXPECT_EQ(encodeURIComponent("a b/\xc3\xa4~"), "a%20b%2F%C3%A4~");
}

TEST(URLEncodingTest, NativeAndUtf8Texts) {
    // One bad sequence makes the whole text be read as Windows-1252. In "cut \xe2\x82" the euro
    // sign lacks its last byte, so \xe2 and \x82 turn into two separate characters. The texts with
    // a zero byte state their length, or they would end at it.
    struct {
        std::string Native, Utf8;
    } const Cases[] = {
        {"", ""},
        {"plain ASCII", "plain ASCII"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        // Bytes that are not UTF-8 are read as Windows-1252.
        {"caf\xe9 \x80", "caf\xc3\xa9 \xe2\x82\xac"},
        {"cut \xe2\x82", "cut \xc3\xa2\xe2\x80\x9a"},
        {"\xc0\xaf", "\xc3\x80\xc2\xaf"},
        {std::string(NilString), "\xc3\xbfNIL\xc3\xbf"},
    };
    // Whatever bytes go in, the result has to be valid UTF-8, the nil text included.
    for (const auto& C : Cases) {
        EXPECT_EQ(NativeToUtf8String(C.Native), C.Utf8) << C.Native;
        EXPECT_TRUE(IsValidUtf8(NativeToUtf8String(C.Native))) << C.Native;
        // Text that is not UTF-8 gets the same Windows-1252 reading in this direction. Only the
        // nil text differs: its raw bytes must come through unchanged, or it would no longer be
        // known as nil.
        EXPECT_EQ(Utf8ToNativeString(C.Native), C.Native == NilString ? std::string(NilString) : C.Utf8) << C.Native;
    }
    // The encoded form of nil turns back into nil, so the value survives the way out and back.
    EXPECT_EQ(Utf8ToNativeString("\xc3\xbfNIL\xc3\xbf"), NilString);
    EXPECT_EQ(Utf8ToNativeString(NativeToUtf8String(NilString)), NilString);
}

TEST_F(WebMethods, EmptyQuerySegmentsAreSkipped) {
    // "&&", a leading or a trailing "&" no longer end the parameters: the segments after them count.
    for (const char* Query : {"&a=1&&b=%2f&", "a=1&b=%2F", "&&&a=1&b=/"}) {
        TFakeEcb f;
        f.Query = Query;
        TISAPIServerImplementation b(f.Refresh());
        THttpRequest Request(b);
        // Two parameters, so an empty segment is not counted as one with an empty name.
        EXPECT_EQ(Request.URLParameters.size(), 2u) << Query;
        // "B" finds "b": parameter names are looked up without regard to letter case.
        EXPECT_EQ(Request.GetURLParameterValue("B"), "/") << Query;
    }
}

// The mark is looked for in the raw query, where it may begin the text or follow "&", "%26" or
// "?", and its value must be exactly 1. "xv2url=1", "v2url=10" and "v2url=1x" therefore do not
// count. A near miss such as "2v2url=1" must not end the search, as a real mark may come later.
TEST_F(WebMethods, AQueryMarkedV2UrlIsDecodedWhole) {
    // Decoded whole first, "%2526" is "&" once the parameter is decoded too; else it stays "%26".
    for (const auto& [Query, Value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"v2url=1&a=%2526", "&"},
             {"a=%2526&v2url=1", "&"},
             {"a=%2526%26v2url=1", "&"},
             {"a=%2526?v2url=1", "&?v2url=1"},
             {"v2url=1%26a=%2526", "&"},
             {"xv2url=1&a=%2526", "%26"},
             {"v2url=10&a=%2526", "%26"},
             {"a=%2526&v2url=1x", "%26"},
             {"a=%2526&2v2url=1&v2url=1&", "&"},
             {"a=%2526&v2url=", "%26"},
             {"a=%2526", "%26"},
         }) {
        // Decoding "%2526" once gives "%26" and twice gives "&", so the value of "a" tells how
        // many passes were made.
        TFakeEcb f;
        f.Query = Query;
        TISAPIServerImplementation b(f.Refresh());
        THttpRequest Request(b);
        EXPECT_EQ(Request.GetURLParameterValue("a"), Value) << Query;
    }
}

TEST_F(WebMethods, RequestValues) {
    TFakeEcb f;
    // Repeated names show which one wins: the last for "tzo" and "thm", the first for "lng".
    f.Query = "tzo=60&thm=a&thm=b&lng=en&lng=de&tzo=x";
    // The quotes hold "b=2;3" together, as its semicolon would otherwise split the cookie in two.
    f.Variables = {{"HTTP_COOKIE", "a=1; \"b=2;3\"; c=x=y"},
                   {"CONTENT_TYPE", "multipart/form-data; BOUNDARY=AbC"},
                   {"HTTP_HOST", "localhost:80"},
                   {"HTTPS", "on"}};
    TISAPIServerImplementation b(f.Refresh());
    THttpRequest Request(b);
    EXPECT_EQ(Request.GetTimeZoneOffset(), 0); // the last "tzo" is not a number
    EXPECT_EQ(Request.GetThemeName(), "b");
    EXPECT_EQ(Request.Language(), "en");
    // The parameter name is matched in any letter case, its value keeps its own, and the "--" that
    // opens a part's delimiter line is already put in front.
    EXPECT_EQ(Request.GetProperty_BoundaryString(), "--AbC");
    EXPECT_EQ(Request.GetProperty_Cookies(), (std::vector<std::string>{"a=1", "b=2;3", "c=x=y"}));
    // The name ends at the first "=", so the value keeps the second one; the name's letter case is
    // ignored.
    EXPECT_EQ(Request.CookieByName("C"), "x=y");
    // The port is left out of the comparison.
    EXPECT_TRUE(Request.IsLocalHost());
    EXPECT_TRUE(Request.GetProperty_Https());
}

// The identifier is built from the engine's name, its version and the platform. Chrome goes under
// SAFARI with the Safari version, so only IsChrome tells the two apart.
TEST(BrowserTest, UserAgents) {
    struct Case {
        const char* UA;
        const char* Identifier;
        bool Chrome, iPad, Mobile;
    };
    // An iPad is mobile only when its text has "Mobile/". For Firefox the version comes from the
    // Gecko token, 20100101 giving 2010.1, and not from 115.0. An unknown platform leaves the
    // identifier ending in a blank, which the comparison includes.
    for (auto [UA, Identifier, Chrome, iPad, Mobile] :
         {Case{"Mozilla/5.0 (Windows NT 10.0) AppleWebKit/537.36 Chrome/120.0 Safari/537.36", "SAFARI(SF) 537.36 WIN",
               true, false, false},
          Case{"Mozilla/5.0 (iPad; CPU OS 9_1 like Mac OS X) Safari/601.1", "SAFARI(SF) 601.1 MAC", false, true, false},
          Case{"Mozilla/5.0 (iPad; CPU OS 9_1 like Mac OS X) Mobile/13B143 Safari/601.1", "SAFARI(SF) 601.1 MAC", false,
               true, true},
          Case{"Mozilla/5.0 (X11; Linux x86_64; rv:109.0) Gecko/20100101 Firefox/115.0", "GECKO(GK) 2010.1 LNX", false,
               false, false},
          Case{"mozilla/3.0 (compatible; indy library)", "INDY(IN) 0.0 ", false, false, false},
          Case{"", "() 0.0 ", false, false, false}}) {
        TBrowser B(UA);
        EXPECT_EQ(B.Identifier, Identifier) << UA;
        EXPECT_EQ(B.IsChrome, Chrome) << UA;
        EXPECT_EQ(B.IsiPad, iPad) << UA;
        EXPECT_EQ(B.IsMobile, Mobile) << UA;
    }
}

// Responses -------------------------------------------------------------------------------

TEST_F(WebMethods, HeaderLines) {
    // A response can be built straight on the control block, without a dispatch, to look at its
    // header list alone.
    TFakeEcb f;
    TISAPIServerImplementation b(f.Refresh());
    THttpResponse R(b);
    R.AddHeader("Set-Cookie", "a=1");
    R.AddHeader("set-cookie", "b=2");
    R.AddHeader("ETag", "1");
    R.AddHeader("etag", "2");
    R.AddHeader("X-Split", "a\r\nInjected: yes");
    R.AddHeader("X-\rName\n", "\r\nb\rc\n");
    R.AddHeader("X-Ends", "\n\r");
    R.AddHeader("X-A:B", "1");
    R.AddHeader("x-a:\nb", "2");
    // A repeated header replaces the earlier one, except Set-Cookie, which may occur once for each
    // cookie. Line breaks are taken out of names and values, so no value can start a header line
    // of its own. Names are compared after that and as a whole: "x-a:\nb" replaces "X-A:B"
    // although both hold a colon.
    EXPECT_EQ(R.HeaderLines,
              (std::vector<std::string>{"Set-Cookie: a=1", "set-cookie: b=2", "etag: 2", "X-Split: aInjected: yes",
                                        "X-Name: bc", "X-Ends: ", "x-a:b: 2"}));
    // The value is returned as it stands after the colon, with its leading blank.
    EXPECT_EQ(R.GetHeader("ETAG"), " 2");
    EXPECT_EQ(R.GetHeader("Missing"), "");
}

TEST_F(WebMethods, CompressionChoice) {
    Catalog().UseCompression = true;
    TFakeEcb f;
    f.Variables["HTTP_ACCEPT_ENCODING"] = "gzip, deflate";
    TISAPIServerImplementation b(f.Refresh());
    THttpRequest Request(b);
    THttpResponse R(b);
    std::string Encoding;
    EXPECT_TRUE(R.IsOkToCompress(Request, Encoding));
    // Deflate is chosen although the client lists gzip first.
    EXPECT_EQ(Encoding, "deflate");
    // The type is refused in any letter case, so the capitals in "PDF" must not let it through.
    R.ContentType = "application/PDF";
    EXPECT_FALSE(R.IsOkToCompress(Request, Encoding));
    R.ContentType = "text/plain";
    // A download whose length is fixed is sent as it is.
    R.ForceFileDownload("a.txt", 5);
    // The type is set again so that the refusal that follows can come only from the download.
    R.ContentType = "text/plain";
    EXPECT_FALSE(R.IsOkToCompress(Request, Encoding));
}

TEST_F(WebMethods, CompressedReplyDecodes) {
    Catalog().UseCompression = true;
    auto f = Serve("cls=json&jsonmethod=JSONEcho", "{\"Name\":\"" + std::string(5000, 'z') + "\"}", "POST",
                   {{"HTTP_ACCEPT_ENCODING", "gzip"}});
    EXPECT_EQ(Header(f, "Content-Encoding"), "gzip");
    // The length must be that of the compressed bytes sent, not of the text they hold.
    EXPECT_EQ(Header(f, "Content-Length"), std::to_string(f.Output.size()));
    // The reply is 9 + 5000 + 2 = 5011 bytes when decoded, so 20000 leave room for inflate to
    // finish in a single call.
    std::string Plain(20000, '\0');
    z_stream z{};
    // 15 is the largest window, and adding 32 makes zlib recognise a gzip or zlib header by
    // itself.
    ASSERT_EQ(inflateInit2(&z, 15 + 32), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(f.Output.data());
    z.avail_in = static_cast<uInt>(f.Output.size());
    z.next_out = reinterpret_cast<Bytef*>(Plain.data());
    z.avail_out = static_cast<uInt>(Plain.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    // Cut to the bytes inflate wrote, or the unused zero bytes would spoil the comparison.
    Plain.resize(z.total_out);
    inflateEnd(&z);
    EXPECT_EQ(Plain, "{\"Echo\":\"" + std::string(5000, 'z') + "\"}");
}

TEST_F(WebMethods, ErrorPageEscapesAndCarriesItsStatus) {
    // The markup in "cls" must not come back unescaped. The page shows the path "/svc" as the
    // requested URL.
    auto f = Serve("cls=<script>x</script>", "", "GET");
    EXPECT_EQ(f.Status, "404 Not Found");
    EXPECT_EQ(Header(f, "Content-Type"), "text/html");
    EXPECT_EQ(f.Output.find("<script>"), std::string::npos);
    EXPECT_NE(f.Output.find("<b> Requested URL: </b>/svc<br><br>"), std::string::npos);
    EXPECT_NE(f.Output.find("Server Error in 'Ombrel' Application."), std::string::npos);
    EXPECT_NE(f.Output.find("<title>The resource cannot be found</title>"), std::string::npos);
}

// The debug console takes texts only while the configuration switches it on; off (the default)
// it answers 404 and hands nothing on.
TEST_F(WebMethods, DebugConsoleAnswersHeadersOnlyWhileSwitchedOn) {
    // Without the default being off, the first half of this test would say nothing.
    ASSERT_FALSE(Catalog().DebugConsole);
    auto Off = Serve("cls=dbg", "_PauseDebugger");
    EXPECT_EQ(Off.Status, "404 Not Found");
    EXPECT_EQ(Off.Output, "");
    Catalog().DebugConsole = true;
    auto f = Serve("cls=dbg", "debug text");
    // Switched off right after the request, because the setting belongs to the shared catalog and
    // not to this request.
    Catalog().DebugConsole = false;
    EXPECT_EQ(f.Status, "200 OK");
    EXPECT_EQ(f.Output, "");
    // The accepted text is answered by headers alone, without even a length of zero.
    EXPECT_EQ(Header(f, "Content-Length"), "<none>");
}

TEST_F(WebMethods, CachingHeaders) {
    auto f = Serve("cls=json&jsonmethod=DummyWebMethod", "{}");
    EXPECT_EQ(Header(f, "Cache-Control"), "no-store");
    EXPECT_NE(Header(f, "Last-Modified").find(" GMT"), std::string::npos);
}

// JSON -----------------------------------------------------------------------------------

TEST_F(WebMethods, JSONDummyWebMethod) {
    // The method takes a missing, an empty and an array "DBObject" alike.
    for (const char* Body : {"{}", "{\"DBObject\":{}}", "{\"DBObject\":[1,2]}"}) {
        auto f = Serve("cls=json&jsonmethod=dummywebmethod", Body);
        EXPECT_EQ(f.Status, "200 OK");
        EXPECT_EQ(f.Output, "{}") << Body;
        EXPECT_EQ(Header(f, "ErrorCode"), "<none>");
    }
}

TEST_F(WebMethods, JSONRepliesAndRegistry) {
    // "<", "/" and ">" are all escaped, so an echoed "</script>" cannot close a script element in
    // a page that holds the reply.
    EXPECT_EQ(Serve("cls=json&jsonmethod=jsonECHO", "{\"Name\":\"</script>\"}").Output,
              "{\"Echo\":\"\\u003C\\/script\\u003E\"}");
    EXPECT_EQ(Serve("cls=json&jsonmethod=JSONNil", "{}").Output, "{}");
    // Values past the room a request's values get on the stack are read whole.
    const std::string Long(5000, 'x');
    // The long "Pad" comes before "Name", so the reader also has to step over a long value to find
    // the one it is asked for.
    EXPECT_EQ(Serve("cls=json&jsonmethod=jsonECHO", "{\"Pad\":\"" + Long + "\",\"Name\":\"" + Long + "\"}").Output,
              "{\"Echo\":\"" + Long + "\"}");
}

TEST(JSONMethodsTest, NamesAreFoundWhateverTheirLetterCase) {
    // "_" and "[" lie between the capitals and the small letters: the order must be that of the
    // lowered names.
    TJSONMethods Methods;
    // In lowered form "a_b" comes before "alpha", as "_" is 0x5F and "l" is 0x6C. With capitals
    // "L" is 0x4C and the order turns round, so sorting one way and searching the other would miss
    // names.
    Methods.RegisterJSONWebMethod("Alpha", JSONEcho);
    Methods.RegisterJSONWebMethod("alphaBeta", JSONNil);
    Methods.RegisterJSONWebMethod("A_b", JSONFail);
    Methods.RegisterJSONWebMethod("B[", JSONEcho);
    Methods.RegisterJSONWebMethod("Zed\xC4", JSONNil);
    // Past the room a name is lowered in on the stack.
    const std::string Long = "Long" + std::string(100, 'N');
    Methods.RegisterJSONWebMethod(Long, JSONFail);
    // Found is the method registered under the name; nullptr means that the look-up must find
    // nothing.
    struct Case {
        std::string Name;
        TJSONMethod Found;
    };
    // "b{" and "Zed\xE4" lie exactly 0x20 above "b[" and "Zed\xC4", so lowering may touch the
    // letters A to Z and nothing else. Prefixes such as "alph" and longer names such as
    // "alphaBetaX" must miss as well, and so must the first 64 characters of the long name.
    for (const auto& c :
         {Case{"alpha", JSONEcho}, Case{"ALPHA", JSONEcho}, Case{"AlphaBETA", JSONNil}, Case{"a_B", JSONFail},
          Case{"b[", JSONEcho}, Case{"zED\xC4", JSONNil}, Case{"alph", nullptr}, Case{"alphaBetaX", nullptr},
          Case{"a", nullptr}, Case{"", nullptr}, Case{"b{", nullptr}, Case{"Zed\xE4", nullptr}, Case{"zzz", nullptr},
          Case{LowerCase(Long), JSONFail}, Case{Long.substr(0, 64), nullptr}, Case{Long + "n", nullptr}})
        EXPECT_EQ(Methods.GetJSONWebMethod(c.Name), c.Found) << c.Name;
}

TEST_F(WebMethods, JSONErrors) {
    struct Case {
        const char* Query;
        std::string Body;
        std::string Text;
        int Code;
    };
    // Written as it stands in the reply, so the quotes are already escaped.
    const std::string Missing = "Missing request details for \\\"DummyWebMethod\\\"!";
    // An empty body, an array, a cut object, a missing colon, 100000 nested brackets and bytes
    // that are not UTF-8 all end in the same message, so the client is not told which it was. The
    // name in "Nope%3Cb%3E" is decoded from the URL first and then escaped for JSON.
    for (const auto& c :
         {Case{"cls=json&jsonmethod=Nope%3Cb%3E", "{}", "Unknown operation \\\"Nope\\u003Cb\\u003E\\\"!", -1},
          Case{"cls=json", "{}", "Unknown operation \\\"\\\"!", -1},
          Case{"cls=json&jsonmethod=DummyWebMethod", "", Missing, -1},
          Case{"cls=json&jsonmethod=DummyWebMethod", "[{}]", Missing, -1},
          Case{"cls=json&jsonmethod=DummyWebMethod", "{\"a\":", Missing, -1},
          Case{"cls=json&jsonmethod=DummyWebMethod", "{\"a\" 1}", Missing, -1},
          Case{"cls=json&jsonmethod=DummyWebMethod", std::string(100000, '[') + std::string(100000, ']'), Missing, -1},
          Case{"cls=json&jsonmethod=DummyWebMethod", "{\"a\":\"\xff\xfe\"}", Missing, -1},
          Case{"cls=json&jsonmethod=JSONFail", "{}", "failed", 23},
          Case{"cls=json&jsonmethod=JSONFail", "{\"quote\":1}", "say \\\"hi\\\"\\nnow\\u0001\\u003Cb\\u003E", 23}}) {
        auto f = Serve(c.Query, c.Body);
        // A failed call still answers 200; the client learns of it from the ErrorCode header and
        // the body, which must give the same code.
        EXPECT_EQ(f.Status, "200 OK") << c.Query;
        EXPECT_EQ(f.Output, JSONError(c.Text, c.Code)) << c.Query << " " << c.Body.substr(0, 20);
        EXPECT_EQ(Header(f, "ErrorCode"), std::to_string(c.Code));
    }
    EXPECT_NE(Root.Capture->Text().find("  |_JSON METHOD: JSONFail"), std::string::npos);
}

TEST(EncodeJsonStringTest, Escapes) {
    // Control bytes without a short form are written as four capital hexadecimal digits, and the
    // UTF-8 letter passes through unchanged.
    EXPECT_EQ(EncodeJsonString("a\"b/c\\d\b\t\n\f\r\x01\x1f<>&\xc3\xa4"),
              "a\\\"b\\/c\\\\d\\b\\t\\n\\f\\r\\u0001\\u001F\\u003C\\u003E\\u0026\xc3\xa4");
}

TEST(EncodeJsonStringTest, EveryByteIsEscapedAsTheJSONWriterEscapesIt) {
    for (int B = 0; B < 256; ++B) {
        // The byte is added as a char, so zero is kept too, and the letters around it show that
        // nothing beside it is lost.
        const std::string S = std::string("a") + static_cast<char>(B) + "z";
        std::string Written;
        TJSONWriter(Written).String(S);
        // The writer adds the quotes itself, so they are put around the other text before
        // comparing.
        EXPECT_EQ("\"" + EncodeJsonString(S) + "\"", Written) << B;
    }
}

// SOAP -----------------------------------------------------------------------------------

TEST_F(WebMethods, SOAPDummyWebMethod) {
    // Neither the capitals in "SOAP" nor the "m:" prefix may keep the operation from being found.
    auto f = Serve("cls=SOAP", cEnvelopeStart + "<m:DummyWebMethod xmlns:m=\"urn:x\"><DBObject /></m:DummyWebMethod>" +
                                   cEnvelopeEnd);
    EXPECT_EQ(f.Status, "200 OK");
    EXPECT_EQ(Header(f, "Content-Type"), "text/xml");
    TSoapDocument Reply("DummyWebMethodResponse");
    Reply.SetValue(f.Output);
    EXPECT_FALSE(Reply.HasFault());
    // A single child means the message element alone, with no fault beside it.
    EXPECT_EQ(Reply.SoapBody()->ChildCount(), 1);
    EXPECT_EQ(Reply.SoapMessage()->ElementName, "DummyWebMethodResponse");
}

TEST_F(WebMethods, SOAPStubLookUp) {
    // Case ignored, the first stub that publishes a name serves it, attributes after a blank.
    auto f =
        Serve("cls=soap", cEnvelopeStart + "<p:ECHONAME a=\"1\"><Name>x &amp; y</Name></p:ECHONAME>" + cEnvelopeEnd);
    TSoapDocument Reply("ECHONAMEResponse");
    Reply.SetValue(f.Output);
    // Finding "Echo" shows that the first stub answered, and "x & y" that the value was unescaped
    // on reading and escaped again on writing.
    EXPECT_EQ(Reply.SoapMessage()->ChildData("Echo"), "x & y");
    // The operation name becomes an identifier: "." reads as "_".
    f = Serve("cls=soap", cEnvelopeStart + "<Raise.Coded />" + cEnvelopeEnd);
    TSoapDocument Coded("Raise.CodedResponse");
    Coded.SetValue(f.Output);
    EXPECT_EQ(Coded.FaultCode()->ElementData(), "soap:Server");
    EXPECT_EQ(Coded.FaultString()->ElementData(), "coded failure");
    // The number given to RaiseError travels in the detail, as the fault code itself is the
    // general "soap:Server".
    EXPECT_EQ(Coded.Faultdetail()->ChildData("ErrorCode"), "17");
    EXPECT_EQ(Coded.Faultdetail()->ChildData("ErrorMessage"), "coded failure");
    EXPECT_EQ(Coded.SoapBody()->ChildCount(), 2); // fault, then the empty message element
}

TEST_F(WebMethods, SOAPOutputsAreTheTextOfTheirElementTree) {
    auto f = Serve("cls=soap", cEnvelopeStart + "<WriteRows />" + cEnvelopeEnd);
    // The dispatch puts "\r" after the document, which the tree's own text does not have.
    EXPECT_EQ(f.Output, WriteRowsTree() + "\r");
    f = Serve("cls=soap", cEnvelopeStart + "<WriteNothing />" + cEnvelopeEnd);
    TSoapDocument Empty("WriteNothingResponse");
    // The result is not used; the call is there so that the document has its empty message element
    // before its text is taken.
    Empty.SoapMessage();
    EXPECT_EQ(f.Output, Empty.Value() + "\r");
    // A failure after the outputs: the fault, and the outputs written, as the tree gives them.
    f = Serve("cls=soap", cEnvelopeStart + "<WriteRows><Fail /></WriteRows>" + cEnvelopeEnd);
    TSoapDocument Failed("WriteRowsResponse");
    Failed.SetValue(f.Output);
    EXPECT_EQ(Failed.FaultString()->ElementData(), "after the outputs");
    EXPECT_EQ(Failed.SoapMessage()->Children("Records")->ChildCount(), 3);
    TXMLDocument Tree;
    Tree.Clear();
    // The reply is read into a tree and written out again; equal texts mean that it has the very
    // form the tree would write, fault included.
    Tree.SetValue(f.Output);
    EXPECT_EQ(Tree.Value() + "\r", f.Output);
}

TEST_F(WebMethods, SOAPFaults) {
    // BodyChildren is 2 when an operation name could be read, the fault and the message element,
    // and 1 when there is only the fault.
    struct Case {
        std::string Body;
        std::string FaultStart;
        int BodyChildren;
    };
    // For the zero byte the position is counted from 0 over the whole body: "<b>a" is four bytes,
    // so the byte stands at the envelope's length plus 4. Tab, carriage return and line feed are
    // allowed in a value. Bytes that are not UTF-8 are no parse error here, unlike in a JSON
    // request.
    for (const auto& c :
         {Case{cEnvelopeStart + "<Nope />" + cEnvelopeEnd, "Unknown operation \"Nope\"!", 2},
          Case{cEnvelopeStart + cEnvelopeEnd, "Unknown operation \"Unknown\"!", 1},
          Case{"<?xml version=\"1.0\"?><soap:Envelope />", "Unknown operation \"Unknown\"!", 1},
          Case{cEnvelopeStart + "<Nope>", "XML Parse error", 1}, Case{"not xml at all", "XML Parse error", 1},
          Case{"<a>" + std::string(2000, '<'), "XML Parse error", 1},
          Case{cEnvelopeStart + "<b>\xff\xfe</b>" + cEnvelopeEnd, "Unknown operation \"b\"!", 2},
          Case{std::string(600, '<'), "XML Parse error", 1},
          // Control bytes that the reader would drop from a value are refused.
          Case{cEnvelopeStart + "<b>a" + std::string(1, '\0') + "</b>" + cEnvelopeEnd,
               "XML Parse error ( control byte \\x00 at " + std::to_string(cEnvelopeStart.size() + 4) + " )", 1},
          Case{cEnvelopeStart + "<b>a" + std::string(1, '\x01') + "b</b>" + cEnvelopeEnd,
               "XML Parse error ( control byte \\x01 at ", 1},
          Case{cEnvelopeStart + "<b>\ta\r\nb</b>" + cEnvelopeEnd, "Unknown operation \"b\"!", 2}}) {
        auto f = Serve("cls=soap", c.Body);
        EXPECT_EQ(f.Status, "200 OK");
        TSoapDocument Reply;
        Reply.SetValue(f.Output);
        // Searching backwards from position 0 can match only at the start, so the details after
        // the expected text are left open.
        EXPECT_EQ(Reply.FaultString()->ElementData().rfind(c.FaultStart, 0), 0u) << c.Body.substr(0, 40) << "\n"
                                                                                 << f.Output;
        EXPECT_EQ(Reply.SoapBody()->ChildCount(), c.BodyChildren) << c.Body.substr(0, 40);
    }
    // A long text is cut in the fault string and whole in the detail.
    auto f = Serve("cls=soap", cEnvelopeStart + "<RaiseLong />" + cEnvelopeEnd);
    TSoapDocument Reply;
    Reply.SetValue(f.Output);
    EXPECT_EQ(Reply.FaultString()->ElementData(), std::string(255, 'x'));
    EXPECT_EQ(Reply.Faultdetail()->ElementData(), std::string(300, 'x'));
    EXPECT_NE(Root.Capture->Text().find("  |_SOAP METHOD: RaiseLong"), std::string::npos);
}

TEST_F(WebMethods, AParseFaultQuotesOnlyAFewHundredCharactersOfItsLine) {
    // One line of a megabyte with the fault in its middle, and a fault at its very end.
    std::string Filler(500000, 'y');
    // Both bodies hold a million filler characters and still stay under the size limit, so the
    // parser and not the 413 check answers them.
    for (const std::string& Body : {cEnvelopeStart + "<a>" + Filler + "</b>" + Filler + cEnvelopeEnd,
                                    cEnvelopeStart + "<a>" + Filler + Filler + "</b>"}) {
        auto f = Serve("cls=soap", Body);
        EXPECT_NE(f.Output.find("<SOAP-ENV:FaultString>XML Parse error ( expecting \"a\" but found \"b\" )"),
                  std::string::npos);
        // The dots mark that the line was cut before the quoted part.
        EXPECT_NE(f.Output.find("&lt;&lt;...yyy"), std::string::npos);
        EXPECT_NE(f.Output.find("y&lt;/b&gt;"), std::string::npos);
        EXPECT_LT(f.Output.size(), 4000u);
        // The capture is not emptied between the rounds, so in the second one the bound covers the
        // log of both requests.
        EXPECT_LT(Root.Capture->Text().size(), 4000u);
    }
}

TEST_F(WebMethods, RequestTextCannotForgeLogLines) {
    // The URL decodes to real line breaks, once in the method name and once in another parameter,
    // as the log writes both.
    Serve("cls=json&jsonmethod=Nope%0D%0AFATAL%20forged%0Aline%01&x=%0D%0AERROR%20forged", "{}");
    std::string Log = Root.Capture->Text();
    EXPECT_EQ(Log.find("\nFATAL forged"), std::string::npos) << Log;
    EXPECT_EQ(Log.find("\nERROR forged"), std::string::npos) << Log;
    // The breaks in the name appear as visible "\r" and "\n" text, and the only real line end is
    // the log's own after them.
    EXPECT_NE(Log.find("  |_JSON METHOD: Nope\\r\\nFATAL forged\\nline\\x01\r\n"), std::string::npos) << Log;
    EXPECT_NE(Log.find("x=\\r\\nERROR forged"), std::string::npos) << Log;
}

TEST_F(WebMethods, DeeplyNestedEnvelopeIsAFault) {
    // The elements are also never closed, so only the presence of a fault is checked and not its
    // wording.
    std::string Deep;
    for (int i = 0; i < 1000; ++i)
        Deep += "<e>";
    auto f = Serve("cls=soap", cEnvelopeStart + Deep);
    TSoapDocument Reply;
    Reply.SetValue(f.Output);
    EXPECT_TRUE(Reply.HasFault());
}

// Size limits ----------------------------------------------------------------------------

TEST_F(WebMethods, SizeLimits) {
    // With the 11 characters around the value the body is 1048587 bytes, just over a mebibyte.
    std::string Big = "{\"Name\":\"" + std::string(1048576, 'a') + "\"}";
    // Declared too large: refused before reading, in each handler's own reply form.
    auto j = Serve("cls=json&jsonmethod=JSONEcho", Big);
    EXPECT_EQ(j.Output, JSONError("Http Error 413 - Request too large", -1));
    // No read call at all shows that the declared length was enough to refuse the body.
    EXPECT_EQ(j.ReadCalls, 0);
    auto s = Serve("cls=soap", cEnvelopeStart + std::string(1048576, ' ') + cEnvelopeEnd);
    EXPECT_NE(s.Output.find("<SOAP-ENV:FaultString>Http Error 413 - Request too large"), std::string::npos);
    // The number has 23 digits and does not fit 64 bits, yet must count as too large and not wrap
    // to a small value. The page handler answers with a real 413 status, where the JSON and SOAP
    // replies carry the error in their body.
    auto p = Serve("", "x", "PUT", {{"CONTENT_LENGTH", "99999999999999999999999"}});
    EXPECT_EQ(p.Status, "413 Request Entity Too Large");
    EXPECT_NE(p.Output.find("Http Error 413 - Request too large"), std::string::npos);
    // A body sent with GET is counted too.
    auto g = Serve("", std::string(1048576, 'g'), "GET", {{"CONTENT_LENGTH", "1"}});
    // The body is exactly 1048576 bytes and is already too large, although only 1 was declared.
    EXPECT_EQ(g.Status, "413 Request Entity Too Large");
    // Understated, absent, negative: counted while read.
    for (const char* Declared : {"10", "", "-5", "abc"}) {
        // The blank value is passed as a variable that is present, so Serve does not put the true
        // length in its place.
        auto u = Serve("cls=json&jsonmethod=JSONEcho", Big, "POST", {{"CONTENT_LENGTH", Declared}});
        EXPECT_EQ(u.Output, JSONError("Http Error 413 - Request too large", -1)) << Declared;
    }
    // Under the limit is served.
    EXPECT_EQ(Serve("cls=json&jsonmethod=JSONEcho", "{\"Name\":\"ok\"}").Output, "{\"Echo\":\"ok\"}");
}

} // namespace
} // namespace ombrel
