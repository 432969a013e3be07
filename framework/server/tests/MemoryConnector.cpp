#include "MemoryConnector.h"

#include <ombrel/SystemExceptions.h>

namespace ombrel {

namespace {

class TMemoryConnection : public TDatabaseServiceConnection {
public:
    explicit TMemoryConnection(TMemoryServiceConnector& Connector)
        : TDatabaseServiceConnection(Connector), FConnector(Connector) {}
    const char* ClassName() const override { return "TMemoryConnection"; }

    void SetProperty_Connected(bool Value) override {
        if (!Value) {
            if (FConnected)
                ++FConnector.Disconnects;
            FConnected = false;
            return;
        }
        if (FConnector.Behaviour == TMemoryServiceConnector::mbRaises)
            RaiseError("Connection refused by %s", {FConnector.DBLocation});
        FConnected = FConnector.Behaviour == TMemoryServiceConnector::mbConnects;
    }
    bool GetProperty_Connected() const override { return FConnected; }
    std::unique_ptr<TAnyDBRecordset> CreateDBRecordset(std::string_view, std::string_view, std::string_view,
                                                       bool) override {
        RaiseError("The in-memory connector runs no statements");
    }

private:
    TMemoryServiceConnector& FConnector;
    bool FConnected = false;
};

} // namespace

std::unique_ptr<TDatabaseServiceConnection> TMemoryServiceConnector::CreateConnection() {
    ++ConnectionsMade;
    return std::make_unique<TMemoryConnection>(*this);
}

} // namespace ombrel
