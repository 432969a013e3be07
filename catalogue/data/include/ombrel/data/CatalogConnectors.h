// The application's connector types and connectors, which the data layer's start-up hands to
// the server core as its catalogue loader. Called by the catalogue while it loads, on that thread.
#pragma once

#include <ombrel/server/ServiceConnector.h>

namespace ombrel {

// The built-in catalogue connector of type "Zeos MySQL", whose server, account and password come
// from the "DataSource" section of LocalOrrin.ini when its "DataSourceType" is MySQL (any case)
// and are empty otherwise.
void LoadCatalogConnectors(_TServiceConnectorTypeList& Types, _TServiceConnectorList& Connectors);

} // namespace ombrel
