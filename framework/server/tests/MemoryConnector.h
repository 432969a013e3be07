// An in-memory database connector for tests: its connections connect, refuse, or report not
// connected as the test sets, and count what was done with them.
#pragma once

#include <ombrel/ServiceConnector.h>

#include <atomic>

namespace ombrel {

class TMemoryServiceConnector : public TDatabaseServiceConnector {
public:
    enum TBehaviour { mbConnects, mbRaises, mbStaysDisconnected };

    const char* ClassName() const override { return "TMemoryServiceConnector"; }
    std::unique_ptr<TDatabaseServiceConnection> CreateConnection() override;
    TDatabaseCapabilities Capabilities() const override { return CapabilityBit(dcSupportsSQL); }

    TBehaviour Behaviour = mbConnects;
    std::atomic<int> ConnectionsMade{0};
    std::atomic<int> Disconnects{0};
};

} // namespace ombrel
