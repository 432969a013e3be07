#pragma once
// How a failure caught at one of Tessaly's borders reaches the design host: the host's error
// information gets either a soft message (an everyday failure) or the message with a plain-text
// report (a serious one). Any thread may call these; they touch only the host's error exports.

#include <exception>
#include <string>

namespace tessaly {

// Name of a failure's class as the report shows it; the contract's OLE errors are "EOleError"
// ("EOleException" for a dispatch exception with its source), others their C++ class name.
std::string ExceptionClassName(const std::exception& e);

// True for failures that point at a broken process rather than a refused request: memory
// exhausted, operating-system and file-system errors, list index errors and the contract's OLE
// errors. Every other failure is not serious (the host's own opinion is not asked here).
bool IsSeriousException(const std::exception& e);

// The text a report gives for a caught failure: its class, its message and the thread it was
// caught on (a "thread $<id>" line).
std::u16string ExceptionReportText(const std::exception& e);

// For an OLE exception whose source carries "<ExceptionModule>" and "<CallStack>" parts, puts the
// module in front of the report and the call stack before its thread line; others leave it.
void ApplyExtendedInfo(const std::exception& e, std::u16string& report);

// Hands a caught failure to the host unless the host already holds error information: a soft
// message for a failure that is not serious, else message and report. Never raises.
void ReportExceptionToHost(std::exception_ptr failure) noexcept;

// The control application's handler of failures nobody caught (GUI thread): a serious failure
// goes to the host with its report, unless the host already holds error information, and the
// host is asked to handle it; any other failure shows its message in the error dialog.
void ApplicationExceptionHandler(std::exception_ptr failure);

} // namespace tessaly
