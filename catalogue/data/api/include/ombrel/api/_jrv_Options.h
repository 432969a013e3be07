#pragma once
// TOptionList: the options a caller passes with a request, as "name=value" lines. Owned by its
// request context (TActionRequest); one thread uses it at a time.

#include <string>
#include <string_view>

#include <ombrel/runtime/StringList.h>

namespace ombrel {

class _StringList;

class TOptionList : public TObject {
public:
    TOptionList() = default;
    // Imports the lines of Options when given.
    explicit TOptionList(const _StringList* Options);

    // Clears the list and appends every line of Options in order (nothing for null).
    void ImportFromStrings(const _StringList* Options);
    // The value of the first line whose name (the text before the first "=") equals Name,
    // without regard to ASCII case; false when there is none. A line without "=" has no name.
    bool GetOptionValue(std::string_view Name, std::string& Value) const;
    // Default when the option is absent; otherwise true exactly for "true", "t" or "1" in any case.
    bool GetOptionAsBoolean(std::string_view Name, bool Default) const;
    // False only when the "ExcludeUsers" option is true.
    bool ShouldIncludeUserNames() const;

    const TStringList& Options() const { return FOptions; }

private:
    TStringList FOptions;
};

} // namespace ombrel
