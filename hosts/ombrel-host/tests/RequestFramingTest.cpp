#include "RequestFraming.h"

#include <gtest/gtest.h>

namespace ombrel::host {
namespace {

TEST(RequestFraming, AmbiguousBodyFramingIsRefused) {
    struct Case {
        THeaderList Headers;
        bool Refused;
    };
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
    EXPECT_TRUE(ClientKeepsAlive("1.1", {{"Host", "x"}}));
    EXPECT_FALSE(ClientKeepsAlive("1.0", {{"Host", "x"}}));
    EXPECT_TRUE(ClientKeepsAlive("1.0", {{"Connection", "Keep-Alive"}}));
    EXPECT_FALSE(ClientKeepsAlive("1.1", {{"Connection", "close"}}));
    EXPECT_FALSE(ClientKeepsAlive("1.1", {{"connection", "Upgrade"}}));
    EXPECT_TRUE(ClientKeepsAlive("1.1", {{"Connection", "TE, keep-alive"}}));
    EXPECT_TRUE(ClientKeepsAlive("1.0", {{"Connection", " Keep-Alive\t, close"}}));
    EXPECT_TRUE(ClientKeepsAlive("1.0", {{"Connection", "TE"}, {"Connection", "keep-alive"}}));
    EXPECT_FALSE(ClientKeepsAlive("1.0", {{"Connection", "keep-alives"}}));
    EXPECT_FALSE(ClientKeepsAlive("1.1", {{"Connection", "keep"}}));
}

} // namespace
} // namespace ombrel::host
