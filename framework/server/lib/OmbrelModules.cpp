// libOmbrel.so's modules after the server core, in the library's module order: the data layer,
// the API layer, the identity client.
#include "LibraryModules.h"

#include <ombrel/APILayerStartup.h>
#include <ombrel/DataLayer.h>
#include <ombrel/IdentityModule.h>

namespace {

constexpr ombrel::TLibraryModule cModules[] = {{ombrel::InitializeDataLayer, ombrel::FinalizeDataLayer},
                                               {ombrel::InitializeAPILayer, ombrel::FinalizeAPILayer},
                                               {ombrel::InitializeIdentityModule, ombrel::FinalizeIdentityModule}};

} // namespace

std::span<const ombrel::TLibraryModule> LibraryModules() { return cModules; }
