#pragma once
// The one exception of the Firebird client layer, raised for every failed client call. Its
// message is "ISC ERROR CODE:" with the first status code in decimal, then CR LF and the
// client's interpreted lines joined by CR LF; callers (the deadlock rule of the data sources)
// search that text. IBCheck raises it from a status vector; any thread may use both.

#include <cstdint>
#include <string>

#include <ibase.h>

#include <ombrel/runtime/SystemExceptions.h>

namespace ombrel {

class EIB_ISCError : public EExceptionWithCode {
public:
    EIB_ISCError(std::string Msg, std::int32_t ErrorCode, std::int32_t SQLCode)
        : EExceptionWithCode(std::move(Msg), ErrorCode), FSQLCode(SQLCode) {}

    std::int32_t SQLCode() const noexcept { return FSQLCode; }
    const char* ClassName() const noexcept override { return "EIB_ISCError"; }

private:
    std::int32_t FSQLCode;
};

// The exception for a status vector that reports an error.
EIB_ISCError ISCErrorFromStatus(const ISC_STATUS* Status);
// The client's lines of an error without its code line, joined by spaces (for the log).
std::string IBErrorText(const EIB_ISCError& E);
// Raises ISCErrorFromStatus when the vector reports an error.
void IBCheck(const ISC_STATUS* Status);
// An error of this layer that no client call reported (a bad argument, a read-only column).
[[noreturn]] void IBRaise(std::string Msg);

// Whether an attach's error code says that the server does not serve: no connection to it, one
// that broke (the server stopped, the network failed), or a login the server could not run
// (while it starts or stops).
bool IBUnreachableCode(std::int32_t Code);
// Whether the vector reports that the attachment's link is gone: the connection to the server
// broke, or the server ended the attachment (its database shut down, the attachment killed).
bool IBLinkLost(const ISC_STATUS* Status);
// A call on an attachment whose link is gone fails with EDbcUnreachable, answered with
// cDatabaseUnreachableMessage as a server that does not answer is (DbcDriver.h); Code is the
// client's error code.
[[noreturn]] void IBRaiseLinkLost(std::int32_t Code = isc_network_error);

} // namespace ombrel
