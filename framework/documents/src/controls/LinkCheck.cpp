// The link check of anchors and image sources.

#include "LinkCheck.h"

#include <ombrel/runtime/FacadeText.h>

namespace ombrel {

// Reduces a link to the form a browser acts on and judges its scheme in that form, so a scheme
// broken up by tabs or led by blanks is still recognised.
std::string LinkAsBrowsersRead(std::string_view Link) {
    std::size_t Start = 0;
    // The unsigned cast keeps bytes above 0x7F, which may be negative as char, from being skipped
    // as control bytes.
    while (Start < Link.size() && static_cast<unsigned char>(Link[Start]) <= 0x20)
        ++Start;
    std::string Result;
    Result.reserve(Link.size() - Start);
    for (char C : Link.substr(Start))
        if (C != '\t' && C != '\n' && C != '\r')
            Result += C;
    return Result;
}

bool IsLinkAllowed(std::string_view Link, std::span<const std::string_view> Allowed) {
    const std::string Read = LinkAsBrowsersRead(Link);
    const std::size_t Colon = Read.find(':');
    // In "a/b:c" the slash comes before the colon, so the link is relative; "java", a tab and
    // "script:x" arrives here as "javascript:x" and must match a prefix.
    if (Colon == std::string::npos || Read.find_first_of("/?#") < Colon)
        return true;
    const std::string Lower = LowerCase(Read);
    for (std::string_view Prefix : Allowed)
        if (Lower.compare(0, Prefix.size(), LowerCase(Prefix)) == 0)
            return true;
    return false;
}

} // namespace ombrel
