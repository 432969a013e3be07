// libOmbrel.so's modules after the server core: the data layer.
#include "LibraryModules.h"

#include <ombrel/DataLayer.h>

namespace {

constexpr ombrel::TLibraryModule cModules[] = {{ombrel::InitializeDataLayer, ombrel::FinalizeDataLayer}};

} // namespace

std::span<const ombrel::TLibraryModule> LibraryModules() { return cModules; }
