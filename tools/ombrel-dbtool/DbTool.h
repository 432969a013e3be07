#pragma once
// ombrel-dbtool: creates or upgrades the catalogue database that LocalOrrin.ini configures,
// since the service itself never does. Reads the configuration as the service does (the file
// beside the root given), runs the data source's set-up or upgrade scripts and reports what
// they did or why they failed. One call per process; stop the service first when it uses an
// embedded database.

#include <iosfwd>
#include <span>
#include <string>

namespace ombrel::dbtool {

// Exit codes.
inline constexpr int cSucceeded = 0;
inline constexpr int cFailed = 1; // the step failed, or the kind has no such step
inline constexpr int cUsageError = 2;

// Args without the program name: "--root DIR init" or "--root DIR upgrade [--from VERSION]".
// The upgrade takes the version the database records; a VERSION given must be the one it holds.
// The message goes to Out on success, to Err otherwise.
int Run(std::span<const std::string> Args, std::ostream& Out, std::ostream& Err);

} // namespace ombrel::dbtool
