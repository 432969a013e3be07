#include <ombrel/DataLayer.h>

#include <ombrel/MSSQLDriver.h>
#include <ombrel/MySQLDriver.h>
#include <ombrel/OracleDriver.h>
#include <ombrel/ZDbcPooled.h>
#include <ombrel/_SystemLinqObjects.h>

namespace ombrel {

void InitializeDataLayer() {
    SetConnectorsCatalogLoader(LoadCatalogConnectors);
    InitializeSystemLinqObjects();
    // The connectors' drivers, then the connection pool's options.
    RegisterMySQLDriver();
    RegisterMSSQLDriver();
    RegisterOracleDriver();
    InitializeZDbcPooled();
}

void FinalizeDataLayer() {
    FinalizeZDbcPooled();
    SetConnectorsCatalogLoader(nullptr);
}

} // namespace ombrel
