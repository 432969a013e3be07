/*
 * Drives one request the way an ISAPI extension would and compares the exact bytes that reach the
 * client. A test builds a request record, gives it to TExtensionRequest with a fake connection,
 * and calls PrepareBody, which either loads the start of the body or answers the client itself.
 * After that it works through the callbacks of the control block, and Finish sends what is still
 * held back. Whether the connection can carry another request is asked after Finish, because
 * unread body and unframed output both decide it. The last test uses real sockets instead, since
 * it checks how a closed or reset peer is recognised.
 */
#include "ConnectionClose.h"
#include "ExtensionRequest.h"
#include "SocketPair.h"

#include <gtest/gtest.h>

#include <cstring>

#include <poll.h>

namespace ombrel::host {
namespace {

// A client that sends Body in reads of at most Step bytes and keeps what the host sends.
class TFakeConnection : public IClientConnection {
public:
    std::string Body;
    // The default is larger than the bodies used here, so a read is then cut short by the caller's
    // size or the body's end alone.
    std::size_t Step = 1 << 30;
    // Also tells how many bytes the host has pulled so far, which is how the tests prove that
    // nothing was read too early.
    std::size_t Pos = 0;
    bool FailReads = false;
    std::string Sent;
    // Gives -1 for a failed read and 0 once Pos has reached the end of Body, whatever length the
    // request announced. That gap lets a test play a client that stops early.
    long ReadBody(void* Buffer, std::size_t Size) override {
        if (FailReads)
            return -1;
        std::size_t n = std::min({Size, Step, Body.size() - Pos});
        std::memcpy(Buffer, Body.data() + Pos, n);
        Pos += n;
        return static_cast<long>(n);
    }
    bool Send(const void* Data, std::size_t Size) override {
        // Sends of head and body are joined in order, so tests compare the whole reply and not how
        // it was split into calls.
        Sent.append(static_cast<const char*>(Data), Size);
        return true;
    }
    bool Connected() override { return !Gone; }
    bool Gone = false;
};

// An HTTP/1.1 request that does not ask to keep the connection, so plain replies to it carry
// "Connection: close". X-Multi comes twice in different case to show that such headers are joined.
TRequestInfo Get(std::string Path = "/a b", std::string Query = "x=%20") {
    TRequestInfo Info;
    Info.Method = "GET";
    Info.Path = std::move(Path);
    Info.QueryString = std::move(Query);
    Info.HttpVersion = "1.1";
    Info.RemoteAddress = "127.0.0.1";
    Info.RemotePort = 40000;
    Info.LocalAddress = "127.0.0.1";
    Info.LocalPort = 8080;
    Info.Headers = {{"Host", "example.test:8080"}, {"User-Agent", "t"}, {"X-Multi", "1"}, {"x-multi", "2"}};
    return Info;
}

// A chunked body has no length up front: pass -1 with Chunked set. Length is what the client
// announces and need not match what the fake connection delivers.
TRequestInfo Post(long long Length, bool Chunked = false) {
    TRequestInfo Info = Get("/post", "");
    Info.Method = "POST";
    Info.ContentLength = Length;
    Info.Chunked = Chunked;
    Info.Headers.emplace_back("Content-Type", "application/octet-stream");
    return Info;
}

std::string Var(TExtensionRequest& r, const char* Name) {
    char Buffer[256];
    uint32_t Size = sizeof Buffer;
    auto& e = r.Ecb();
    if (!e.GetServerVariable(e.ConnID, Name, Buffer, &Size))
        return "<none>";
    EXPECT_EQ(Size, std::strlen(Buffer) + 1);
    return Buffer;
}

// Collects the body as an extension must: first the cbAvailable bytes already in the block, then
// ReadClient until it succeeds with a size of 0, which marks the end.
std::string ReadWholeBody(TExtensionRequest& r, uint32_t Step) {
    auto& e = r.Ecb();
    std::string Body(reinterpret_cast<const char*>(e.lpbData), e.cbAvailable);
    for (;;) {
        std::string Block(Step, '\0');
        // Set again in each round, because ReadClient overwrites it with the number of bytes it
        // gave.
        uint32_t Size = Step;
        EXPECT_TRUE(e.ReadClient(e.ConnID, Block.data(), &Size));
        if (Size == 0)
            return Body;
        Body.append(Block, 0, Size);
    }
}

bool SendHeaders(TExtensionRequest& r, const char* Status, const char* Headers) {
    auto& e = r.Ecb();
    // The status line travels in the buffer argument and the header text in the last one. The
    // casts are there because the callback takes pointers to non-const data.
    return e.ServerSupportFunction(e.ConnID, HSE_REQ_SEND_RESPONSE_HEADER, const_cast<char*>(Status), nullptr,
                                   const_cast<char*>(Headers));
}

bool Write(TExtensionRequest& r, std::string_view Text) {
    auto& e = r.Ecb();
    uint32_t n = static_cast<uint32_t>(Text.size());
    return e.WriteClient(e.ConnID, Text.data(), &n, 0);
}

void Flush(TExtensionRequest& r) {
    auto& e = r.Ecb();
    // The flag is the pointer value itself, 1 for on; it is not the address of a flag.
    EXPECT_TRUE(
        e.ServerSupportFunction(e.ConnID, HSE_REQ_SET_FLUSH_FLAG, reinterpret_cast<void*>(1), nullptr, nullptr));
}

TEST(ExtensionRequest, BlockFieldsAndServerVariables) {
    // Declared before the request that sends through it, so it is destroyed after it.
    TFakeConnection c;
    TExtensionRequest r(Get(), c);
    ASSERT_TRUE(r.PrepareBody());
    auto& e = r.Ecb();
    EXPECT_EQ(e.cbSize, sizeof(EXTENSION_CONTROL_BLOCK));
    EXPECT_STREQ(e.lpszMethod, "GET");
    EXPECT_STREQ(e.lpszPathInfo, "/a b");
    EXPECT_STREQ(e.lpszQueryString, "x=%20");
    EXPECT_EQ(e.cbTotalBytes, 0u);
    struct Case {
        const char* Name;
        const char* Value;
    };
    // The path is passed on decoded while the query keeps its %20. SERVER_NAME is the Host header
    // without its port. A missing Content-Type gives an empty value, but a missing Cookie header
    // gives no variable at all.
    for (auto [Name, Value] :
         {Case{"URL", "/a b"}, Case{"PATH_INFO", "/a b"}, Case{"QUERY_STRING", "x=%20"}, Case{"REQUEST_METHOD", "GET"},
          Case{"HTTP_HOST", "example.test:8080"}, Case{"HTTP_USER_AGENT", "t"}, Case{"HTTP_X_MULTI", "1, 2"},
          Case{"SERVER_NAME", "example.test"}, Case{"SERVER_PORT", "8080"}, Case{"SERVER_PORT_SECURE", "0"},
          Case{"REMOTE_ADDR", "127.0.0.1"}, Case{"REMOTE_PORT", "40000"}, Case{"CONTENT_LENGTH", "0"},
          Case{"CONTENT_TYPE", ""}, Case{"SERVER_PROTOCOL", "HTTP/1.1"}, Case{"HTTP_COOKIE", "<none>"},
          Case{"NO_SUCH_VARIABLE", "<none>"}})
        EXPECT_EQ(Var(r, Name), Value) << Name;
}

TEST(ExtensionRequest, VariablesOfSeveralOrNoHeadersCarryEachValue) {
    // Longer than the 256 bytes Var has room for, which is why this test looks the variables up
    // with its own buffer of 512.
    const std::string Long(300, 'v');
    struct Case {
        std::vector<std::pair<std::string, std::string>> Headers;
        const char* Name;
        std::string Value;
    };
    // Values are joined in the order they came, empty ones included, hence ", 2". A header with an
    // underscore in its own name is left out: X_Forwarded_For would otherwise be taken for
    // X-Forwarded-For, as both turn into the same variable. SERVER_NAME keeps the brackets of an
    // IPv6 host and falls back to the local address when Host is empty or absent. Of two
    // Content-Type headers the first counts.
    for (const auto& [Headers, Name, Value] : std::vector<Case>{
             {{{"X-A", "1"}, {"X-A", "2"}, {"x-a", Long}}, "HTTP_X_A", "1, 2, " + Long},
             {{{"X-A", ""}, {"X-B", "b"}, {"X-A", "2"}}, "HTTP_X_A", ", 2"},
             {{{"X-A", ""}}, "HTTP_X_A", ""},
             {{{"X-A", Long}}, "HTTP_X_A", Long},
             {{{"X-A", "1"}}, "HTTP_X_B", "<none>"},
             {{{"X-A", "1"}}, "HTTP_", "<none>"},
             {{{"X_A", "1"}}, "HTTP_X_A", "<none>"},
             {{{"X-Forwarded-For", "10.0.0.9"}, {"X_Forwarded_For", "10.6.6.6"}}, "HTTP_X_FORWARDED_FOR", "10.0.0.9"},
             {{{"X-A", "1"}, {"Y", "2"}}, "ALL_HTTP", "HTTP_X_A:1\nHTTP_Y:2\n"},
             {{}, "ALL_HTTP", ""},
             {{{"Host", "[::1]:8080"}}, "SERVER_NAME", "[::1]"},
             {{{"Host", "name"}}, "SERVER_NAME", "name"},
             {{{"Host", ""}}, "SERVER_NAME", "127.0.0.1"},
             {{}, "SERVER_NAME", "127.0.0.1"},
             {{{"content-type", "text/plain"}, {"Content-Type", "text/html"}}, "CONTENT_TYPE", "text/plain"},
             {{}, "SCRIPT_NAME", ""},
             {{}, "SERVER_SOFTWARE", "ombrel-host"},
             {{}, "HTTPS", "off"},
             {{}, "LOCAL_ADDR", "127.0.0.1"},
             {{}, "REMOTE_HOST", "127.0.0.1"},
         }) {
        TFakeConnection c;
        TRequestInfo Info = Get();
        Info.Headers = Headers;
        TExtensionRequest r(std::move(Info), c);
        ASSERT_TRUE(r.PrepareBody());
        char Buffer[512];
        uint32_t Size = sizeof Buffer;
        auto& e = r.Ecb();
        const bool Found = e.GetServerVariable(e.ConnID, Name, Buffer, &Size);
        EXPECT_EQ(Found ? std::string(Buffer) : "<none>", Value) << Name;
        // For a variable not found, the size is not checked: both sides are then the same
        // expression.
        EXPECT_EQ(Found ? Size : Value.size() + 1, Value.size() + 1) << Name;
    }
}

TEST(ExtensionRequest, VariableLargerThanTheBufferGivesTheSizeNeeded) {
    TFakeConnection c;
    TExtensionRequest r(Get(), c);
    ASSERT_TRUE(r.PrepareBody());
    char Small[4];
    uint32_t Size = sizeof Small;
    auto& e = r.Ecb();
    EXPECT_FALSE(e.GetServerVariable(e.ConnID, "HTTP_HOST", Small, &Size));
    // 17 characters and the final zero byte: the caller is told to come back with room for 18.
    EXPECT_EQ(Size, std::strlen("example.test:8080") + 1);
    EXPECT_FALSE(e.GetServerVariable(e.ConnID, nullptr, Small, &Size));
}

// A body longer than the block is left whole to the extension, so it can refuse a length it will
// not take before any of it was read.
TEST(ExtensionRequest, BodyThatFitsTheBlockIsPreloadedALongerOnePulledByReadClient) {
    // The lengths sit on both sides of 1024 and of the preload limit, where an error by one would
    // show.
    for (std::size_t Length :
         {std::size_t(1), 1023ul, 1024ul, 1025ul, cPreloadLimit - 1, cPreloadLimit, cPreloadLimit + 1, 200000ul}) {
        TFakeConnection c;
        for (std::size_t i = 0; i < Length; ++i)
            c.Body += static_cast<char>('a' + i % 26);
        // A body of 1023 bytes arrives as 300, 300, 300 and 123, so PrepareBody has to go on
        // reading after a short read.
        c.Step = Length < 2000 ? 300 : 7000; // the client delivers in pieces
        TExtensionRequest r(Post(static_cast<long long>(Length)), c);
        ASSERT_TRUE(r.PrepareBody());
        EXPECT_EQ(r.Ecb().cbTotalBytes, Length);
        // All or nothing: at the limit the whole body is in the block, one byte more and the block
        // holds none of it.
        EXPECT_EQ(r.Ecb().cbAvailable, Length <= cPreloadLimit ? Length : 0);
        EXPECT_EQ(c.Pos, Length <= cPreloadLimit ? Length : 0);
        EXPECT_EQ(ReadWholeBody(r, 1000), c.Body) << Length;
        EXPECT_EQ(Var(r, "CONTENT_LENGTH"), std::to_string(Length));
        EXPECT_EQ(Var(r, "CONTENT_TYPE"), "application/octet-stream");
    }
}

TEST(ExtensionRequest, ChunkedBodyIsAKnownLengthWhenItFitsTheBlockElseReadOnDemand) {
    TFakeConnection Small;
    Small.Body = "hello world";
    TExtensionRequest r1(Post(-1, true), Small);
    ASSERT_TRUE(r1.PrepareBody());
    // The end of the chunks was reached while preloading, so the length is known before the
    // extension runs and is given like an announced one.
    EXPECT_EQ(r1.Ecb().cbTotalBytes, 11u);
    EXPECT_EQ(Var(r1, "CONTENT_LENGTH"), "11");
    EXPECT_EQ(ReadWholeBody(r1, 100), "hello world");

    // 100 MB in chunks: the block says "unknown length" and nothing is read beyond the preload
    // until the extension asks.
    TFakeConnection Big;
    Big.Body = std::string(100'000'000, 'z');
    Big.Step = 16384;
    TExtensionRequest r2(Post(-1, true), Big);
    ASSERT_TRUE(r2.PrepareBody());
    EXPECT_EQ(r2.Ecb().cbTotalBytes, HSE_UNKNOWN_LENGTH);
    // Unlike a long body with an announced length, a chunked one has its start preloaded: its size
    // shows only by reading.
    EXPECT_EQ(r2.Ecb().cbAvailable, cPreloadLimit);
    EXPECT_EQ(Big.Pos, cPreloadLimit);
    EXPECT_EQ(Var(r2, "CONTENT_LENGTH"), "<none>");
    char Block[4096];
    uint32_t Size = sizeof Block;
    ASSERT_TRUE(r2.Ecb().ReadClient(r2.Ecb().ConnID, Block, &Size));
    EXPECT_EQ(Size, sizeof Block);
    // The client could deliver 16384 bytes at once, but just the 4096 asked for are taken from it.
    EXPECT_EQ(Big.Pos, cPreloadLimit + sizeof Block);
    r2.Finish(HSE_STATUS_SUCCESS);
    EXPECT_FALSE(r2.KeepConnection()); // the rest of the body was left unread

    TFakeConnection Whole;
    Whole.Body = std::string(200000, 'w');
    Whole.Step = 7000;
    TExtensionRequest r3(Post(-1, true), Whole);
    ASSERT_TRUE(r3.PrepareBody());
    // The preloaded start and the blocks read later must join without a gap or a repeated byte.
    EXPECT_EQ(ReadWholeBody(r3, 4096), Whole.Body);
}

TEST(ExtensionRequest, BodiesTooLargeOrBrokenAreAnsweredBeforeTheCall) {
    // 4294967295 is the largest number 32 bits can hold and is already refused; 5,000,000,000 does
    // not fit at all. Big has no body, as the announced length alone decides.
    for (long long Length : {5'000'000'000LL, 4294967295LL}) {
        TFakeConnection Big;
        TExtensionRequest r1(Post(Length), Big);
        EXPECT_FALSE(r1.PrepareBody());
        EXPECT_EQ(r1.StatusCode(), 413);
        // rfind from position 0 finds a match only at the very start, so this checks how the reply
        // begins.
        EXPECT_EQ(Big.Sent.rfind("HTTP/1.1 413 ", 0), 0u);
        EXPECT_NE(Big.Sent.find("Connection: close\r\n"), std::string::npos);
    }

    TFakeConnection Broken;
    // The body is chunked, so PrepareBody must read to learn its size, and the failed read becomes
    // a 400.
    Broken.FailReads = true;
    TExtensionRequest r3(Post(-1, true), Broken);
    EXPECT_FALSE(r3.PrepareBody());
    EXPECT_EQ(r3.StatusCode(), 400);
    EXPECT_FALSE(r3.KeepConnection());
}

TEST(ExtensionRequest, BodyThatEndsBeforeItsLengthIsRefusedOrFailsTheRead) {
    TFakeConnection c;
    c.Body = "short";
    // 100 bytes fit the block, so PrepareBody reads them itself and meets the end after 5.
    TExtensionRequest r(Post(100), c);
    EXPECT_FALSE(r.PrepareBody());
    EXPECT_EQ(r.StatusCode(), 400);
    EXPECT_FALSE(r.KeepConnection());

    // Longer than the block, so left to the extension: its read fails instead of ending early.
    TFakeConnection Long;
    Long.Body = std::string(10, 'l');
    TExtensionRequest rl(Post(100000), Long);
    ASSERT_TRUE(rl.PrepareBody());
    char Block[100];
    uint32_t Size = sizeof Block;
    // A short read is a success: 10 of the 100,000 announced bytes came. The next read meets the
    // end with 99,990 still due and must fail, as a size of 0 would pass for a complete body.
    EXPECT_TRUE(rl.Ecb().ReadClient(rl.Ecb().ConnID, Block, &Size));
    EXPECT_EQ(Size, 10u);
    Size = sizeof Block;
    EXPECT_FALSE(rl.Ecb().ReadClient(rl.Ecb().ConnID, Block, &Size));
    rl.Finish(HSE_STATUS_SUCCESS);
    EXPECT_FALSE(rl.KeepConnection());
}

TEST(ExtensionRequest, KeptConnectionsGetFramedRepliesAndEndWhenTheyCannot) {
    // Takes the request by value, so the caller's record stays without KeepAlive.
    auto Kept = [](TRequestInfo Info) {
        Info.KeepAlive = true;
        return Info;
    };
    TFakeConnection c;
    TExtensionRequest r(Kept(Get()), c);
    ASSERT_TRUE(r.PrepareBody());
    // The extension's own "Connection: close" is dropped from the reply: the host decides about
    // the connection.
    SendHeaders(r, "200 OK", "Connection: close\r\nContent-Type: text/plain");
    Write(r, "ok");
    r.Finish(HSE_STATUS_SUCCESS);
    EXPECT_EQ(c.Sent, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok");
    EXPECT_TRUE(r.KeepConnection());
    EXPECT_FALSE(r.MustEndConnection());

    TFakeConnection c10;
    TRequestInfo Old = Kept(Get());
    Old.HttpVersion = "1.0";
    TExtensionRequest r10(Old, c10);
    ASSERT_TRUE(r10.PrepareBody());
    r10.Finish(HSE_STATUS_SUCCESS);
    // HTTP/1.0 closes by default, so keeping the connection has to be said aloud; the 1.1 reply
    // above needs no such line.
    EXPECT_EQ(c10.Sent, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: keep-alive\r\n\r\n");
    EXPECT_TRUE(r10.KeepConnection());

    // Chunked output keeps the connection; an unframed stream (HTTP/1.0) ends it.
    TFakeConnection cs;
    TExtensionRequest rs(Kept(Get()), cs);
    ASSERT_TRUE(rs.PrepareBody());
    // Without a length known at the flush, chunks mark where the reply ends, and the client can
    // find the next one behind it.
    Flush(rs);
    Write(rs, "x");
    rs.Finish(HSE_STATUS_SUCCESS);
    EXPECT_TRUE(rs.KeepConnection());
    TFakeConnection cu;
    TExtensionRequest ru(Old, cu);
    ASSERT_TRUE(ru.PrepareBody());
    // HTTP/1.0 has no chunks, so only the end of the connection can end this reply.
    Flush(ru);
    Write(ru, "x");
    ru.Finish(HSE_STATUS_SUCCESS);
    EXPECT_NE(cu.Sent.find("Connection: close\r\n"), std::string::npos);
    EXPECT_FALSE(ru.KeepConnection());
    EXPECT_TRUE(ru.MustEndConnection()); // the client would wait for another reply

    // A client that did not ask to keep the connection: the listener closes it by itself.
    TFakeConnection cc;
    TExtensionRequest rc(Get(), cc);
    ASSERT_TRUE(rc.PrepareBody());
    rc.Finish(HSE_STATUS_SUCCESS);
    EXPECT_FALSE(rc.KeepConnection());
    // MustEndConnection is for a client that expects to go on; here both sides already know the
    // connection ends.
    EXPECT_FALSE(rc.MustEndConnection());

    // A body the extension did not read: the reply says the connection ends.
    TFakeConnection cb;
    cb.Body = std::string(100000, 'b');
    TExtensionRequest rb(Kept(Post(100000)), cb);
    ASSERT_TRUE(rb.PrepareBody());
    // The 100,000 bytes left unread would be taken for the next request if the connection were
    // kept.
    rb.Finish(HSE_STATUS_SUCCESS);
    EXPECT_NE(cb.Sent.find("Connection: close\r\n"), std::string::npos);
    EXPECT_FALSE(rb.KeepConnection());
    EXPECT_TRUE(rb.MustEndConnection());

    // A body read to its end keeps it.
    TFakeConnection cr;
    cr.Body = std::string(100000, 'r');
    TExtensionRequest rr(Kept(Post(100000)), cr);
    ASSERT_TRUE(rr.PrepareBody());
    EXPECT_EQ(ReadWholeBody(rr, 8192), cr.Body);
    rr.Finish(HSE_STATUS_SUCCESS);
    EXPECT_TRUE(rr.KeepConnection());
}

TEST(ExtensionRequest, BufferedOutputGetsAContentLength) {
    TFakeConnection c;
    TExtensionRequest r(Get(), c);
    ASSERT_TRUE(r.PrepareBody());
    // The extension's Content-Length of 999 is replaced by the count of what was written: 3 bytes
    // for "<p>" and 8 for "gone</p>" make 11.
    EXPECT_TRUE(
        SendHeaders(r, "404 Not Found", "Content-Type: text/html\r\nContent-Length: 999\r\nSet-Cookie: a=1\r\n\r\n"));
    EXPECT_FALSE(SendHeaders(r, "200 OK", "")); // only once
    EXPECT_TRUE(Write(r, "<p>"));
    EXPECT_TRUE(Write(r, "gone</p>"));
    EXPECT_TRUE(c.Sent.empty()); // nothing leaves before the end
    r.Finish(HSE_STATUS_SUCCESS);
    EXPECT_EQ(c.Sent, "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nSet-Cookie: a=1\r\n"
                      "Content-Length: 11\r\nConnection: close\r\n\r\n<p>gone</p>");
    EXPECT_EQ(r.StatusCode(), 404);
}

// A thread's replies are made in room it keeps: each one sent carries only its own head and body,
// after a longer one and after one larger than the room kept.
TEST(ExtensionRequest, RepliesInARowCarryOnlyTheirOwnText) {
    // The order matters: 5 bytes follow 3000 and none follow 200,000, so anything left from the
    // reply before would show.
    for (const std::size_t Size :
         {std::size_t{3000}, std::size_t{5}, std::size_t{200000}, std::size_t{0}, std::size_t{1500}}) {
        TFakeConnection c;
        TExtensionRequest r(Get(), c);
        ASSERT_TRUE(r.PrepareBody());
        // Each size gives another letter, such as 'k' for 3000 and 'f' for 5, so text left over
        // from another reply cannot pass for this one's.
        const std::string Body(Size, static_cast<char>('a' + Size % 26));
        EXPECT_TRUE(Write(r, Body));
        r.Finish(HSE_STATUS_SUCCESS);
        EXPECT_EQ(c.Sent,
                  "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(Size) + "\r\nConnection: close\r\n\r\n" + Body)
            << Size;
    }
}

TEST(ExtensionRequest, HeaderTextSplitsAtEveryLineBreak) {
    struct Case {
        const char* Given;
        const char* Lines; // as the reply's head carries them
    };
    // CR, LF and CRLF each end a line, and empty lines vanish, since one sent as given would end
    // the head too early. The framing headers Content-Length, Connection and Transfer-Encoding are
    // dropped in any case of letters, because the host writes its own.
    for (auto [Given, Lines] : {
             Case{"", ""},
             Case{"A: 1", "A: 1\r\n"},
             Case{"A: 1\r\nB: 2\r\n\r\n", "A: 1\r\nB: 2\r\n"},
             Case{"A: 1\nB: 2\rC: 3", "A: 1\r\nB: 2\r\nC: 3\r\n"},
             Case{"\r\n\n\rA: 1\r\r\nB: 2\n\r", "A: 1\r\nB: 2\r\n"},
             Case{"A: 1\r\nContent-Length: 9\r\nconnection: close\nTransfer-Encoding: x\rB: 2", "A: 1\r\nB: 2\r\n"},
         }) {
        TFakeConnection c;
        TExtensionRequest r(Get(), c);
        ASSERT_TRUE(r.PrepareBody());
        EXPECT_TRUE(SendHeaders(r, "200 OK", Given));
        EXPECT_TRUE(Write(r, "ok"));
        r.Finish(HSE_STATUS_SUCCESS);
        EXPECT_EQ(c.Sent,
                  std::string("HTTP/1.1 200 OK\r\n") + Lines + "Content-Length: 2\r\nConnection: close\r\n\r\nok")
            << Given;
    }
}

TEST(ExtensionRequest, FlushSwitchesToChunkedOutput) {
    TFakeConnection c;
    TExtensionRequest r(Get(), c);
    ASSERT_TRUE(r.PrepareBody());
    // Output may be written before the headers are set; it waits in the buffer and still follows
    // the head.
    EXPECT_TRUE(Write(r, "early"));
    EXPECT_TRUE(SendHeaders(r, "200 OK", "Content-Type: text/plain"));
    Flush(r);
    const std::string Head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n"
                             "Connection: close\r\n\r\n5\r\nearly\r\n";
    EXPECT_EQ(c.Sent, Head); // buffered output leaves at the flush
    EXPECT_TRUE(Write(r, "0123456789abcdef!"));
    // An empty write must send no chunk, because a chunk of size 0 ends the body.
    EXPECT_TRUE(Write(r, ""));
    r.Finish(HSE_STATUS_SUCCESS);
    // Chunk sizes are hexadecimal: the 17 bytes written give "11". Finish adds the closing chunk
    // of size 0.
    EXPECT_EQ(c.Sent, Head + "11\r\n0123456789abcdef!\r\n0\r\n\r\n");
}

TEST(ExtensionRequest, FlushWithAContentLengthOrForHttp10StreamsUnchunked) {
    TFakeConnection c;
    TExtensionRequest r(Get(), c);
    ASSERT_TRUE(r.PrepareBody());
    Flush(r);
    // After a flush the host cannot count the body before the head leaves, so here the extension's
    // own length is kept and frames the reply in place of chunks.
    EXPECT_TRUE(SendHeaders(r, "200 OK", "Content-Length: 2"));
    EXPECT_TRUE(Write(r, "ok"));
    r.Finish(HSE_STATUS_SUCCESS);
    EXPECT_EQ(c.Sent, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");

    TFakeConnection c10;
    TRequestInfo Old = Get();
    Old.HttpVersion = "1.0";
    TExtensionRequest r10(Old, c10);
    ASSERT_TRUE(r10.PrepareBody());
    Flush(r10);
    EXPECT_TRUE(Write(r10, "raw"));
    r10.Finish(HSE_STATUS_SUCCESS);
    // Neither a length nor chunks: the text goes out as it is and the close marks its end.
    EXPECT_EQ(c10.Sent, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nraw");
}

TEST(ExtensionRequest, FailureWithNothingSentIsA500) {
    for (uint32_t Result : {HSE_STATUS_FAILURE, HSE_STATUS_ERROR}) {
        TFakeConnection c;
        TExtensionRequest r(Get(), c);
        ASSERT_TRUE(r.PrepareBody());
        r.Finish(Result);
        EXPECT_EQ(r.StatusCode(), 500);
        EXPECT_EQ(c.Sent.rfind("HTTP/1.1 500 Internal Server Error\r\n", 0), 0u);
    }
    // A failure after a reply was composed keeps that reply.
    TFakeConnection c;
    TExtensionRequest r(Get(), c);
    ASSERT_TRUE(r.PrepareBody());
    // Nothing has left yet, but a status was set, and that is enough for the failure not to
    // replace it with a 500.
    SendHeaders(r, "503 Service Unavailable", "");
    r.Finish(HSE_STATUS_FAILURE);
    EXPECT_EQ(r.StatusCode(), 503);
}

TEST(ExtensionRequest, HeadRepliesCarryNoBody) {
    TFakeConnection c;
    TRequestInfo Head = Get();
    Head.Method = "HEAD";
    TExtensionRequest r(Head, c);
    ASSERT_TRUE(r.PrepareBody());
    SendHeaders(r, "200 OK", "");
    Write(r, "body");
    r.Finish(HSE_STATUS_SUCCESS);
    // The 4 bytes written are counted for Content-Length but not sent, as HTTP requires of a reply
    // to HEAD.
    EXPECT_EQ(c.Sent, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\n");
}

TEST(ExtensionRequest, BadCallsAreRefused) {
    TFakeConnection c;
    TExtensionRequest r(Get(), c);
    ASSERT_TRUE(r.PrepareBody());
    auto& e = r.Ecb();
    EXPECT_FALSE(e.ServerSupportFunction(e.ConnID, 9999, nullptr, nullptr, nullptr));
    // A line break in the status would let its text add a header of its own to the reply.
    EXPECT_FALSE(SendHeaders(r, "200 OK\r\nInjected: 1", ""));
    uint32_t n = 3;
    // The count says 3 bytes, but there is no buffer to take them from.
    EXPECT_FALSE(e.WriteClient(e.ConnID, nullptr, &n, 0));
    EXPECT_FALSE(e.ReadClient(e.ConnID, nullptr, &n));
}

// The extension asks, from any thread, whether the client is still there: the connection answers.
TEST(ExtensionRequest, IsConnectedAnswersWhatTheConnectionSays) {
    TFakeConnection c;
    TExtensionRequest r(Get(), c);
    ASSERT_TRUE(r.PrepareBody());
    auto& e = r.Ecb();
    for (bool Gone : {false, true}) {
        c.Gone = Gone;
        // Starts as neither answer, so the check below fails if the call leaves it untouched.
        ISAPI_BOOL Connected = 7;
        EXPECT_TRUE(e.ServerSupportFunction(e.ConnID, HSE_REQ_IS_CONNECTED, &Connected, nullptr, nullptr));
        EXPECT_EQ(Connected, Gone ? 0 : 1);
    }
    EXPECT_FALSE(e.ServerSupportFunction(e.ConnID, HSE_REQ_IS_CONNECTED, nullptr, nullptr, nullptr));
}

// A client is gone once it closed or reset its end; bytes it sent (a next request) or nothing at
// all mean it is there, and the look takes none of its bytes.
TEST(ExtensionRequest, PeerClosedSeesTheClientsEnd) {
    // In "sent, then closed" the client still counts as present: the unread byte comes before the
    // end of the stream and hides it.
    const struct {
        const char* What;
        bool Sends, Closes, Resets, Closed;
    } Cases[] = {
        {"quiet", false, false, false, false}, {"sent a byte", true, false, false, false},
        {"closed", false, true, false, true},  {"sent, then closed", true, true, false, false},
        {"reset", false, false, true, true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        TSocketPair Pair;
        if (C.Sends) {
            ASSERT_EQ(send(Pair.Client, "x", 1, 0), 1);
        }
        if (C.Resets) {
            // Lingering switched on with a time of 0 makes close send a reset instead of the usual
            // end.
            const linger Abort{1, 0};
            setsockopt(Pair.Client, SOL_SOCKET, SO_LINGER, &Abort, sizeof Abort);
        }
        if (C.Closes || C.Resets) {
            close(Pair.Client);
            // The closed number is given up, since the system may hand it to another socket.
            Pair.Client = -1;
        }
        // What the client did has reached the server's end once it polls readable.
        pollfd Wait{Pair.Server, POLLIN, 0};
        // A quiet client is left out, as nothing would arrive and the poll would wait its full 10
        // seconds.
        if (C.Sends || C.Closes || C.Resets) {
            ASSERT_EQ(poll(&Wait, 1, 10000), 1);
        }
        EXPECT_EQ(PeerClosed(Pair.Server), C.Closed);
        // Asked again to show that the first look changed nothing that the answer depends on.
        EXPECT_EQ(PeerClosed(Pair.Server), C.Closed);
        if (C.Sends) {
            char Byte = 0;
            EXPECT_EQ(recv(Pair.Server, &Byte, 1, MSG_DONTWAIT), 1);
        }
    }
}

} // namespace
} // namespace ombrel::host
