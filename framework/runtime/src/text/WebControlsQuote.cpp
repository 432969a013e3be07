// The web controls' HTML escape.

#include <ombrel/runtime/WebControlsQuote.h>

namespace ombrel::webcontrols {

// Appends after what Dest holds. Each character of Text is read once and the output is not scanned
// again, so the ampersands of inserted entities are not escaped twice.
void AppendEnQuoted(std::string& Dest, std::string_view Text) {
    for (char C : Text) {
        switch (C) {
        case '&':
            Dest += "&amp;";
            break;
        case '<':
            Dest += "&lt;";
            break;
        case '>':
            Dest += "&gt;";
            break;
        case '"':
            Dest += "&quot;";
            break;
        default:
            Dest += C;
        }
    }
}

std::string EnQuote(std::string_view Text) {
    std::string Result;
    // Enough when nothing is escaped; otherwise the string grows.
    Result.reserve(Text.size());
    AppendEnQuoted(Result, Text);
    return Result;
}

} // namespace ombrel::webcontrols
