// An in-memory database connector for tests: its connections connect, refuse, or report not
// connected as the test sets, and count what was done with them. The connector outlives its
// connections; the counters may be read from any thread.
#pragma once

#include <ombrel/server/ServiceConnector.h>

#include <atomic>

namespace ombrel {

class TMemoryServiceConnector : public TDatabaseServiceConnector {
    OMBREL_DECLARE_CLASS(TMemoryServiceConnector, TDatabaseServiceConnector)
public:
    enum TBehaviour { mbConnects, mbRaises, mbStaysDisconnected };

    TMemoryServiceConnector();
    TDatabaseCapabilities Capabilities() const override { return CapabilityBit(dcSupportsSQL); }

    TBehaviour Behaviour = mbConnects;
    std::atomic<int> ConnectionsMade{0};
    std::atomic<int> Disconnects{0};
};

} // namespace ombrel
