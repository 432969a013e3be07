// The page a page request names: the default page for the site's root, else the catalogued
// page whose clean-URL masks match the URL's path terms.
#include <ombrel/server/HttpRequest.h>

#include <ombrel/server/Catalog.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/server/PageSubforms.h>

#include <algorithm>

namespace ombrel {

// The first match wins, from the most specific device to the least. A device whose own page is
// switched off goes on to the next test, so an iPhone can still get the mobile page if the browser
// is also marked as mobile.
std::string THttpRequest::GetDefaultPageName() const {
    const TCatalog& Cat = Catalog();
    if (Cat.UseIPhonePage && (Browser.IsiPhone || Browser.IsiPod))
        return Cat.DefaultiPhonePage;
    if (Cat.UseIPadPage && Browser.IsiPad)
        return Cat.DefaultiPadPage;
    if (Cat.UseMobilePage && Browser.IsMobile)
        return Cat.DefaultMobilePage;
    return Cat.DefaultPageName;
}

void THttpRequest::ParsePageName() {
    if (fUrlFileName.empty() || fUrlFileName == "/" ||
        (fUrlFileName.find('_') != std::string::npos && fUrlFileName.find("Cache/Index") != std::string::npos)) {
        fUrlPageName = GetDefaultPageName();
        fUrlFileName = fUrlPageName;
        fUrlDocumentName = fUrlPageName;
        return;
    }
    std::vector<std::string> Terms;
    // Empty terms are dropped, so "Sales//Orders/" gives Sales and Orders. Without a further slash
    // End is the text's length, and Start then passes it and ends the loop.
    for (std::size_t Start = 0; Start <= fUrlFileName.size();) {
        std::size_t End = std::min(fUrlFileName.find('/', Start), fUrlFileName.size());
        if (End > Start)
            Terms.push_back(fUrlFileName.substr(Start, End - Start));
        Start = End + 1;
    }
    std::string Best;
    TPageParameterList BestParams;
    for (const TPageData* Page : Catalog().PageDataList) {
        std::string Name;
        TPageParameterList Params;
        // The longest matching page name wins; between names of equal length the earlier page in
        // the catalogue stays.
        if (Page->MatchesURL(Terms, Name, Params) && Name.size() > Best.size()) {
            Best = std::move(Name);
            BestParams = std::move(Params);
        }
    }
    // No page matched: the whole path becomes the page name and the query parameters stay as they
    // were.
    if (Best.empty()) {
        fUrlPageName = fUrlFileName;
        return;
    }
    // Clean-URL parameters replace query parameters of the same name.
    for (const auto& Param : BestParams)
        std::erase_if(URLParameters, [&](const auto& p) { return StringsEqual(p->Name, Param->Name); });
    // Added only after all removals are done, so that clean-URL parameters sharing a name do not
    // remove one another.
    for (const auto& Param : BestParams) {
        auto Parameter = std::make_unique<TURLParameter>();
        Parameter->Name = Param->Name;
        Parameter->Value = Param->Value;
        URLParameters.push_back(std::move(Parameter));
    }
    fUrlPageName = std::move(Best);
}

} // namespace ombrel
