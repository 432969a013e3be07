// The one way Tessaly's borders (exported procedures, SDK callbacks, adapter and wrapper members)
// turn exceptions into results: no exception leaves the library. Any thread may call them.
#pragma once

#include <exception>
#include <string>

#include <ole/ole.h>
#include <supplier/OleErrors.h>

namespace tessaly {

// Runs a body that answers an HRESULT; any exception answers E_UNEXPECTED.
template <class F>
HRESULT Guarded(F&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// Leaves the failure's text in the calling thread's error information and answers its code:
// the code an OLE error carries, E_FAIL for any other exception.
HRESULT FailureWithErrorInfo(std::exception_ptr failure) noexcept;

// Runs a body that answers an HRESULT for callers that take a failure's own code and text: an
// exception answers as FailureWithErrorInfo says.
template <class F>
HRESULT GuardedRaising(F&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return FailureWithErrorInfo(std::current_exception());
    }
}

// Raises EOleException with the calling thread's error information for a failure result, as a
// caller of a GuardedRaising member does.
void OleCheckWithErrorInfo(HRESULT hr);

} // namespace tessaly
