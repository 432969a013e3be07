#pragma once
// Setting published fields of serialisable objects by name, from a text or an integer, as the
// server documents do when they read control properties from text. The fields are those of
// the class's field table (FieldTable.h); names compare as FindPublishedField compares them.
// Free functions without state: any thread may call them for an object it alone uses.

#include <cstdint>
#include <string_view>

#include <ombrel/runtime/Exception.h>

namespace ombrel {

class TSerializable;
struct TFieldInfo;

// A property the object does not publish, or one of a kind that takes no such value.
class EPropertyError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EPropertyError"; }
};

// The ordinal of Name among EnumValues (member names joined by "|"), compared without regard
// to case; -1 when it is none of them.
std::int32_t GetEnumValue(std::string_view EnumValues, std::string_view Name);

// Stores Ordinal in the Boolean or enumeration field F of Instance when it is the ordinal of one
// of its members; otherwise raises EConvertError naming Text and the field, which keeps its
// value. The serialisers read int-sized enumerations through it.
void SetOrdinalPropValue(TSerializable& Instance, const TFieldInfo& F, std::int64_t Ordinal, std::string_view Text);

// Converts Value to the kind of the property and stores it: integers take a registered
// constant name (of the field's IdentType, else "Integer" constants such as colour names) or a
// decimal number; Booleans
// "True"/"False" in any case or the ordinal 0 or 1; enumerations a member name or an ordinal
// within the members; other value kinds are converted as a text variant. A text that does not
// convert raises EConvertError (the property keeps its value); an unknown property, or an
// object or list property, raises EPropertyError.
void SetStrPropValue(TSerializable& Instance, std::string_view PropName, std::string_view Value);
// Stores an integer: numbers take it as their kind, strings its decimal text, Booleans and
// enumerations an ordinal within their members (else EConvertError).
void SetIntPropValue(TSerializable& Instance, std::string_view PropName, std::int32_t Value);

} // namespace ombrel
