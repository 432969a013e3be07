// The one way Tessaly's borders (exported procedures, SDK callbacks, adapter and wrapper members)
// turn exceptions into results: no exception leaves the library. A caught failure leaves its text
// in the calling thread's error information for COM callers and is reported to the design host,
// whose error information is cleared again once the border has handled it. Any thread may call them.
#pragma once

#include <exception>
#include <string>

#include <ole/ole.h>
#include <supplier/OleErrors.h>

namespace tessaly {

// Source of the error information a border leaves: the library's file name.
inline constexpr char16_t kModuleSource[] = u"Tessaly.so";

// Handles a failure caught at a border that answers E_UNEXPECTED: the error information holds its
// message with kModuleSource as source (followed by CR LF and an OLE exception's own source).
HRESULT UnexpectedFailure(std::exception_ptr failure) noexcept;

// Runs a body that answers an HRESULT; any exception answers E_UNEXPECTED.
template <class F>
HRESULT Guarded(F&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return UnexpectedFailure(std::current_exception());
    }
}

// Leaves the failure's text in the calling thread's error information and answers its code:
// the code an OLE error carries, E_FAIL for any other exception. The source is an OLE exception's
// own, so a raising caller passes it on unchanged.
HRESULT FailureWithErrorInfo(std::exception_ptr failure) noexcept;

// FailureWithErrorInfo for a failure caught at a border, reported to the host as well.
HRESULT RaisingFailure(std::exception_ptr failure) noexcept;

// Runs a body that answers an HRESULT for callers that take a failure's own code and text: an
// exception answers as FailureWithErrorInfo says.
template <class F>
HRESULT GuardedRaising(F&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return RaisingFailure(std::current_exception());
    }
}

// Raises EOleException with the calling thread's error information for a failure result, as a
// caller of a GuardedRaising member does.
void OleCheckWithErrorInfo(HRESULT hr);

} // namespace tessaly
