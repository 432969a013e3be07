#pragma once
// JSON of the framework: the JSON class that parses and writes JSON text, and the mapping
// functions through which serialisable objects put their fields, nested objects, typed lists
// and string lists into JSON values and read them back with the nil values of NilValues.h.
//
// Values are Boost.JSON's (objects keep their members in order). Texts are UTF-8; a string
// value holding the nil string is written as the characters U+00FF "NIL" U+00FF and reads
// back as the nil string.

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <ombrel/runtime/FacadeTypes.h>
#include <ombrel/runtime/Serializable.h>

namespace ombrel {

class TAbstractList;
class TStringList;
class _StringList;

class JSON {
public:
    // Deepest nesting of arrays and objects a text may have.
    static constexpr std::size_t MaxDepth = 64;

    // The object of a JSON text; nothing when the text is not JSON (or nests deeper than
    // MaxDepth); EInvalidCast when the text is a JSON value other than an object. Its values are
    // allocated from Storage (by default the heap): the caller keeps a storage it passes alive
    // while the object and every copy of its values live.
    static std::optional<TJSONObject> Parse(std::string_view S, boost::json::storage_ptr Storage = {});
    // Whether the JSON text holds at most Most values (objects, arrays and scalars, nested ones
    // included; keys are no values). Counts without building anything, stopping past Most; a text
    // that is not JSON answers true, leaving its refusal to Parse.
    static bool HoldsAtMost(std::string_view S, std::size_t Most);
    // The entries of the lists ParseCountingLists counted, by their keys.
    using TListCounts = std::vector<std::pair<std::string, std::size_t>>;
    // The object of a JSON object text of any length with its lists counted, not made: each member
    // of the object that is a list is left empty, its number of entries in Counted under its key.
    // Nothing when the text is not a JSON object, nests deeper than MaxDepth, or holds more than
    // Most values besides the lists' entries. Storage as for Parse.
    static std::optional<TJSONObject> ParseCountingLists(std::string_view S, std::size_t Most, TListCounts& Counted,
                                                         boost::json::storage_ptr Storage = {});
    // The JSON text of the value: no blanks; strings escaped (control characters, quote,
    // slash, backslash, and "<", ">", "&" as \u escapes); numbers in the facade's integer and
    // float texts (a float that is not finite as null).
    static std::string Stringify(const TJSONObject& Obj);
    static std::string Stringify(const TJSONValue& Value);
};

// A new JSON object that Obj writes itself into (empty for null or an object that is not
// serialisable).
TJSONObject CreateJSONObject(TObject* Obj);
// A new JSON list with one entry per item of Lst (empty for null).
TJSONList CreateJSONList(TAbstractList* Lst);
// The key of a polymorphic list item's registered external name, as the xsi:type of XML.
inline constexpr std::string_view cJSONTypeKey = "xsi:type";
// The same for a list of objects of a registered class hierarchy: each item's object begins
// with cJSONTypeKey and the item's registered external name when its class has one.
TJSONList CreateJSONPolyList(TAbstractList* Lst);
// A new JSON list with one string per line of Strings (empty for null).
TJSONList CreateJSONStrings(const TStringList* Strings);
// The XML date-time text ("2015-12-07T13:45:00.250Z"); empty for 0.
std::string DateTimeToJSONString(TDateTime Dt);

// Obj reads itself from JSONObject when it is serialisable.
void ReadJSONObject(const TJSONObject& JSONObject, TObject* Obj);
// Nothing for null Lst; else clears the list (an owning list frees its items), then per
// element appends a new item that reads itself from it. Every element must be a JSON object
// (EInvalidCast otherwise).
void ReadJSONList(const TJSONList& JSONList, TAbstractList* Lst);
// The same for a list of objects of a registered class hierarchy: each item is an instance of
// the class its cJSONTypeKey names when that class derives from the list's item class, else of
// the item class.
void ReadJSONPolyList(const TJSONList& JSONList, TAbstractList* Lst);
// Nothing for null Strings; else clears them and adds each element's text in order.
void ReadJSONStrings(const TJSONList& JSONList, _StringList* Strings);
void ReadJSONStrings(const TJSONList& JSONList, TStringList* Strings);

// True only for a string value equal to "".
bool VarIsEmptyString(const TJSONValue& V);

// Value conversions. Null (and, except for texts, "") give the nil value. A text that does
// not convert to a number raises EConvertError.
TDateTime JSONStringToDateTime(const TJSONValue& JSONValue); // 0 for null or ""
std::string JSONValueToString(const TJSONValue& JSONValue);  // NilString for null
// Texts: 1 for "1" or "true" in any case, else 0; numbers and Booleans: their truth.
std::uint8_t JSONValueToBoolean(const TJSONValue& JSONValue);
double JSONValueToDouble(const TJSONValue& JSONValue);
std::int32_t JSONValueToInteger(const TJSONValue& JSONValue);

// The same for a member looked up by name: null (an absent key) gives 0, NilString,
// NilBoolean, NilReal and NilInteger.
TDateTime JSONObjectToDateTime(const TJSONValue* JSONObj);
std::string JSONObjectToString(const TJSONValue* JSONObj);
std::uint8_t JSONObjectToBoolean(const TJSONValue* JSONObj);
double JSONObjectToDouble(const TJSONValue* JSONObj);
std::int32_t JSONObjectToInteger(const TJSONValue* JSONObj);

// Raises EConvertError "Field <Name> takes a single value, not a JSON list" (or "object") when
// the member Value of a single-valued field is a list or an object; nothing for null.
void RefuseCompoundValue(std::string_view Name, const TJSONValue* Value);

} // namespace ombrel
