/*
 * Checks the functions that decide where an HTTP request ends, how its body is framed and whether
 * its connection may be kept. The tests run on literal text, with no socket or host process, and
 * share no state. Header lists go to FramingFault and ClientKeepsAlive, raw head text to
 * HeadLength and HeaderLines, and raw body text to ScanChunked. ScanChunked is also called
 * repeatedly on growing input, with its position carried between calls in variables the caller
 * owns.
 */
#include "RequestFraming.h"

#include <gtest/gtest.h>

namespace ombrel::host {
namespace {

TEST(RequestFraming, AmbiguousBodyFramingIsRefused) {
    struct Case {
        THeaderList Headers;
        // True when FramingFault must return a non-empty text; an empty one means the framing is
        // accepted.
        bool Refused;
    };
    // Repeated lengths pass when their texts match once blanks are trimmed: "5" twice passes, but
    // "5" with "05" is refused although the numbers are equal. A vertical tab is not trimmed, so
    // it spoils "chunked". A length beside a transfer coding is refused in either order.
    for (const auto& [Headers, Refused] : std::vector<Case>{
             {{{"Host", "x"}}, false},
             {{{"Content-Length", "5"}}, false},
             {{{"Content-Length", "5"}, {"content-length", "5"}}, false},
             {{{"Transfer-Encoding", "chunked"}}, false},
             {{{"transfer-encoding", "Chunked"}}, false},
             {{{"Content-Length", "0"}, {"Content-Length", "5"}}, true},
             {{{"Content-Length", "5, 6"}}, true},
             {{{"Content-Length", "+5"}}, true},
             {{{"Content-Length", ""}}, true},
             {{{"Content-Length", "5"}, {"Transfer-Encoding", "chunked"}}, true},
             {{{"Transfer-Encoding", "chunked"}, {"Content-Length", "5"}}, true},
             {{{"Transfer-Encoding", "gzip"}}, true},
             {{{"Transfer-Encoding", "gzip, chunked"}}, true},
             {{{"Transfer-Encoding", "chunked"}, {"Transfer-Encoding", "chunked"}}, true},
             {{{"Transfer-Encoding", "identity"}}, true},
             {{{"Transfer-Encoding", "chunked\x0b"}}, true},
             {{{"Content-Length", " 5 ,\t5"}}, false},
             {{{"Content-Length", "5,"}}, true},
             {{{"Content-Length", "5"}, {"Content-Length", "05"}}, true},
             {{{"Transfer-Encoding", " chunked\t"}}, false},
             {{{"Transfer-Encoding", "chunked,"}}, true},
             {{{"Transfer-Encoding", "chunked, gzip"}}, true},
             {{{"Transfer-Encoding", "chunk"}}, true},
             {{{"Transfer-Encoding", "chunkedx"}}, true},
         })
        EXPECT_EQ(!FramingFault(Headers).empty(), Refused) << ::testing::PrintToString(Headers);
}

TEST(RequestFraming, KeepAliveFollowsTheVersionAndTheConnectionHeader) {
    // Without a Connection header the version decides.
    EXPECT_TRUE(ClientKeepsAlive("1.1", {{"Host", "x"}}));
    EXPECT_FALSE(ClientKeepsAlive("1.0", {{"Host", "x"}}));
    EXPECT_TRUE(ClientKeepsAlive("1.0", {{"Connection", "Keep-Alive"}}));
    EXPECT_FALSE(ClientKeepsAlive("1.1", {{"Connection", "close"}}));
    // Once a Connection header is present, 1.1 no longer keeps by default: a value lacking
    // keep-alive ends the connection even if it does not say close.
    EXPECT_FALSE(ClientKeepsAlive("1.1", {{"connection", "Upgrade"}}));
    EXPECT_TRUE(ClientKeepsAlive("1.1", {{"Connection", "TE, keep-alive"}}));
    // In one list, keep-alive wins over close.
    EXPECT_TRUE(ClientKeepsAlive("1.0", {{"Connection", " Keep-Alive\t, close"}}));
    EXPECT_TRUE(ClientKeepsAlive("1.0", {{"Connection", "TE"}, {"Connection", "keep-alive"}}));
    // The whole token must match, so neither a longer nor a shorter word counts.
    EXPECT_FALSE(ClientKeepsAlive("1.0", {{"Connection", "keep-alives"}}));
    EXPECT_FALSE(ClientKeepsAlive("1.1", {{"Connection", "keep"}}));
}

TEST(RequestFraming, AHeadEndsAtItsFirstBlankLine) {
    const std::size_t None = std::string_view::npos;
    // The length includes the blank line and nothing after it: 16 bytes of request line, 9 of Host
    // and 2 of blank line give 27, without "body". A trailing lone \r leaves the head unfinished.
    for (const auto& [Received, Length] : std::vector<std::pair<std::string, std::size_t>>{
             {"GET / HTTP/1.1\r\nHost: x\r\n\r\nbody", 27},
             {"GET / HTTP/1.0\n\n", 16},
             {"GET / HTTP/1.0\r\n\n", 17},
             {"GET / HTTP/1.0\n\r\nrest", 17},
             {"GET / HTTP/1.1\r\nHost: x\r\n", None},
             {"GET / HTTP/1.1\r\nHost: x\r\n\r", None},
             {"", None},
         })
        EXPECT_EQ(HeadLength(Received), Length) << ::testing::PrintToString(Received);
}

TEST(RequestFraming, HeaderNamesWithABlankBeforeTheColonAreTold) {
    struct Case {
        std::string Head;
        bool Blank;
    };
    // A blank before, inside or after the name is told alike.
    for (const auto& [Head, Blank] : std::vector<Case>{
             {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", false},
             {"POST / HTTP/1.1\r\nTransfer-Encoding : chunked\r\n\r\n", true},
             {"POST / HTTP/1.1\r\nTransfer-Encoding\t: chunked\r\n\r\n", true},
             {"POST / HTTP/1.1\r\nContent Length: 5\r\n\r\n", true},
             {"POST / HTTP/1.1\r\n X: y\r\n\r\n", true},
             {"POST / HTTP/1.1\nX:  a b \t\n\n", false},
             // A blank in the request line or a value is no header name's.
             {"POST /a b HTTP/1.1\r\nX: a : b\r\n\r\n", false},
         }) {
        bool Found = false;
        const THeaderList Headers = HeaderLines(Head, Found);
        EXPECT_EQ(Found, Blank) << ::testing::PrintToString(Head);
        // The line with the blank is still listed, so a caller must check the flag to notice it.
        EXPECT_EQ(Headers.size(), 1u) << ::testing::PrintToString(Head);
    }
    bool Found = false;
    const THeaderList Headers = HeaderLines("GET / HTTP/1.1\r\nHost:x\r\nX-A:  a b \t\r\nX-B:\r\n\r\n", Found);
    // Blanks around a value go, those inside it stay, and an empty value keeps its header.
    EXPECT_EQ(Headers, (THeaderList{{"Host", "x"}, {"X-A", "a b"}, {"X-B", ""}}));
}

// Each body is scanned whole and again a byte at a time, as a slow client sends it: the same end.
TEST(RequestFraming, AChunkedBodyEndsAfterItsLastChunkAndTrailer) {
    struct Case {
        std::string Body;
        TChunkedScan Scan;
        // Compared for ended bodies alone; elsewhere the 0 is a filler.
        std::size_t End;
    };
    // In the second case 3 + 7 + 3 + 2 bytes give 15, so the next request stays outside the body.
    // An oversized chunk size, or 5000 digits without a line end, is malformed rather than
    // incomplete, so nobody waits for more of it.
    for (const auto& [Body, Scan, End] : std::vector<Case>{
             {"0\r\n\r\n", TChunkedScan::Ended, 5},
             {"5\r\nhello\r\n0\r\n\r\nGET / HTTP/1.1", TChunkedScan::Ended, 15},
             {"5;name=value\r\nhello\r\nA\r\n0123456789\r\n0\r\nX-T: 1\r\n\r\n", TChunkedScan::Ended, 49},
             {"3\nabc\n0\n\n", TChunkedScan::Ended, 9},
             {"5\r\nhello\r\n", TChunkedScan::Incomplete, 0},
             {"5\r\nhel", TChunkedScan::Incomplete, 0},
             {"0\r\nX-T: 1\r\n", TChunkedScan::Incomplete, 0},
             {"x\r\n", TChunkedScan::Malformed, 0},
             {"\r\n", TChunkedScan::Malformed, 0},
             {"5\r\nhelloXX0\r\n\r\n", TChunkedScan::Malformed, 0},
             {"5\r\nhello\rX", TChunkedScan::Malformed, 0},
             {"1000000000000000\r\n", TChunkedScan::Malformed, 0},
             {std::string(5000, '1'), TChunkedScan::Malformed, 0},
         }) {
        std::size_t Next = 0, Found = 0;
        EXPECT_EQ(ScanChunked(Body, Next, Found), Scan) << ::testing::PrintToString(Body);
        if (Scan == TChunkedScan::Ended) {
            EXPECT_EQ(Found, End) << ::testing::PrintToString(Body);
        }
        std::size_t NextByByte = 0, FoundByByte = 0;
        TChunkedScan ByByte = TChunkedScan::Incomplete;
        // Each call gets the whole prefix so far, not just the new byte, and NextByByte must
        // survive between calls. The loop stops at the first result other than Incomplete.
        for (std::size_t Size = 1; Size <= Body.size() && ByByte == TChunkedScan::Incomplete; ++Size)
            ByByte = ScanChunked(std::string_view(Body).substr(0, Size), NextByByte, FoundByByte);
        EXPECT_EQ(ByByte, Scan) << ::testing::PrintToString(Body);
        EXPECT_EQ(FoundByByte, Found) << ::testing::PrintToString(Body);
    }
}

} // namespace
} // namespace ombrel::host
