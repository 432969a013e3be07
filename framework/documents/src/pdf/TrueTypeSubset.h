#pragma once
// A TrueType face cut down to the glyphs a document draws, for embedding in a PDF: the tables a
// viewer reads stay (outlines, metrics, hinting, character map) and glyph numbers keep their
// meaning; the outlines of the glyphs not drawn are left empty, so the character maps and metrics
// still fit.

#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

// Face with only the glyphs of Characters (through the face's Unicode or symbol character map),
// the components of composite ones and glyph 0 kept; the face unchanged when it cannot be read as
// a TrueType face with outlines.
std::string SubsetTrueType(std::string_view Face, const std::vector<char32_t>& Characters);

} // namespace ombrel
