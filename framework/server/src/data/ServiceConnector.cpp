#include <ombrel/ServiceConnector.h>

#include <ombrel/SystemExceptions.h>

namespace ombrel {

namespace {

TDefaultConnectorFactory gvDefaultConnectorFactory = nullptr;
TConnectorsCatalogLoader gvConnectorsCatalogLoader = nullptr;

} // namespace

TDatabaseCapabilities TDatabaseServiceConnection::GetProperty_Capabilities() const { return FConnector.Capabilities(); }

std::unique_ptr<TDatabaseServiceConnection> TDatabaseServiceConnector::CreateConnection() {
    RaiseError("No database connector is available for \"%s\"", {DBName});
}

std::string TDatabaseServiceConnector::GetSQLID(std::string_view Name) const {
    // A closing quote inside the name is doubled, so the name cannot end the identifier.
    if (DBIdentifierRightQuote.size() != 1)
        return DBIdentifierLeftQuote + std::string(Name) + DBIdentifierRightQuote;
    std::string Quoted = DBIdentifierLeftQuote;
    for (char c : Name) {
        Quoted += c;
        if (c == DBIdentifierRightQuote[0])
            Quoted += c;
    }
    return Quoted + DBIdentifierRightQuote;
}

std::string TDatabaseServiceConnector::GetSQLParameterID(std::string_view Name) const {
    return DBParameterLeftQuote + std::string(Name) + DBParameterRightQuote;
}

void SetDefaultDBConnectorFactory(TDefaultConnectorFactory Factory) { gvDefaultConnectorFactory = Factory; }

std::unique_ptr<TDatabaseServiceConnector> CreateDefaultDBConnector() {
    if (gvDefaultConnectorFactory)
        return gvDefaultConnectorFactory();
    return std::make_unique<TDatabaseServiceConnector>();
}

void SetConnectorsCatalogLoader(TConnectorsCatalogLoader Loader) { gvConnectorsCatalogLoader = Loader; }

void LoadConnectorsCatlogData(std::vector<std::unique_ptr<TServiceConnectorType>>& Types,
                              std::vector<std::unique_ptr<TServiceConnector>>& Connectors) {
    if (gvConnectorsCatalogLoader)
        gvConnectorsCatalogLoader(Types, Connectors);
}

} // namespace ombrel
