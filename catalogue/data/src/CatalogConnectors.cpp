#include <ombrel/data/CatalogConnectors.h>

#include <ombrel/runtime/FacadeText.h>
#include <ombrel/ini/IniText.h>
#include <ombrel/data/_Config.h>
#include <ombrel/data/ZeosConnector.h>

namespace ombrel {

// Each object stays in a TOwned until its list holds it, so a raise anywhere (reading the
// configuration, a full list) frees what was made.
void LoadCatalogConnectors(_TServiceConnectorTypeList& Types, _TServiceConnectorList& Connectors) {
    TOwned<TRemoteDatabaseServiceConnectorType> Type = New<TRemoteDatabaseServiceConnectorType>();
    Type->DisplayName = "Zeos Connector for MySQL";
    Type->ConnectorTypeID = "Zeos MySQL";
    Type->MultiInstance = true;
    TServiceConnectorType* AddedType = Type.get();
    Types.Add(std::move(Type));

    TOwned<TZeosMySQLServiceConnector> Connector = New<TZeosMySQLServiceConnector>();
    Connector->ConnectorType = AddedType;
    Connector->ConnectorID = "{BE2C7AE8-C1FC-462A-8138-EB641CD8B075}";
    Connector->ReadableID = "ZidarurOrivEvizo";
    Connector->DBDriverID = "Zeos MySQL";
    Connector->DBName = "catalog";
    // The server and its account are the deployment's, kept in its configuration file.
    TIniText Config = TIniText::Load(ConfigFileName());
    if (StringsEqual(Config.ReadString("DataSource", "DataSourceType", ""), "MySQL")) {
        Connector->DBLocation = Config.ReadString("DataSource", "DBLocation", "");
        Connector->DBUserID = Config.ReadString("DataSource", "User", "");
        Connector->DBPassword = Config.ReadString("DataSource", "Password", "");
    }
    Connector->DisplayName = Connector->ReadableID + " - " + Connector->DBLocation + " - " + Connector->DBName;
    // MySQL reads double-quoted names as string literals: identifiers take back-quotes.
    Connector->DBIdentifierLeftQuote = Connector->DBIdentifierRightQuote = "`";
    Connector->DBParameterLeftQuote = Connector->DBParameterRightQuote = "";
    Connector->DBCharSet = "utf8";
    Connectors.Add(std::move(Connector));
}

} // namespace ombrel
