#include "BorderGuard.h"

#include <tessaly/ExceptionReport.h>
#include <tessaly/HostExports.h>

namespace tessaly {

namespace {

void SetModuleErrorInfo(std::exception_ptr failure) noexcept {
    try {
        try {
            std::rethrow_exception(failure);
        } catch (const supplier::EOleException& e) {
            std::u16string source = kModuleSource;
            if (!e.Source().empty())
                source += u"\r\n" + e.Source();
            ole::SetErrorInfo(ole::Utf8ToUtf16(e.what()), source);
        } catch (const std::exception& e) {
            ole::SetErrorInfo(ole::Utf8ToUtf16(e.what()), kModuleSource);
        } catch (...) {
            ole::SetErrorInfo(u"", kModuleSource);
        }
    } catch (...) {
        // The text could not be kept: the result still tells the failure.
    }
}

// The host has seen the failure; the border has handled it, so the host's record goes again.
void ClearHostErrorInfo() noexcept {
    try {
        ClientAPI_ClearErrorInfo();
    } catch (...) {
        // A host that fails here keeps its record; the border's result is unchanged.
    }
}

} // namespace

HRESULT UnexpectedFailure(std::exception_ptr failure) noexcept {
    SetModuleErrorInfo(failure);
    ReportExceptionToHost(failure);
    ClearHostErrorInfo();
    return E_UNEXPECTED;
}

HRESULT RaisingFailure(std::exception_ptr failure) noexcept {
    ReportExceptionToHost(failure);
    HRESULT hr = FailureWithErrorInfo(failure);
    ClearHostErrorInfo();
    return hr;
}

HRESULT FailureWithErrorInfo(std::exception_ptr failure) noexcept {
    try {
        try {
            std::rethrow_exception(failure);
        } catch (const supplier::EOleException& e) {
            ole::SetErrorInfo(ole::Utf8ToUtf16(e.what()), e.Source());
            return e.ErrorCode();
        } catch (const supplier::EOleSysError& e) {
            ole::SetErrorInfo(ole::Utf8ToUtf16(e.what()), u"");
            return e.ErrorCode();
        } catch (const std::exception& e) {
            ole::SetErrorInfo(ole::Utf8ToUtf16(e.what()), u"");
            return E_FAIL;
        } catch (...) {
            ole::SetErrorInfo(u"", u"");
            return E_FAIL;
        }
    } catch (...) {
        return E_FAIL; // the text could not be kept
    }
}

void OleCheckWithErrorInfo(HRESULT hr) {
    if (SUCCEEDED(hr))
        return;
    ole::ErrorInfo info;
    ole::GetErrorInfo(info);
    throw supplier::EOleException(ole::Utf16ToUtf8(info.description), hr, info.source);
}

} // namespace tessaly
