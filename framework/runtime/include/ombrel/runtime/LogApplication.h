#pragma once
// What the logger asks of the application object: its name, whether it runs, and the log
// folder. The application object fills the hook at start-up, before anything logs; tests
// fill it with their own values. An empty function gives an empty name, false, an empty
// folder.

#include <functional>
#include <string>

namespace ombrel {

struct TLogApplication {
    std::function<std::string()> ApplicationName;
    std::function<bool()> IsRunning;
    // The log folder, ending with a path separator.
    std::function<std::string()> LogDirectory;
};

void SetLogApplication(TLogApplication Application);
std::string LogApplicationName();
bool LogApplicationIsRunning();
std::string LogApplicationDirectory();

} // namespace ombrel
