/*
 * Stores named text values and converts them to and from the form "Name=Value|Name=Value".
 * SetState parses such a text into the list, GetState_ToString writes it back, and typed setters
 * turn their value into text before adding it. Typed getters find the parameter by name and parse
 * its text at each call, so a value has no fixed type. The free functions at the end read one
 * value straight from a text, using a shared one-entry cache guarded by a mutex.
 */
#include "tessaly/ParameterList.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "AsciiText.h"

namespace tessaly {
namespace {

using detail::SameTextAscii;
using detail::TrimControls;

std::u16string_view UpToNul(std::u16string_view s) { return s.substr(0, s.find(u'\0')); }

std::u16string Ascii(std::string_view s) { return std::u16string(s.begin(), s.end()); }

// The value as 8-bit text when every character is ASCII.
bool Narrow(std::u16string_view s, std::string& out) {
    out.clear();
    for (char16_t c : s) {
        if (c > 0x7F)
            return false;
        out += static_cast<char>(c);
    }
    return true;
}

// Reads an optional sign, an optional $ for hexadecimal, then digits up to the end of the text;
// out is left alone on failure. Examples for 32 bits: "+12" gives 12, "-$FF" gives -255, and "12x"
// or "$" fails.
bool ParseInteger(std::u16string_view text, int64_t minimum, int64_t maximum, uint64_t hexMaximum, int64_t& out) {
    std::string s;
    if (!Narrow(text, s) || s.empty())
        return false;
    size_t pos = 0;
    const bool negative = s[0] == '-';
    if (s[0] == '+' || s[0] == '-')
        ++pos;
    const bool hex = pos < s.size() && s[pos] == '$';
    if (hex)
        ++pos;
    if (pos >= s.size())
        return false;
    uint64_t magnitude = 0;
    // An unsigned target makes from_chars refuse a second minus, as in "--5". The ptr test refuses
    // trailing characters, and values beyond 64 bits come back as an error.
    const auto [ptr, ec] = std::from_chars(s.data() + pos, s.data() + s.size(), magnitude, hex ? 16 : 10);
    if (ec != std::errc() || ptr != s.data() + s.size())
        return false;
    if (hex) {
        if (magnitude > hexMaximum)
            return false;
        // Hexadecimal texts give the bit pattern: $FFFFFFFF is -1 for a 32-bit value.
        int64_t v = hexMaximum == std::numeric_limits<uint32_t>::max() ? static_cast<int32_t>(magnitude)
                                                                       : static_cast<int64_t>(magnitude);
        out = negative ? -v : v;
        return true;
    }
    // Adding 1 before negating avoids overflow at the minimum. For 32 bits this gives 2147483647 +
    // 1, so "-2147483648" is accepted while "2147483648" is not.
    const uint64_t limit = negative ? static_cast<uint64_t>(-(minimum + 1)) + 1 : static_cast<uint64_t>(maximum);
    if (magnitude > limit)
        return false;
    // The subtraction is done unsigned, where wrapping is defined, so the 64-bit minimum converts
    // too.
    out = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

bool ParseInt32(std::u16string_view text, int32_t& out) {
    int64_t v = 0;
    if (!ParseInteger(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                      std::numeric_limits<uint32_t>::max(), v))
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

template <typename Float>
bool ParseFloat(std::u16string_view text, Float& out) {
    std::string s;
    if (!Narrow(text, s) || s.empty())
        return false;
    // from_chars takes no leading plus, so one is skipped here. It would read "inf" and "nan",
    // hence the test on the first letter below.
    const char* first = s.data() + (s[0] == '+' ? 1 : 0);
    const char* last = s.data() + s.size();
    if (first == last || *first == '+' || *first == 'i' || *first == 'I' || *first == 'n' || *first == 'N')
        return false;
    Float v{};
    const auto [ptr, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || ptr != last)
        return false;
    out = v;
    return true;
}

// Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 is written as "0.3". to_chars
// ignores the locale, so the decimal separator is a point everywhere.
std::u16string FormatDouble(double value) {
    char text[40];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
    std::string s(text, ec == std::errc() ? end : text);
    // Exponent as "1E20" and "1E-5".
    if (const size_t e = s.find('e'); e != std::string::npos) {
        std::string mantissa = s.substr(0, e);
        std::string exponent = s.substr(e + 1);
        const bool negative = exponent[0] == '-';
        // Drops the sign and leading zeros, so "-05" becomes "5"; the minus was noted above and is
        // put back.
        exponent.erase(0, exponent.find_first_not_of("+-0"));
        s = mantissa + "E" + (negative ? "-" : "") + exponent;
    }
    return Ascii(s);
}

} // namespace

TParameter::TParameter(std::u16string_view name, std::u16string_view value)
    : FName(TrimControls(name)), FValue(TrimControls(value)) {}

void TParameter::SetName(std::u16string_view name) { FName = TrimControls(name); }
void TParameter::SetValue(std::u16string_view value) { FValue = TrimControls(value); }

// Replaces the whole list; null leaves it empty. Only the first '=' of an item splits it, and
// items without '=' or without a name are dropped: "A=1|B=x=y|junk|=5" gives A with "1" and B with
// "x=y". The text must not belong to this list's own parameters, which are destroyed before
// reading starts.
void TParameterList::SetState(const char16_t* text) {
    ClearAllParameters();
    if (!text)
        return;
    bool readingName = true;
    const char16_t* segment = text;
    std::u16string_view name;
    for (const char16_t* p = text;; ++p) {
        if (*p == u'=' && readingName) {
            name = std::u16string_view(segment, p - segment);
            readingName = false;
            segment = p + 1;
        } else if (*p == u'|' || *p == u'\0') {
            if (!readingName)
                SetState_AddParameter(name, std::u16string_view(segment, p - segment));
            if (*p == u'\0')
                break;
            readingName = true;
            segment = p + 1;
        }
    }
}

// The copy supplies the closing NUL that SetState reads up to and a view need not have.
void TParameterList::SetState_FromString(std::u16string_view text) { SetState(std::u16string(UpToNul(text)).c_str()); }

// Does not look for an existing parameter of that name. Duplicates are kept, and lookups find the
// earliest.
void TParameterList::SetState_AddParameter(std::u16string_view name, std::u16string_view value) {
    if (TrimControls(name).empty())
        return;
    FItems.push_back(std::make_unique<TParameter>(name, value));
}

// With canReplace false an existing value stays as it is. With duplicates, just the first one is
// changed.
void TParameterList::SetState_AddOrReplaceParameter(std::u16string_view name, std::u16string_view value,
                                                    bool canReplace) {
    if (TrimControls(name).empty())
        return;
    if (TParameter* existing = GetState_ParameterByName(name)) {
        if (canReplace)
            existing->SetValue(value);
        return;
    }
    SetState_AddParameter(name, value);
}

void TParameterList::SetState_AddParameterAsString(std::u16string_view name, std::u16string_view value) {
    SetState_AddParameter(name, UpToNul(value));
}

void TParameterList::SetState_AddParameterAsBoolean(std::u16string_view name, bool value) {
    SetState_AddParameter(name, value ? u"True" : u"False");
}

void TParameterList::SetState_AddParameterAsInteger(std::u16string_view name, int32_t value) {
    SetState_AddParameter(name, Ascii(std::to_string(value)));
}

void TParameterList::SetState_AddParameterAsInt64(std::u16string_view name, int64_t value) {
    SetState_AddParameter(name, Ascii(std::to_string(value)));
}

void TParameterList::SetState_AddParameterAsDouble(std::u16string_view name, double value) {
    SetState_AddParameter(name, FormatDouble(value));
}

// Removes the first match only, so a later duplicate becomes the one that lookups find. Pointers
// to the removed parameter become invalid.
bool TParameterList::SetState_RemoveByName(std::u16string_view name) {
    name = TrimControls(name);
    for (auto it = FItems.begin(); it != FItems.end(); ++it)
        if (SameTextAscii(std::u16string_view((*it)->Name()), name)) {
            FItems.erase(it);
            return true;
        }
    return false;
}

void TParameterList::ClearAllParameters() { FItems.clear(); }

// The list keeps ownership. Adding parameters does not move existing ones, as each is allocated
// separately, so the pointer holds until that parameter is removed or the list is cleared or
// parsed anew.
TParameter* TParameterList::GetState_ParameterByName(std::u16string_view name) const {
    name = TrimControls(name);
    for (const auto& item : FItems)
        if (SameTextAscii(std::u16string_view(item->Name()), name))
            return item.get();
    return nullptr;
}

bool TParameterList::GetState_ParameterAsString(std::u16string_view name, std::u16string& value) const {
    const TParameter* p = GetState_ParameterByName(name);
    value = p ? p->Value() : std::u16string();
    return p != nullptr;
}

// On success value is a newly allocated string that the caller must free; when the name is missing
// it is null.
bool TParameterList::GetState_ParameterAsPChar(std::u16string_view name, BSTR& value) const {
    value = nullptr;
    const TParameter* p = GetState_ParameterByName(name);
    if (!p)
        return false;
    value = ole::AllocBstr(p->Value());
    return true;
}

// False covers both a missing name and text that is no 32-bit integer; value is unchanged in both
// cases.
bool TParameterList::GetState_ParameterAsLongInt(std::u16string_view name, int32_t& value) const {
    const TParameter* p = GetState_ParameterByName(name);
    return p && ParseInt32(p->Value(), value);
}

bool TParameterList::GetState_ParameterAsInteger(std::u16string_view name, int32_t& value) const {
    return GetState_ParameterAsLongInt(name, value);
}

// Keeps the low 16 bits instead of refusing larger numbers: "40000" gives -25536.
bool TParameterList::GetState_ParameterAsSmallInt(std::u16string_view name, int16_t& value) const {
    int32_t v = 0;
    if (!GetState_ParameterAsLongInt(name, v))
        return false;
    value = static_cast<int16_t>(v & 0xFFFF);
    return true;
}

// Same cut to 16 bits, read as unsigned: "-1" gives 65535 and "70000" gives 4464.
bool TParameterList::GetState_ParameterAsWord(std::u16string_view name, uint16_t& value) const {
    int32_t v = 0;
    if (!GetState_ParameterAsLongInt(name, v))
        return false;
    value = static_cast<uint16_t>(v & 0xFFFF);
    return true;
}

bool TParameterList::GetState_ParameterAsInt64(std::u16string_view name, int64_t& value) const {
    const TParameter* p = GetState_ParameterByName(name);
    return p && ParseInteger(p->Value(), std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                             std::numeric_limits<uint64_t>::max(), value);
}

bool TParameterList::GetState_ParameterAsReal(std::u16string_view name, float& value) const {
    const TParameter* p = GetState_ParameterByName(name);
    return p && ParseFloat(p->Value(), value);
}

// Unlike the other numeric getters, this one throws when the parameter exists but its text is no
// number; false means only that the name is missing.
bool TParameterList::GetState_ParameterAsDouble(std::u16string_view name, double& value) const {
    const TParameter* p = GetState_ParameterByName(name);
    if (!p)
        return false;
    if (!ParseFloat(p->Value(), value)) {
        std::string text;
        for (char16_t c : p->Value())
            text += c < 0x80 ? static_cast<char>(c) : '?';
        throw std::invalid_argument("'" + text + "' is not a valid floating point value");
    }
    return true;
}

// The result tells whether the parameter exists. Text that does not match "True", such as "1" or
// "Yes", is no error and gives false in value.
bool TParameterList::GetState_ParameterAsBoolean(std::u16string_view name, bool& value) const {
    const TParameter* p = GetState_ParameterByName(name);
    if (!p)
        return false;
    value = SameTextAscii(std::u16string_view(p->Value()), std::u16string_view(u"True"));
    return true;
}

bool TParameterList::GetState_ParameterAsWordBool(std::u16string_view name, int16_t& value) const {
    bool b = false;
    if (!GetState_ParameterAsBoolean(name, b))
        return false;
    // True has all bits set, as in a COM VARIANT_BOOL.
    value = b ? -1 : 0;
    return true;
}

// An empty value is written as one blank, so A without a value and B with "2" give "A= |B=2".
std::u16string TParameterList::GetState_ToString() const {
    std::u16string text;
    for (size_t i = 0; i < FItems.size(); ++i) {
        if (i > 0)
            text += u'|';
        text += FItems[i]->Name() + u'=' + (FItems[i]->Value().empty() ? u" " : FItems[i]->Value());
    }
    return text;
}

// bufferSize counts characters, including the closing NUL: "A=1" needs 4. A text that does not fit
// is not cut short; the buffer gets an empty string instead.
bool TParameterList::GetState(char16_t* buffer, size_t bufferSize) const {
    if (!buffer || bufferSize == 0)
        return false;
    const auto text = GetState_ToString();
    if (text.size() + 1 > bufferSize) {
        buffer[0] = u'\0';
        return false;
    }
    std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    return true;
}

namespace {

// Remembers the last text parsed, so reading several names from the same text parses it once. Lock
// must be held while LastText or List is used.
struct ParseCache {
    std::mutex Lock;
    std::u16string LastText;
    TParameterList List;
    bool Parsed = false;
};

ParseCache& SharedCache() {
    // Created at the first call; C++ makes this initialization thread-safe.
    static ParseCache cache;
    return cache;
}

} // namespace

// A text that is empty or starts with NUL returns before the cache is touched, so it does not
// displace the remembered one. The lock covers the lookup as well, because another thread's call
// could rebuild the list; value receives a copy.
bool GetParameterValueFromString(std::u16string_view text, std::u16string_view name, std::u16string& value) {
    value.clear();
    text = UpToNul(text);
    if (text.empty())
        return false;
    auto& cache = SharedCache();
    std::lock_guard guard(cache.Lock);
    if (!cache.Parsed || text != cache.LastText) {
        cache.LastText = text;
        cache.List.SetState(cache.LastText.c_str());
        cache.Parsed = true;
    }
    return cache.List.GetState_ParameterAsString(name, value);
}

// Null is treated as an empty text: value is cleared and the result is false.
bool GetParameterValueFromText(const char16_t* text, std::u16string_view name, std::u16string& value) {
    return GetParameterValueFromString(text ? std::u16string_view(text) : std::u16string_view(), name, value);
}

} // namespace tessaly
