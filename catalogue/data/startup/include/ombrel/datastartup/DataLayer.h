// The data layer's start-up and shut-down, run by the library in its module order (after the
// server core and the documents, before the API layer) and before anything touches Catalog():
// they install and remove the layer's hooks in the server core and register every back end's
// driver. Called once each, on the loading thread.
#pragma once

namespace ombrel {

void InitializeDataLayer();
void FinalizeDataLayer();

} // namespace ombrel
