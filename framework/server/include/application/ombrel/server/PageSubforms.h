// The subforms a page places (from the page's URL-encoded state text) with their parameters,
// and the name/value parameters of a page's clean URL.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

class TPageParameter {
public:
    std::string Name, Value;
};

using TPageParameterList = std::vector<std::unique_ptr<TPageParameter>>;

class TPageSubformParameters {
public:
    // Searched from the last item to the first, without regard to case; null when absent.
    TPageParameter* GetParamByName(std::string_view Name) const;
    // Sets the value of that parameter or appends a new one.
    void Update(std::string_view Name, std::string_view Value);
    // Reads `"name=value", "name=value"` pairs ("\" before a delimiter keeps it in the text);
    // false when the text is not well formed (the pairs read so far stay).
    bool AddList(std::string_view Text);
    // The pairs from the last to the first, each in double quotes, separated by ",".
    std::string AsString() const;

    TPageParameterList Items;
};

class TPageSubform {
public:
    // From a subform text: "instance:class" (or one name for both), "!", location, "!",
    // parameter list, with one closing ")" dropped.
    explicit TPageSubform(std::string_view Text);

    std::string FormClassName, FormInstanceName, TargetFormName, TargetSubFormName, ParameterStr, Location;
    TPageSubformParameters Parameters;
};

// The subforms of a page's state text (URL-encoded, each subform after "(", separated by
// ")I("); an empty text gives one subform with empty fields.
std::vector<std::unique_ptr<TPageSubform>> ParsePageSubforms(std::string_view State);

} // namespace ombrel
