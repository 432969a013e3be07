#include <ombrel/DataLayer.h>

#include <ombrel/SystemConnectorsIBO.h>

namespace ombrel {

// The Firebird step comes first (the default connector and the SQL monitor), then the
// catalogue's connector registration; shut-down runs in reverse.
void InitializeDataLayer() {
    InitializeFirebirdConnector();
    SetConnectorsCatalogLoader(LoadCatalogConnectors);
}

void FinalizeDataLayer() {
    SetConnectorsCatalogLoader(nullptr);
    FinalizeFirebirdConnector();
}

} // namespace ombrel
