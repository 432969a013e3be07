// The last line of a host that a fatal signal ends: which signal, on standard error, written from
// the signal handler with write() alone (async-signal-safe), after which the signal ends the
// process as it would have without the handler (core dump included).
//
// Threads: installed once by the main thread before any other starts; the handler runs on
// whichever thread the signal hits.
#pragma once

namespace ombrel::host {

// Installs the handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT; Program names the
// process in the line ("<Program>: ended by the fatal signal SIGSEGV (segmentation fault)").
void WriteLastLineOnFatalSignal(const char* Program);

} // namespace ombrel::host
