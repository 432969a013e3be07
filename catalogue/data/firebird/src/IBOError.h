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
// Raises ISCErrorFromStatus when the vector reports an error.
void IBCheck(const ISC_STATUS* Status);
// An error of this layer that no client call reported (a bad argument, a read-only column).
[[noreturn]] void IBRaise(std::string Msg);

} // namespace ombrel
