// Building a resource archive from a description and a folder of resources, and listing one.
#pragma once

#include "ArchiveDescription.h"

#include <filesystem>
#include <ostream>
#include <string>

namespace ombrel::ypkpack {

// Files below this sub-folder of the resource folder become browser debug modules.
inline constexpr const char* cDebugModuleFolder = "@debug";

// The archive bytes: the described records (the global record first), then every file below
// ResourceDir (none when it is empty) in path order, named by its "\"-separated relative path
// with its extension (without the dot). Raises EDescriptionError for a file it cannot read.
std::string BuildArchive(const TArchiveDescription& Description, const std::filesystem::path& ResourceDir);

// One line per entry: kind ("record", "resource" or "debug"), size, extension, name.
void ListArchive(const std::string& Bytes, std::ostream& Out);

} // namespace ombrel::ypkpack
