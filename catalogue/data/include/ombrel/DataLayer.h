// The data layer's start-up and shut-down, run by the library in its module order (after the
// server core and the documents, before the API layer) and before anything touches Catalog():
// they install and remove the layer's hooks in the server core. Called once each, on the
// loading thread.
#pragma once

#include <ombrel/ServiceConnector.h>

namespace ombrel {

void InitializeDataLayer();
void FinalizeDataLayer();

// The application's connector types and connectors: the built-in catalogue connector of type
// "Zeos MySQL", whose server, account and password come from the "DataSource" section of
// LocalOrrin.ini when its "DataSourceType" is MySQL (any case) and are empty otherwise.
void LoadCatalogConnectors(_TServiceConnectorTypeList& Types, _TServiceConnectorList& Connectors);

} // namespace ombrel
