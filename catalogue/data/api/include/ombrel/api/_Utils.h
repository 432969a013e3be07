#pragma once
// Moves the catalogue's log folder and the application's cache folder under a configured data
// folder. Start-up only: called before the application runs, on one thread.

#include <string_view>

namespace ombrel {

// Nothing for an empty Root. Otherwise the log folder becomes Root + "/logs/" + the application
// name + "/", the cache folder Root + "/cache/", both created with their parents.
void SetCustomLogAndCacheDirectory(std::string_view Root);

} // namespace ombrel
