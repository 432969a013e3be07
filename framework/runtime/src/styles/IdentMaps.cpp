// Identifier maps of the document format and the conversions over them.

#include <ombrel/runtime/IdentMaps.h>

#include <mutex>

#include <ombrel/runtime/FacadeText.h>
#include "serialisation/IntegerConsts.h"

#include <canvas/SystemColorTable.h>

namespace ombrel {
namespace {

using canvas::DefaultSystemColors;

// Values keep red in the low byte, so 255 is clred and 16711680 is clblue. Order matters where a
// value occurs twice, because IntToIdent returns the first match: 8421504 gives "clgray", not
// "cldkgray", and 16777215 gives "clwhite", not "clDefault". Names added for an existing value
// belong after the preferred one.
constexpr TIdentMapEntry ColorMap[] = {
    {8421376, "clteal"},
    {8388736, "clpurple"},
    {8388608, "clnavy"},
    {32896, "clolive"},
    {32768, "clgreen"},
    {128, "clmaroon"},
    {0, "clblack"},
    {16711935, "clfuchsia"},
    {65280, "cllime"},
    {16711680, "clblue"},
    {255, "clred"},
    {65535, "clyellow"},
    {12632256, "clsilver"},
    {8421504, "clgray"},
    {8421504, "cldkgray"},
    {16777215, "clwhite"},
    {12632256, "clltgray"},
    {16776960, "claqua"},
    {12639424, "clmoneygreen"},
    {15780518, "clskyblue"},
    {15793151, "clcream"},
    {10789024, "clmedgray"},
    {536870911, "clNone"},
    {16777215, "clDefault"},
    {DefaultSystemColors[15], "clbtnface"},
    {DefaultSystemColors[0], "clscrollbar"},
    {DefaultSystemColors[6], "clwindowframe"},
    {DefaultSystemColors[13], "clhighlight"},
    {DefaultSystemColors[12], "clappworkspace"},
    {DefaultSystemColors[11], "clinactiveborder"},
    {DefaultSystemColors[10], "clactiveborder"},
    {DefaultSystemColors[9], "clcaptiontext"},
    {DefaultSystemColors[7], "clmenutext"},
    {DefaultSystemColors[14], "clhighlighttext"},
    {DefaultSystemColors[5], "clwindow"},
    {DefaultSystemColors[4], "clmenu"},
    {DefaultSystemColors[8], "clwindowtext"},
    {DefaultSystemColors[3], "clinactivecaption"},
    {DefaultSystemColors[2], "clactivecaption"},
    {DefaultSystemColors[1], "clbackground"},
    {DefaultSystemColors[24], "clinfobk"},
    {DefaultSystemColors[23], "clinfotext"},
    {DefaultSystemColors[20], "clbtnhighlight"},
    {DefaultSystemColors[22], "cl3dlight"},
    {DefaultSystemColors[21], "cl3ddkshadow"},
    {DefaultSystemColors[19], "clinactivecaptiontext"},
    {DefaultSystemColors[18], "clbtntext"},
    {DefaultSystemColors[17], "clgraytext"},
    {DefaultSystemColors[16], "clbtnshadow"},
    {DefaultSystemColors[27], "clGradientActiveCaption"},
    {DefaultSystemColors[28], "clGradientInactiveCaption"},
    {DefaultSystemColors[26], "clHotLight"},
    {DefaultSystemColors[30], "clMenuBar"},
    {DefaultSystemColors[29], "clMenuHighlight"},
};
// Stops the build when a row is lost or added by accident; a deliberate change to the table has to
// change this count too.
static_assert(std::size(ColorMap) == 54);

// Names the document format uses for cursors. Both crSizeAll and crSize read as -22, and -22 is
// written as crSizeAll because that row comes first.
constexpr TIdentMapEntry CursorMap[] = {
    {0, "crDefault"},   {-2, "crArrow"},    {-3, "crCross"},     {-4, "crIBeam"},    {-6, "crSizeNESW"},
    {-7, "crSizeNS"},   {-8, "crSizeNWSE"}, {-9, "crSizeWE"},    {-10, "crUpArrow"}, {-11, "crHourGlass"},
    {-12, "crDrag"},    {-13, "crNoDrop"},  {-14, "crHSplit"},   {-15, "crVSplit"},  {-16, "crMultiDrag"},
    {-17, "crSQLWait"}, {-18, "crNo"},      {-19, "crAppStart"}, {-20, "crHelp"},    {-21, "crHandPoint"},
    {-22, "crSizeAll"}, {-22, "crSize"},
};
static_assert(std::size(CursorMap) == 22);

// CSS words for the same cursor numbers, used for output by CursorToString. Several numbers share
// a word, such as "wait" for -11 and -17, so a word doesn't lead back to a single number.
constexpr TIdentMapEntry WebCursorMap[] = {
    {0, "default"},    {-1, "auto"},        {-2, "default"},      {-3, "crosshair"},   {-4, "text"},
    {-6, "sw-resize"}, {-7, "s-resize"},    {-8, "nw-resize"},    {-9, "w-resize"},    {-10, "n-resize"},
    {-11, "wait"},     {-12, "move"},       {-13, "no-drop"},     {-14, "col-resize"}, {-15, "row-resize"},
    {-16, "move"},     {-17, "wait"},       {-18, "not-allowed"}, {-19, "progress"},   {-20, "help"},
    {-21, "pointer"},  {-22, "all-scroll"}, {-22, "all-scroll"},
};
static_assert(std::size(WebCursorMap) == 23);

// Numbers follow the bands from top to bottom, so group headers count down and group footers count
// up: GHeaderN is 11 - N and GFooterN is 14 + N. GHeader2 is 9 and GFooter2 is 16. The Report
// names are second spellings of the Document ones and are accepted on reading only, as the first
// row wins when a number is turned into a name.
constexpr TIdentMapEntry BandTypeMap[] = {
    {0, "DocumentHeader"}, {0, "ReportHeader"},    {1, "PageHeader"},    {2, "GHeader9"},  {3, "GHeader8"},
    {4, "GHeader7"},       {5, "GHeader6"},        {6, "GHeader5"},      {7, "GHeader4"},  {8, "GHeader3"},
    {9, "GHeader2"},       {10, "GHeader1"},       {11, "GHeader0"},     {12, "Detail"},   {13, "DetailEditable"},
    {14, "GFooter0"},      {15, "GFooter1"},       {16, "GFooter2"},     {17, "GFooter3"}, {18, "GFooter4"},
    {19, "GFooter5"},      {20, "GFooter6"},       {21, "GFooter7"},     {22, "GFooter8"}, {23, "GFooter9"},
    {24, "PageFooter"},    {25, "DocumentFooter"}, {25, "ReportFooter"},
};
static_assert(std::size(BandTypeMap) == 28);

// StringToBorderStyle casts these numbers straight to TBorderStyle, so they must agree with its
// enumerators. The bbs names are alternative spellings and stand last, so that 3 turns into
// "bsOutSet" rather than "bbs3D".
constexpr TIdentMapEntry BorderStyleMap[] = {
    {0, "bsNone"},   {4, "bsDotted"}, {5, "bsDashed"}, {1, "bsSingle"}, {2, "bsInSet"},
    {3, "bsOutSet"}, {3, "bbs3D"},    {1, "bbsFlat"},  {0, "bbsNone"},
};
static_assert(std::size(BorderStyleMap) == 9);

// The number of "Detail" in BandTypeMap, used for band names that aren't in the map.
constexpr std::int32_t DetailBand = 12;

} // namespace

TIdentMap Colors() { return ColorMap; }
TIdentMap Cursors() { return CursorMap; }
TIdentMap WebCursors() { return WebCursorMap; }
TIdentMap BandTypes() { return BandTypeMap; }
TIdentMap BorderStyles() { return BorderStyleMap; }

// Searches from the top and takes the first row with the value. Ident is left untouched when there
// is none, so the result has to be checked before Ident is used.
bool IntToIdent(std::int32_t Value, TIdentMap Map, std::string& Ident) {
    for (const auto& E : Map) {
        if (E.Value != Value)
            continue;
        Ident = std::string(E.Name);
        return true;
    }
    return false;
}

// Ignores case, so "clRed" finds "clred". As in IntToIdent, Int is written only on success.
bool IdentToInt(std::string_view Value, TIdentMap Map, std::int32_t& Int) {
    for (const auto& E : Map) {
        if (AnsiCompareText(E.Name, Value) != 0)
            continue;
        Int = E.Value;
        return true;
    }
    return false;
}

bool ColorIdentToInt(std::string_view Ident, std::int32_t& Int) { return IdentToInt(Ident, Colors(), Int); }
bool CursorToInt(std::string_view Ident, std::int32_t& Int) { return IdentToInt(Ident, Cursors(), Int); }

// Reports success even for an unknown name, which becomes bsNone; the colour and cursor converters
// return false instead.
bool BorderStyleToInt(std::string_view Ident, std::int32_t& Int) {
    Int = static_cast<std::int32_t>(StringToBorderStyle(Ident));
    return true;
}

// The comma expressions store the number first and then return true. Words other than these two,
// "1" and "0" included, are refused and leave Int alone.
bool BooleanToInt(std::string_view Ident, std::int32_t& Int) {
    if (AnsiCompareText(Ident, "True") == 0)
        return Int = 1, true;
    if (AnsiCompareText(Ident, "False") == 0)
        return Int = 0, true;
    return false;
}

std::int32_t StringToBandType(std::string_view S) {
    std::int32_t Band;
    // Band has no initial value and is read only after IdentToInt has succeeded and set it.
    return IdentToInt(S, BandTypes(), Band) ? Band : DetailBand;
}

TBorderStyle StringToBorderStyle(std::string_view S, TBorderStyle ADefault) {
    std::int32_t Style;
    return IdentToInt(S, BorderStyles(), Style) ? static_cast<TBorderStyle>(Style) : ADefault;
}

TBorderStyle StringToBorderStyle(std::string_view S) { return StringToBorderStyle(S, TBorderStyle::bsNone); }

// Keeps the four low bits, one for each side, and drops the rest: 19 (binary 10011) becomes 3.
THTMLBorderSides IntegerToBorderSides(std::int32_t Value) { return static_cast<THTMLBorderSides>(Value & 0x0F); }
std::int32_t BorderSidesToInteger(THTMLBorderSides Sides) { return Sides; }

// Gives the CSS word, not the cr name: -21 gives "pointer". A number missing from the map, such as
// 5, gives "default".
std::string CursorToString(TCursor C) {
    std::string Name;
    return IntToIdent(C, WebCursors(), Name) ? Name : "default";
}

// May be called repeatedly and from several threads: the registrations run once, and other callers
// wait until they are done. Colour names are registered under "Integer", so that is the type name
// to look for when a colour identifier isn't resolved.
void RegisterIdentConverters() {
    static std::once_flag Once;
    std::call_once(Once, [] {
        RegisterIntegerConst("Integer", ColorIdentToInt);
        RegisterIntegerConst("TBorderStyle", BorderStyleToInt);
        RegisterIntegerConst("Boolean", BooleanToInt);
        RegisterIntegerConst("TCursor", CursorToInt);
    });
}

} // namespace ombrel
