// The page handler: a request without "cls" gets the bootstrap document of a page (its head with
// title, meta tags, header lines, the client's global object "$gv_" and the scripts; a body with
// the background and the empty root table the client framework fills), and for browsers without
// scripts the root form generated here inside "<noscript>". One TPageServer and its TPage per
// request, used by the request's thread alone; the catalogue data they read is the catalogue's
// (not owned). The no-script cache of the default page is shared by all request threads.
#pragma once

#include <ombrel/runtime/FacadeTypes.h>
#include <ombrel/server/HttpServer.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace ombrel {

class TFormData;
class THTMLCanvas;
class TPageData;
class TPageServer;

// The script-less root form of the default page, kept for 30 minutes. One process-wide instance
// (NoScriptCache()); any thread may call it.
class TNoScriptCache {
public:
    using TClock = std::function<TDateTime()>;

    // Under the lock: stores Text and the current time.
    void SetContent(std::string_view Text);
    // Under the lock: true when less than 30 minutes have passed since the last store, and then
    // Text is the stored text. False before the first store.
    bool GetContent(std::string& Text);
    // The clock the cache reads, in days (the monotonic counter of Clock.h unless a test sets
    // another); null restores the counter.
    void SetClock(TClock Clock);

private:
    TDateTime CurrentTime() const;

    std::mutex FCritSection;
    TDateTime FLastUpdated = 0;
    bool FStored = false;
    std::string FContent;
    TClock FClock;
};

TNoScriptCache& NoScriptCache();

// The bootstrap document of one page request. Written to the handler's response, or, without a
// handler, to a canvas of its own. An application without any client script (no framework,
// application or theme script: nothing could run JMain) gets the page a browser without scripts
// gets, for every browser: no theme script named, no JMain call, no loading text, and the root
// form's plain HTML outside a noscript section.
class TPage {
public:
    // Finds the root form of the handler's request (null handler: a page written to fCanvas).
    explicit TPage(TPageServer* APageServer);
    ~TPage();
    TPage(const TPage&) = delete;
    TPage& operator=(const TPage&) = delete;

    // The catalogue's page data of the requested page, or null.
    TPageData* PageData() const;
    // The page data is the catalogue's default page.
    bool IsDefaultPage() const;
    std::string ThemeName() const;
    std::string EngineID() const;
    int32_t EngineVersion() const;
    std::string WebsiteDomainName() const;

    void WritelnString(std::string_view Text);
    // Document start, head, body, the no-script HTML and section, document end.
    void GenerateContent();
    void WriteHTMLStart();
    void WriteHTMLHeader();
    void WriteHTMLBody();
    // The root form as plain HTML into NoScriptCanvas, or the default page's cached text into
    // CachedNoScript; the page written so far is sent first.
    void GenerateNoScriptHTML();
    void WriteNoScript();

    TPageServer* PageServer;
    std::string fTitle, fDescription, fKeyWords;
    TFormData* RootFormData = nullptr;
    std::unique_ptr<THTMLCanvas> NoScriptCanvas;
    std::string CachedNoScript;
    std::string fEngineID;
    int32_t fEngineVersion = 0;
    std::string fThemeName;
    std::unique_ptr<THTMLCanvas> fCanvas;

private:
    void WriteString(std::string_view Text);
    // The browser engine is "MS" with at most that version.
    bool IsEngineUpTo(int32_t Version) const;
    // The page's theme when the catalogue has it, else the catalogue's default theme.
    std::string CurrentTheme() const;
    // Whether the script handler serves the theme's script (a resource "<theme>.js").
    bool ThemeScriptServed() const;
    // Whether the page names a client script: the framework's, the application's or the theme's.
    bool HasClientScripts() const;
    void WriteMetaTag(std::string_view Name, std::string_view Content);
    // The URL parameters the client framework does not set itself, as one URI component.
    std::string StartingParameters() const;
    void WriteGlobalObject();
    void WriteScripts();
    void WriteBodyTag(std::string_view Background);
    void WriteBackgroundDiv(std::string_view Style, bool Fixed);
};

// The handler of page requests; its catalogue data is the page data of the requested page name.
class TPageServer : public THttpServer {
public:
    TPageServer(THttpRequest& ARequest, THttpResponse& AResponse);
    ~TPageServer() override;
    const char* ClassName() const override { return "TPageServer"; }

    // Valid for a catalogued page, a page backed by a root form, or the default page name;
    // otherwise a 303 redirect to the URL before the page name.
    bool ValidateRequest() override;
    void Execute() override;
    // Pages are never cached.
    double FileLifeTimeInCache() override { return 0; }
    TBrowserCacheStyle GetProperty_BrowserCacheStyle() override { return ccNoStore; }

    std::unique_ptr<TPage> Page;
};

// Where an unknown page is redirected: Url up to the first occurrence of PageName (nothing when
// it does not occur), with a leading run of "/" and "\" made one "/".
std::string PageRedirectLocation(std::string_view Url, std::string_view PageName);
// Line breaks (CR LF, LF, CR) become one space each; "&", '"', "<" and ">" their entities.
std::string HTMLEncode(std::string_view Text);
// The robots values of a page's search-engine options: "noindex", "nofollow", "noarchive",
// "noodp" for each option not set, separated by ",".
std::string GetSEOOptionsString(const TPageData& Data);

// Registers TPageServer for page requests (the documents' start).
void RegisterPageServer();

} // namespace ombrel
