#pragma once
// The one place where the XML units raise their errors.

#include <string>

namespace ombrel {

[[noreturn]] void RaiseXmlError(std::string Message);

} // namespace ombrel
