#pragma once
// The log of failures the supplier system handles itself and answers without: a supplier's
// search that failed, a worker that raised, a run of workers that ended early. Each line goes to
// the sink in one piece; the standard sink writes "Tessaly.so: <text>" to standard error in one
// write, so that the lines of several threads never mix (a hosting server keeps its standard
// error in its own log). A host or a test may install a sink of its own.
// Threads: any thread may log; installing a sink is for start-up and tests.

#include <exception>
#include <functional>
#include <string>

namespace tessaly {

using TFailureLogSink = std::function<void(const std::string& text)>;
// Installs a sink (an empty one restores the standard sink) and answers the previous one.
TFailureLogSink SetFailureLogSink(TFailureLogSink sink);

// Hands the text to the sink; never raises.
void LogFailure(const std::string& text) noexcept;

// "<class>: <message>" of a caught failure (ExceptionClassName); a thrown object that is no
// exception is "an exception of an unknown kind".
std::string FailureText(const std::exception_ptr& failure) noexcept;

} // namespace tessaly
