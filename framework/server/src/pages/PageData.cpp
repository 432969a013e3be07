/*
 * Turns a page's name and extra URLs into masks and matches the split terms of a request path
 * against them. BuildUrlMask must run before MatchesURL, which reads the two parallel lists it
 * fills, and again after the name, parameters or URLs change. The subforms are likewise parsed
 * from the state ahead of the searches by location.
 */
#include <ombrel/server/CatalogData.h>

#include <ombrel/runtime/FacadeText.h>

namespace ombrel {

namespace {

// The non-empty parts of Text between Delimiter characters.
void AppendParts(std::string_view Text, char Delimiter, std::vector<std::string>& Parts) {
    std::size_t Start = 0;
    while (Start <= Text.size()) {
        std::size_t End = Text.find(Delimiter, Start);
        if (End == std::string_view::npos)
            End = Text.size();
        if (End > Start)
            Parts.emplace_back(Text.substr(Start, End - Start));
        Start = End + 1;
    }
}

} // namespace

void TPageData::BuildUrlMask() {
    UrlMasks.clear();
    ParamMaskIndices.clear();
    auto AddMask = [&](std::string_view Path, std::string_view ParamNames) {
        std::vector<std::string> Mask;
        AppendParts(Path, '/', Mask);
        // Marks where literal terms end and parameter names begin: path "/shop/item" with names
        // "id`tab" gives the mask shop, item, id, tab and the index 2.
        ParamMaskIndices.push_back(static_cast<int32_t>(Mask.size()));
        AppendParts(ParamNames, '`', Mask);
        UrlMasks.push_back(std::move(Mask));
    };
    AddMask(Name, Params);
    for (std::size_t i = 0; i < URLs.size(); ++i)
        AddMask(URLs[i], i < URLMasks.size() ? std::string_view(URLMasks[i]) : std::string_view());
}

void TPageData::BuildSubformsList() { Subforms = ParsePageSubforms(State); }

bool TPageData::MatchesURL(const std::vector<std::string>& Terms, std::string& PageName,
                           TPageParameterList& Params) const {
    for (std::size_t m = 0; m < UrlMasks.size(); ++m) {
        const auto& Mask = UrlMasks[m];
        std::size_t ParamIndex = static_cast<std::size_t>(ParamMaskIndices[m]);
        if (Terms.size() != Mask.size())
            continue;
        bool Match = true;
        for (std::size_t i = 0; i < ParamIndex && Match; ++i)
            Match = StringsEqual(Terms[i], Mask[i]);
        if (!Match)
            continue;
        PageName = Name;
        // Terms from the index on are values: with index 2, the terms shop, item, 7, x yield id =
        // 7 and tab = x.
        for (std::size_t i = ParamIndex; i < Mask.size(); ++i)
            Params.push_back(std::make_unique<TPageParameter>(TPageParameter{Mask[i], Terms[i]}));
        return true;
    }
    return false;
}

TPageSubform* TPageData::GetPageSubform(std::string_view Location) const {
    for (const auto& Subform : Subforms)
        if (StringsEqual(Subform->Location, Location))
            return Subform.get();
    return nullptr;
}

} // namespace ombrel
