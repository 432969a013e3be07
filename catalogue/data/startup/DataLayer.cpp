#include <ombrel/datastartup/DataLayer.h>

#include <ombrel/data/CatalogConnectors.h>
#include <ombrel/sqlserver/MSSQLDriver.h>
#include <ombrel/mariadb/MySQLDriver.h>
#include <ombrel/oracle/OracleDriver.h>
#include <ombrel/firebird/SystemConnectorsIBO.h>
#include <ombrel/dbc/ZDbcPooled.h>
#include <ombrel/data/_SystemLinqObjects.h>

namespace ombrel {

// The Firebird step comes first (the default connector and the SQL monitor), then the
// catalogue's connector registration, the query objects, the connectors' drivers and the
// connection pool's options; shut-down runs in reverse.
void InitializeDataLayer() {
    InitializeFirebirdConnector();
    SetConnectorsCatalogLoader(LoadCatalogConnectors);
    InitializeSystemLinqObjects();
    RegisterMySQLDriver();
    RegisterMSSQLDriver();
    RegisterOracleDriver();
    InitializeZDbcPooled();
}

void FinalizeDataLayer() {
    FinalizeZDbcPooled();
    SetConnectorsCatalogLoader(nullptr);
    FinalizeFirebirdConnector();
}

} // namespace ombrel
