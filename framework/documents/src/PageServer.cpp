/*
 * Connects page requests to their server and keeps one shared text for a limited time. Once
 * RegisterPageServer has run, a page request gets a TPageServer, which looks up its catalogue data
 * by the page name in the URL and then creates a TPage that reads the data back through it. The
 * cache is a single object for the process, and its text, time stamp and clock are used under one
 * lock.
 */
#include <ombrel/PageServer.h>

#include <ombrel/Catalog.h>
#include <ombrel/FacadeDates.h>
#include <ombrel/HTMLCanvas.h>
#include <ombrel/XApp.h>

namespace ombrel {

namespace {

// 30 minutes in days.
constexpr TDateTime cNoScriptLifeTime = 1.0 / 48;

std::unique_ptr<THttpServer> MakePageServer(THttpRequest& Request, THttpResponse& Response) {
    return std::make_unique<TPageServer>(Request, Response);
}

} // namespace

void TNoScriptCache::SetContent(std::string_view Text) {
    std::lock_guard Lock(FCritSection);
    FContent.assign(Text);
    FLastUpdated = CurrentTime();
    FStored = true;
}

bool TNoScriptCache::GetContent(std::string& Text) {
    std::lock_guard Lock(FCritSection);
    // Text is left untouched on a miss. An age of exactly 30 minutes already counts as expired.
    if (!FStored || CurrentTime() - FLastUpdated >= cNoScriptLifeTime)
        return false;
    Text = FContent;
    return true;
}

void TNoScriptCache::SetClock(TClock Clock) {
    std::lock_guard Lock(FCritSection);
    FClock = std::move(Clock);
}

// Reads FClock without locking, so callers must hold FCritSection, as SetContent and GetContent
// do.
TDateTime TNoScriptCache::CurrentTime() const { return FClock ? FClock() : Now(); }

TNoScriptCache& NoScriptCache() {
    static TNoScriptCache Cache;
    return Cache;
}

TPage::TPage(TPageServer* APageServer) : PageServer(APageServer) {}

TPage::~TPage() = default;

TPageData* TPage::PageData() const { return PageServer ? static_cast<TPageData*>(PageServer->CatalogData) : nullptr; }

TPageServer::TPageServer(THttpRequest& ARequest, THttpResponse& AResponse) : THttpServer(ARequest, AResponse) {
    CatalogData = Catalog().GetProperty_PageData(ARequest.UrlPageName());
    Page = std::make_unique<TPage>(this);
}

TPageServer::~TPageServer() = default;

bool TPageServer::ValidateRequest() { return true; }

void TPageServer::Execute() {}

void RegisterPageServer() { RegisterHttpServerClass(rkPage, MakePageServer); }

} // namespace ombrel
