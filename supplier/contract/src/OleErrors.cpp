/*
 * Builds the exceptions for failed OLE calls: EOleSysError derives its text from the code, as in
 * "OLE error 80004005", while EOleException carries the callee's description and source.
 */
#include "supplier/OleErrors.h"

#include <cstdio>

namespace supplier {

namespace {
std::string HresultText(HRESULT code) {
    char text[48];
    std::snprintf(text, sizeof text, "OLE error %08X", static_cast<unsigned>(code));
    return text;
}
} // namespace

EOleSysError::EOleSysError(HRESULT code) : std::runtime_error(HresultText(code)), code_(code) {}

EOleException::EOleException(const std::string& description, HRESULT code, std::u16string source)
    : EOleSysError(code, description), source_(std::move(source)) {}

} // namespace supplier
