/*
 * Keeps a copy of option lines in the form Name=Value and answers lookups by scanning them in
 * order, with the boolean readers built on the one text lookup.
 */
#include <ombrel/api/_jrv_Options.h>

#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/_StringListUnit.h>

namespace ombrel {

TOptionList::TOptionList(const _StringList* Options) { ImportFromStrings(Options); }

void TOptionList::ImportFromStrings(const _StringList* Options) {
    FOptions.Clear();
    if (!Options)
        return;
    for (std::int32_t i = 0; i < Options->Count(); ++i)
        FOptions.Add(Options->GetItems(i));
}

bool TOptionList::GetOptionValue(std::string_view Name, std::string& Value) const {
    for (std::int32_t i = 0; i < FOptions.Count(); ++i) {
        const std::string& Line = FOptions.Strings(i);
        const std::size_t Eq = Line.find('=');
        // Lines without an equals sign are skipped and the first match wins; only the first sign
        // splits, so "Path=a=b" gives "a=b".
        if (Eq != std::string::npos && StringsEqual(std::string_view(Line).substr(0, Eq), Name)) {
            Value = Line.substr(Eq + 1);
            return true;
        }
    }
    return false;
}

bool TOptionList::GetOptionAsBoolean(std::string_view Name, bool Default) const {
    std::string Value;
    // Default applies only when the option is absent; a present but unrecognised or empty value
    // reads as false.
    if (!GetOptionValue(Name, Value))
        return Default;
    return StringsEqual(Value, "true") || StringsEqual(Value, "t") || Value == "1";
}

bool TOptionList::ShouldIncludeUserNames() const { return !GetOptionAsBoolean("ExcludeUsers", false); }

} // namespace ombrel
