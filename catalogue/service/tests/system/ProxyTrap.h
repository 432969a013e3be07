// A loopback listener that no proxy may reach: it accepts on 127.0.0.1 at a free port and counts
// the connections that arrive and what they sent. Its own thread accepts until it is destroyed;
// the test thread reads the counts.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace ombrel::system::testing {

class TProxyTrap {
public:
    TProxyTrap();
    ~TProxyTrap();
    TProxyTrap(const TProxyTrap&) = delete;
    TProxyTrap& operator=(const TProxyTrap&) = delete;

    int Port() const { return FPort; }
    int Connections() const { return FConnections; }
    // The first bytes each connection sent, for the failure message.
    std::string Received() const;

private:
    void Accept();
    int FSocket = -1;
    int FPort = 0;
    std::atomic<int> FConnections{0};
    std::atomic<bool> FStop{false};
    mutable std::mutex FLock;
    std::string FReceived;
    std::thread FThread;
};

} // namespace ombrel::system::testing
