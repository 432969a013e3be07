// The tests' port allocator: a claimed port is free, and the watch that ends a script's claim sees
// a listening server without binding the port itself.
#include "TestPorts.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace ombrel::host::testing {
namespace {

TEST(TestPorts, ListeningIsSeenOnlyOnceTheServerListens) {
    int Claim = -1;
    const int Port = ClaimPort(Claim);
    ASSERT_GE(Claim, 0);
    EXPECT_FALSE(PortTaken(Port));
    EXPECT_FALSE(PortListening(Port));

    const int Server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_port = htons(static_cast<uint16_t>(Port));
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(Server, reinterpret_cast<sockaddr*>(&Address), sizeof Address), 0);
    EXPECT_TRUE(PortTaken(Port));
    EXPECT_FALSE(PortListening(Port)) << "bound, not yet listening";
    ASSERT_EQ(listen(Server, 1), 0);
    EXPECT_TRUE(PortListening(Port));
    // The watch leaves the port alone: the server's own bind never races with it.
    EXPECT_TRUE(PortListening(Port));
    close(Server);
    EXPECT_FALSE(PortListening(Port));
    close(Claim);
}

} // namespace
} // namespace ombrel::host::testing
