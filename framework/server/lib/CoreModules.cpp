// A library of the server core alone: no modules of its own; the main block runs the application.
#include "LibraryModules.h"

std::span<const ombrel::TLibraryModule> LibraryModules() { return {}; }
void LibraryMainBlock() { ombrel::RunXApp(); }
