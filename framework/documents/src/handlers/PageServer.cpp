// The page handler: the bootstrap document of a page, the fixed blank page, and the redirect of
// an unknown page.

#include "PageServer.h"

#include <ombrel/server/Catalog.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/server/XApp.h>

namespace ombrel {

TPageServer::TPageServer(THttpRequest& ARequest, THttpResponse& AResponse) : THttpServer(ARequest, AResponse) {
    CatalogData = Catalog().GetProperty_PageData(ARequest.UrlPageName());
    Page = std::make_unique<TPage>(this);
}

TPageServer::~TPageServer() = default;

bool TPageServer::ValidateRequest() {
    const std::string& PageName = Request.UrlPageName();
    if (CatalogData || Page->RootFormData || StringsEqual(PageName, Catalog().DefaultPageName) ||
        StringsEqual(PageName, "_blank"))
        return true;
    Response.AddHeader("location", PageRedirectLocation(Request.GetProperty_Url(), PageName));
    Response.StatusCode = 303;
    return false;
}

void TPageServer::Execute() {
    if (StringsEqual(Request.UrlPageName(), "_blank")) {
        for (const char* Line : {"<html>", "<title>Blank Form</title>", "<head></head>", "<body></body>", "</html>"})
            Page->WritelnString(Line);
        return;
    }
    bool Print = true;
    if (XApp().OnPrintHTML)
        XApp().OnPrintHTML(Response, Print);
    if (Print)
        Page->GenerateContent();
}

// The URL before the page name. A leading run of "/" and "\" is one "/": "//host/" or "/\host/"
// would send the browser to another site.
std::string PageRedirectLocation(std::string_view Url, std::string_view PageName) {
    const std::size_t At = PageName.empty() ? std::string_view::npos : Url.find(PageName);
    const std::string_view Cut = Url.substr(0, At == std::string_view::npos ? 0 : At);
    const std::size_t Run = Cut.find_first_not_of("/\\");
    return "/" + std::string(Run == std::string_view::npos ? std::string_view() : Cut.substr(Run));
}

void RegisterPageServer() { RegisterHttpServerClass(rkPage, MakeHttpServer<TPageServer>); }

} // namespace ombrel
