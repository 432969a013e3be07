// The PDF writer's encodings: ASCII base-85 as the ASCII85Decode filter reads it, zlib, and PDF
// names. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace ombrel {

// Appends the base-85 form of Source to Destination: "z" for a group of four zero bytes, a final
// partial group as its n + 1 characters, then "~>"; no "<~", no line breaks.
void EncodeAscii85(std::string_view Source, std::string& Destination);
// Source compressed as a zlib stream at the default level, then base-85 encoded into Destination.
void CompressZlib(std::string_view Source, std::string& Destination);
// A PDF name's characters: "#" and two hex digits for every byte that is not a regular name
// character (a blank is "#20").
std::string EncodeSpaces(std::string_view Name);

} // namespace ombrel
