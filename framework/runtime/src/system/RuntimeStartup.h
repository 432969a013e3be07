#pragma once
// Start-up and shut-down of the runtime's error and logging backbone, in order: the system
// layer greets the development host, the context stack is enabled, the root logger gets its
// appenders. Shut-down runs the other way round. The application object fills the logger's
// application hook (LogApplication.h) before InitializeRuntime.

namespace ombrel {

void InitializeRuntime();
void FinalizeRuntime();

} // namespace ombrel
