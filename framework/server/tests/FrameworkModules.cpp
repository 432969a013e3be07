// libOmbrelFramework.so's modules after the server core: the data layer and the API layer; the
// main block runs the plain application.
#include "LibraryModules.h"

#include <ombrel/api/APILayerStartup.h>
#include <ombrel/datastartup/DataLayer.h>

namespace {

constexpr ombrel::TLibraryModule cModules[] = {{"data layer", ombrel::InitializeDataLayer, ombrel::FinalizeDataLayer},
                                               {"API layer", ombrel::InitializeAPILayer, ombrel::FinalizeAPILayer}};

} // namespace

std::span<const ombrel::TLibraryModule> LibraryModules() { return cModules; }
void LibraryMainBlock() { ombrel::RunXApp(); }
