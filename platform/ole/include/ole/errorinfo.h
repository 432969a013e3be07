// Per-thread error information: the description and source of the last failure a callee reported.
#pragma once

#include <string>

#include "ole/hresult.h"

namespace ole {

struct ErrorInfo {
    std::u16string description;
    std::u16string source;
};

// Replaces the calling thread's error information.
void SetErrorInfo(std::u16string description, std::u16string source);
// Takes the calling thread's error information and clears it; false when there is none.
bool GetErrorInfo(ErrorInfo& info);
void ClearErrorInfo();

} // namespace ole
