#include <ombrel/DataLayer.h>

#include <ombrel/CatalogConnectors.h>
#include <ombrel/MSSQLDriver.h>
#include <ombrel/MySQLDriver.h>
#include <ombrel/OracleDriver.h>
#include <ombrel/SystemConnectorsIBO.h>
#include <ombrel/ZDbcPooled.h>
#include <ombrel/_SystemLinqObjects.h>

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
