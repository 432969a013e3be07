// The check of a link taken from data before it is written into a page: only relative links
// and links of the schemes a caller allows pass, so a stored "javascript:" link never reaches
// a browser. Free functions, any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace ombrel {

// The link prefixes anchors allow.
inline constexpr std::string_view cLinkSchemes[] = {"http:", "https:", "ftp:", "mailto:"};
// The prefixes image sources allow.
inline constexpr std::string_view cImageSourceSchemes[] = {"http:", "https:", "data:image/"};

// The link as a browser reads it: leading blanks and control bytes skipped, tabs and line
// breaks removed everywhere.
std::string LinkAsBrowsersRead(std::string_view Link);
// True when the link, read as a browser does, is relative (no ":" before the first "/", "?"
// or "#") or begins with one of Allowed (ASCII case ignored).
bool IsLinkAllowed(std::string_view Link, std::span<const std::string_view> Allowed);

} // namespace ombrel
