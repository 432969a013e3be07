#pragma once
// Maps between identifiers of the document format and their values (colour names, cursors,
// CSS cursor names, band types, border styles), and the conversions over them. In both
// directions the first matching row wins; names compare without regard to case.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <ombrel/runtime/StyleTypes.h>

namespace ombrel {

struct TIdentMapEntry {
    std::int32_t Value;
    std::string_view Name;
};
using TIdentMap = std::span<const TIdentMapEntry>;

// Colour names; the system colours hold the fixed colours of their indexes (Colors.h).
TIdentMap Colors();
TIdentMap Cursors();
TIdentMap WebCursors(); // cursor value to CSS cursor name
TIdentMap BandTypes();
TIdentMap BorderStyles();

bool IntToIdent(std::int32_t Value, TIdentMap Map, std::string& Ident);
bool IdentToInt(std::string_view Value, TIdentMap Map, std::int32_t& Int);

bool ColorIdentToInt(std::string_view Ident, std::int32_t& Int);
bool CursorToInt(std::string_view Ident, std::int32_t& Int);
// Always true: a name not in the map gives bsNone.
bool BorderStyleToInt(std::string_view Ident, std::int32_t& Int);
// "True" 1 and "False" 0, without regard to case.
bool BooleanToInt(std::string_view Ident, std::int32_t& Int);

// 12 (Detail) for a name not in the map.
std::int32_t StringToBandType(std::string_view S);
TBorderStyle StringToBorderStyle(std::string_view S, TBorderStyle ADefault);
TBorderStyle StringToBorderStyle(std::string_view S);
THTMLBorderSides IntegerToBorderSides(std::int32_t Value);
std::int32_t BorderSidesToInteger(THTMLBorderSides Sides);
// "default" for a value not in the map.
std::string CursorToString(TCursor C);

// Registers the converters above with the integer-constant registry (for "Integer",
// "TBorderStyle", "Boolean" and "TCursor", in that order); once per process.
void RegisterIdentConverters();

} // namespace ombrel
