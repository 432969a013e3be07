#include <ombrel/server/ScriptCallback.h>

#include <cstdio>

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
    return !AtStart;
}

std::string ScriptStringLiteral(std::string_view Text) {
    std::string Out = "\"";
    Out.reserve(Text.size() + 2);
    for (std::size_t i = 0; i < Text.size(); ++i) {
        unsigned char C = static_cast<unsigned char>(Text[i]);
        // U+2028 and U+2029 end a line in older script engines.
        bool LineSeparator = C == 0xE2 && i + 2 < Text.size() && static_cast<unsigned char>(Text[i + 1]) == 0x80 &&
                             (static_cast<unsigned char>(Text[i + 2]) & 0xFE) == 0xA8;
        if (C == '"' || C == '\\') {
            Out += '\\';
            Out += static_cast<char>(C);
        } else if (C < 0x20 || C == 0x7F || C == '<' || C == '>' || LineSeparator) {
            char Escape[8];
            unsigned Code = LineSeparator ? 0x2028u + (static_cast<unsigned char>(Text[i + 2]) & 1u) : C;
            std::snprintf(Escape, sizeof Escape, "\\u%04X", Code);
            Out += Escape;
            if (LineSeparator)
                i += 2;
        } else {
            Out += static_cast<char>(C);
        }
    }
    return Out + "\"";
}

} // namespace ombrel
