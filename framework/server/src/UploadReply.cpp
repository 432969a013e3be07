/*
 * Builds the script line that reports an upload's outcome to a callback in the top window. The
 * callback name stands in the script unquoted, so it must be an identifier path; the ID and
 * message go in as string literals.
 */
#include <ombrel/UploadReply.h>

#include <ombrel/JSON.h>

#include <cctype>

namespace ombrel {

namespace {

// The answer of isalpha for bytes from 128 up depends on the locale, so they are ruled out.
bool IdentifierStart(unsigned char c) { return (std::isalpha(c) && c < 128) || c == '_' || c == '$'; }
bool IdentifierPart(unsigned char c) { return IdentifierStart(c) || (c >= '0' && c <= '9'); }

// A script string literal that cannot end the string or the script element.
std::string ScriptString(std::string_view Text) { return JSON::Stringify(TJSONValue(std::string(Text))); }

} // namespace

bool IsCallbackName(std::string_view Name) {
    bool AtStart = true;
    for (unsigned char c : Name) {
        // A dot counts only after an identifier, so ".a" and "a..b" fail.
        if (c == '.' && !AtStart)
            AtStart = true;
        else if (AtStart ? IdentifierStart(c) : IdentifierPart(c))
            AtStart = false;
        else
            return false;
    }
    return !AtStart;
}

std::string UploadCallbackLine(std::string_view Callback, std::string_view UploadID, bool Success,
                               std::string_view Message) {
    if (!IsCallbackName(Callback))
        return {};
    return "window.top.window." + std::string(Callback) + "(" + ScriptString(UploadID) + "," +
           (Success ? "true" : "false") + "," + ScriptString(Message) + ");";
}

} // namespace ombrel
