/*
 * Accepts a text only when it is a dotted path of ASCII JavaScript identifiers.
 */
#include <ombrel/ScriptCallback.h>

namespace ombrel {

namespace {

bool IsIdentifierStart(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_' || C == '$'; }
bool IsIdentifierPart(char C) { return IsIdentifierStart(C) || (C >= '0' && C <= '9'); }

} // namespace

bool IsJavaScriptIdentifierPath(std::string_view Text) {
    bool AtStart = true;
    for (char C : Text) {
        if (AtStart) {
            if (!IsIdentifierStart(C))
                return false;
            AtStart = false;
        } else if (C == '.') {
            AtStart = true;
        } else if (!IsIdentifierPart(C)) {
            return false;
        }
    }
    // Still expecting a start means the text was empty or ended in a dot: "a.b" passes, "a."
    // fails.
    return !AtStart;
}

} // namespace ombrel
