/*
 * Cuts names and words at their first separator and converts the wire's Booleans, without shared
 * state; Parse alone changes its argument.
 */
#include "SystemSerialiser.h"

#include <ombrel/runtime/FrameworkUtils.h>

namespace ombrel {

std::string HeadCh(std::string_view S, char Ch) { return std::string(S.substr(0, S.find(Ch))); }

std::string Head(std::string_view S) { return HeadCh(S, ' '); }

std::string Parse(std::string& S) { return ParseCh(S, ' '); }

std::string Blanks(std::int32_t NumBlanks) {
    return NumBlanks > 0 ? std::string(static_cast<std::size_t>(NumBlanks), ' ') : std::string();
}

std::string GetShortName(std::string_view XMLName) {
    // The blank is cut first, so that a colon among the attributes isn't taken for the end of a
    // prefix.
    std::string Name = Head(XMLName);
    const auto Colon = Name.find(':');
    return Colon == std::string::npos ? Name : Name.substr(Colon + 1);
}

namespace SystemSerialiser {

bool StrToBool(std::string_view Val) { return Val == "true" || Val == "1"; }

std::string BoolToStr(std::uint8_t B) { return B != 0 ? "true" : "false"; }

} // namespace SystemSerialiser
} // namespace ombrel
