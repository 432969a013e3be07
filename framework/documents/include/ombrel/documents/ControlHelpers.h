// Free functions every web control uses: micrometre and pixel conversions, margin texts, style
// property lists and themed values, field references in texts and the catalogue description
// of a bound field. They keep no state; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <ombrel/runtime/StyleTypes.h>

namespace ombrel {

class TAnyDBRecordset;
class TDBFieldInfo;

// The decimal number followed by "px".
std::string ToPx(std::int64_t Value);
// Micrometres to pixels, v x 96 / 25400 rounded to the nearest integer, halves to even.
std::int32_t GetCoordIntInPixel(std::int32_t Micrometres);
std::string GetCoordStrInPixel(std::int32_t Micrometres);
inline std::string GetCoordStr(std::int32_t Micrometres) { return GetCoordStrInPixel(Micrometres); }
// Pixels to micrometres, px x 25400 / 96 rounded the same way.
std::int32_t Pixel(std::int32_t Pixels);
// The text cut at its first "px" (any case), read as a whole number of pixels (0 when it is
// none) and converted with Pixel.
std::int32_t GetCoordFromPixelStr(std::string_view Text);
// One value when all four are equal (nothing for 0), else top, right, bottom, left.
std::string GetPaddingOrMarginStr(std::int32_t Left, std::int32_t Top, std::int32_t Right, std::int32_t Bottom);
// Bold, italic, underline and strike-out for "Bold", "Italic", "Underline", "StrikeOut" in the
// text (any case).
TFontStyles StringToFontStyles(std::string_view Text);

// List is read as alternating names and values: the value after the first name at an even
// position equal to Name (any case). False when there is none or it has no value after it.
bool GetPropValue(const std::vector<std::string>& List, std::string_view Name, std::string& Value);
// The value without "#THEME#" when it is themed, else unchanged.
std::string Theme_RemoveThemePrefix(std::string_view Value);
// Expands a style text into "name=value" lines of List. With Prefix, Text is a comma-separated
// list of property names P, each giving "P=<Prefix>.P". Otherwise Text is a style name S,
// optionally "|" and property names: "Style" and each name N give "N=#Theme#Styles.S.N".
void AddStyleProps(std::vector<std::string>& List, std::string_view Text, std::string_view Prefix);

// The catalogue's description of a field of a data source (a table, or a query: through its
// base-table and base-field maps when UseBaseTables); null when there is none.
TDBFieldInfo* GetDBFieldInfoEx(std::string_view DataSource, std::string_view DataField, bool UseBaseTables);

// The text with every "[$name]" replaced, left to right, by the current record's value of that
// field (its URL form for hyperlink and stored-object fields) or by "[ERROR: name UNKNOWN]".
// Inserted values are not searched again. Without a record set the text is unchanged; a "[$"
// without a "]" after it ends the replacing.
std::string EvaluateSpecialStrings(std::string_view Text, std::string_view DataSource, TAnyDBRecordset* Recordset);
// Whether the text holds a field reference ("[$" followed later by "]").
bool HasFieldReference(std::string_view Text);

} // namespace ombrel
