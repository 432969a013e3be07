// A library of the server core alone: no modules of its own.
#include "LibraryModules.h"

std::span<const ombrel::TLibraryModule> LibraryModules() { return {}; }
