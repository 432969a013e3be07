/*
 * Guards the places where text of a request enters generated script. A callback name must pass
 * IsClientCallbackName, which AcceptCallbackParameter turns into a 400 answer for the handlers,
 * and other text becomes a quoted literal through ScriptStringLiteral.
 */
#include <ombrel/server/ScriptCallback.h>

#include <ombrel/server/HttpRequest.h>
#include <ombrel/server/HttpResponse.h>

#include <cstdio>

namespace ombrel {

namespace {

bool IsIdentifierStart(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_' || C == '$'; }
bool IsIdentifierPart(char C) { return IsIdentifierStart(C) || (C >= '0' && C <= '9'); }

// Compared with the part after the prefix, in exact letter case.
constexpr std::string_view cInheritedMembers[] = {"constructor",      "__proto__",        "__defineGetter__",
                                                  "__defineSetter__", "__lookupGetter__", "__lookupSetter__",
                                                  "hasOwnProperty",   "isPrototypeOf",    "propertyIsEnumerable",
                                                  "toLocaleString",   "toString",         "valueOf"};

} // namespace

bool IsClientCallbackName(std::string_view Text) {
    constexpr std::size_t MaxNameLength = 64;
    if (!Text.starts_with(cClientCallbackPrefix))
        return false;
    // The prefix does not count towards the 64 characters, and at least one character must follow
    // it. Dots, brackets and blanks fail the loop below, so the name stays a single identifier.
    std::string_view Name = Text.substr(cClientCallbackPrefix.size());
    if (Name.empty() || Name.size() > MaxNameLength || !IsIdentifierStart(Name.front()))
        return false;
    for (char C : Name)
        if (!IsIdentifierPart(C))
            return false;
    // What every object inherits would call into the script engine, not into the framework.
    for (std::string_view Inherited : cInheritedMembers)
        if (Name == Inherited)
            return false;
    return true;
}

bool IsAcceptedCallbackParameter(std::string_view Text) { return Text.empty() || IsClientCallbackName(Text); }

bool AcceptCallbackParameter(THttpRequest& Request, THttpResponse& Response) {
    if (IsAcceptedCallbackParameter(Request.GetURLParameterValue("cbf")))
        return true;
    // An empty parameter has passed as no callback at all. The refusal is a fixed plain text that
    // does not repeat the name.
    Response.StatusCode = 400;
    Response.ContentType = "text/plain";
    Response.Content = std::string(cUnknownCallback);
    return false;
}

std::string ScriptStringLiteral(std::string_view Text) {
    std::string Out = "\"";
    Out.reserve(Text.size() + 2);
    for (std::size_t i = 0; i < Text.size(); ++i) {
        // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as below 0x20 and pass through
        // unchanged.
        unsigned char C = static_cast<unsigned char>(Text[i]);
        // U+2028 and U+2029 end a line in older script engines.
        bool LineSeparator = C == 0xE2 && i + 2 < Text.size() && static_cast<unsigned char>(Text[i + 1]) == 0x80 &&
                             (static_cast<unsigned char>(Text[i + 2]) & 0xFE) == 0xA8;
        if (C == '"' || C == '\\') {
            Out += '\\';
            Out += static_cast<char>(C);
        } else if (C < 0x20 || C == 0x7F || C == '<' || C == '>' || LineSeparator) {
            // An escape takes six characters and the closing null, so eight bytes are enough.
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
