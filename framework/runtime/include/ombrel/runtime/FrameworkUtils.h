#pragma once
// Small conversions shared by the serialisers, the JSON mapping, the server documents and the
// data layer: XML date-time texts, splitting, quoting, URLs and charset names.

#include <atomic>
#include <string>
#include <string_view>

#include <ombrel/runtime/FacadeTypes.h>

namespace ombrel {

// The text before the first Delim, removed from S with the delimiter; all of S (which becomes
// empty) when there is none.
std::string ParseCh(std::string& S, char Delim);
// The same at the first character that is either delimiter.
std::string ParseCh2(std::string& S, char Delim1, char Delim2);

// XML and JSON date-time texts, without time-zone conversion in either direction.
// DateTimeToXML: "" for 0, else "2015-12-07T13:45:00.250Z". DateToXML: "" for 0, else
// "2015-12-07T". TimeToXML: always "13:45:00.250Z". Raise EConvertError for values outside
// years 1 to 9999.
std::string DateTimeToXML(TDateTime dt);
// The same text in Room when its parts fit their digits (every date of years 1 to 9999), else in
// Room's string; a writer of many dates puts them in its output without a string of their own.
struct TDateTimeXMLRoom {
    char Fixed[24];
    std::string Other;
};
std::string_view DateTimeToXML(TDateTime dt, TDateTimeXMLRoom& Room);
std::string DateToXML(TDateTime dt);
std::string TimeToXML(TDateTime dt);
// Never raise: a bad date gives the current date-time, a bad time 0, a field that is not a
// number 0 for that field; a zone other than "Z" is not read.
TDateTime XMLToDateTime(std::string_view xml);
TDateTime XMLToDate(std::string_view xml);
TDateTime XMLToTime(std::string_view xml);

// S between single quotes, each single quote inside doubled.
std::string QuotedStr(std::string_view S);
// CR LF, then CR, then LF become "<br>".
std::string ReplaceLineBreaksWithBR(std::string_view AString);

// Begins (after trimming) with "http://", "https://", "ftp://" or "mailto:" in any case.
bool IsURLAbsolute(std::string_view HyperLink);
// The trimmed URL; when not empty and not absolute, one leading "/" removed and the
// application's base URL put in front.
std::string PrependURLWithBaseURL(std::string_view URL);

// "utf-8" gives "UTF8", "iso-8859-1" "ISO8859_1", "windows-1251" "WIN1251", "windows-1252"
// "WIN1252" (any case); other names the empty text.
std::string BrowserCharSetToDatabaseCharSet(std::string_view BrowserCharSet);
// Texts are UTF-8 throughout on this platform, so S comes back unchanged.
std::string ChangeEncoding(std::string_view S, std::string_view FromCharset, std::string_view ToCharset);
// A locale's UTF-8 result converted to the database charset of the browser charset.
std::string ConvertLocaleResult(std::string_view S);

// Set only when the application runs inside the designer's scripting host, which serves
// resources from relative URLs; a served application leaves it false. Any thread may read it.
extern std::atomic<bool> isScriptorApp;

// Values that the application object fills at start-up; until then the base URL and the
// browser charset are empty.
using TextHook = std::string (*)();
void SetBaseURLHook(TextHook Hook);
void SetBrowserCharSetHook(TextHook Hook);
std::string HookedBaseURL();
std::string HookedBrowserCharSet();

} // namespace ombrel
