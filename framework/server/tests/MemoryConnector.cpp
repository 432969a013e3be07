/*
 * Implements the test connector and its connection, which opens nothing and takes its outcome from
 * the connector's Behaviour each time it is told to connect. The connection holds a reference to
 * its connector and raises the counters there.
 */
#include "MemoryConnector.h"

#include <ombrel/runtime/Serializable.h>
#include <ombrel/runtime/SystemExceptions.h>

namespace ombrel {

OMBREL_DEFINE_CLASS(TMemoryServiceConnector)

namespace {

class TMemoryConnection : public TDatabaseServiceConnection {
public:
    explicit TMemoryConnection(TMemoryServiceConnector& Connector)
        : TDatabaseServiceConnection(Connector), FConnector(Connector) {
        ++FConnector.ConnectionsMade;
    }
    std::string_view ClassName() const override { return "TMemoryConnection"; }

    void SetProperty_Connected(bool Value) override {
        if (!Value) {
            // Counts real transitions: setting false on a connection that is not connected adds
            // nothing.
            if (FConnected)
                ++FConnector.Disconnects;
            FConnected = false;
            return;
        }
        // Raises before FConnected is touched, so the earlier state remains. With
        // mbStaysDisconnected the call returns normally, and the property has to be read back.
        if (FConnector.Behaviour == TMemoryServiceConnector::mbRaises)
            RaiseError("Connection refused by %s", {FConnector.DBLocation});
        FConnected = FConnector.Behaviour == TMemoryServiceConnector::mbConnects;
    }
    bool GetProperty_Connected() const override { return FConnected; }

private:
    TMemoryServiceConnector& FConnector;
    bool FConnected = false;
};

} // namespace

TMemoryServiceConnector::TMemoryServiceConnector() {
    ConnectionClass = ConnectionClassOf<TMemoryConnection, TMemoryServiceConnector>("TMemoryConnection");
    DBParameterLeftQuote = DBParameterRightQuote = "";
}

} // namespace ombrel
