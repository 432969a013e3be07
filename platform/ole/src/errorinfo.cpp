/*
 * Keeps at most one error record per thread: setting replaces it, and reading moves it out, so a
 * report is delivered once.
 */
#include "ole/errorinfo.h"

#include <optional>

namespace ole {

namespace {
thread_local std::optional<ErrorInfo> t_errorInfo;
}

void SetErrorInfo(std::u16string description, std::u16string source) {
    t_errorInfo = ErrorInfo{std::move(description), std::move(source)};
}

bool GetErrorInfo(ErrorInfo& info) {
    if (!t_errorInfo)
        return false;
    info = std::move(*t_errorInfo);
    t_errorInfo.reset();
    return true;
}

void ClearErrorInfo() { t_errorInfo.reset(); }

} // namespace ole
