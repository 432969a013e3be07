#include <ombrel/DataLayer.h>

namespace ombrel {

void InitializeDataLayer() { SetConnectorsCatalogLoader(LoadCatalogConnectors); }

void FinalizeDataLayer() { SetConnectorsCatalogLoader(nullptr); }

} // namespace ombrel
