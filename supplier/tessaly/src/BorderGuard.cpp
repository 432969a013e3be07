#include "BorderGuard.h"

namespace tessaly {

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
