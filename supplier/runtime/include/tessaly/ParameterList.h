#pragma once
// Named parameters in one line of text: "Name=Value" pairs separated by "|", e.g. "A=1|B= ".
// There is no escaping: names and values cannot hold "|", names cannot hold "=". Names and
// values are trimmed of blanks and control characters; names match without regard to ASCII case.
// An empty value is written as one blank and reads back as empty.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ole/bstr.h"

namespace tessaly {

class TParameter {
public:
    TParameter(std::u16string_view name, std::u16string_view value); // trims both
    const std::u16string& Name() const { return FName; }
    const std::u16string& Value() const { return FValue; }
    void SetName(std::u16string_view name);   // trims
    void SetValue(std::u16string_view value); // trims

private:
    std::u16string FName;
    std::u16string FValue;
};

// An ordered list of owned parameters; a name may occur more than once (getters see the first).
class TParameterList {
public:
    size_t Count() const { return FItems.size(); }
    const TParameter& Items(size_t index) const { return *FItems.at(index); }

    // Clears the list and reads `text` (up to its NUL; nullptr reads as empty). Segments without
    // "=" and segments with an empty name are skipped; "=" after the first belongs to the value.
    void SetState(const char16_t* text);
    void SetState_FromString(std::u16string_view text); // read up to its first NUL
    // Appends (no duplicate check); nothing for an empty name.
    void SetState_AddParameter(std::u16string_view name, std::u16string_view value);
    // Sets the value of the first parameter of that name when `canReplace`, else leaves it;
    // appends when there is none.
    void SetState_AddOrReplaceParameter(std::u16string_view name, std::u16string_view value, bool canReplace);
    void SetState_AddParameterAsString(std::u16string_view name, std::u16string_view value); // cut at NUL
    void SetState_AddParameterAsBoolean(std::u16string_view name, bool value);               // "True"/"False"
    void SetState_AddParameterAsInteger(std::u16string_view name, int32_t value);
    void SetState_AddParameterAsInt64(std::u16string_view name, int64_t value);
    // Up to 15 significant digits, "." as decimal separator, no thousands separator.
    void SetState_AddParameterAsDouble(std::u16string_view name, double value);
    bool SetState_RemoveByName(std::u16string_view name); // the first of that name
    void ClearAllParameters();

    // Every getter answers false when there is no parameter of that name.
    TParameter* GetState_ParameterByName(std::u16string_view name) const;
    bool GetState_ParameterAsString(std::u16string_view name, std::u16string& value) const; // empty when absent
    // `value` is first set to the empty (null) BSTR; when found it receives a new BSTR that the
    // caller frees with SysFreeString.
    bool GetState_ParameterAsPChar(std::u16string_view name, BSTR& value) const;
    // Integers: decimal with an optional sign, or hexadecimal after "$". A value that does not
    // parse completely answers false and leaves `value` unchanged.
    bool GetState_ParameterAsLongInt(std::u16string_view name, int32_t& value) const;
    bool GetState_ParameterAsInteger(std::u16string_view name, int32_t& value) const;
    bool GetState_ParameterAsSmallInt(std::u16string_view name, int16_t& value) const; // low 16 bits
    bool GetState_ParameterAsWord(std::u16string_view name, uint16_t& value) const;    // low 16 bits
    bool GetState_ParameterAsInt64(std::u16string_view name, int64_t& value) const;
    // "." as decimal separator whatever the locale; a partial parse answers false.
    bool GetState_ParameterAsReal(std::u16string_view name, float& value) const;
    // Throws std::invalid_argument when the value is not a number.
    bool GetState_ParameterAsDouble(std::u16string_view name, double& value) const;
    // True exactly when the value is "True" in any case; found answers true whatever the value.
    bool GetState_ParameterAsBoolean(std::u16string_view name, bool& value) const;
    bool GetState_ParameterAsWordBool(std::u16string_view name, int16_t& value) const; // -1 or 0

    std::u16string GetState_ToString() const;
    // Writes the text form and a NUL into `buffer` of `bufferSize` characters. When it does not
    // fit, writes only an empty text (if there is room for the NUL) and answers false.
    bool GetState(char16_t* buffer, size_t bufferSize) const;

private:
    std::vector<std::unique_ptr<TParameter>> FItems;
};

// Looks `name` up in `text`, keeping the last text parsed and its list for the next call.
// False and an empty value when `text` is nil or empty or has no such parameter.
bool GetParameterValueFromText(const char16_t* text, std::u16string_view name, std::u16string& value);
bool GetParameterValueFromString(std::u16string_view text, std::u16string_view name, std::u16string& value);

} // namespace tessaly
