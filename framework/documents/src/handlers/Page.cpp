// The bootstrap document of a page: document start, head, body with the empty root table, the
// script-less root form and the document end.

#include "PageServer.h"

#include <ombrel/server/Background.h>
#include <ombrel/server/Catalog.h>
#include <ombrel/runtime/Colors.h>
#include <ombrel/documents/DocumentClasses.h>
#include "documents/DocumentParameters.h"
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/FrameworkUtils.h>
#include <ombrel/documents/HTMLCanvas.h>
#include <ombrel/server/ScriptCallback.h>
#include <ombrel/server/ScriptManager.h>
#include <ombrel/server/URLEncoding.h>
#include <ombrel/runtime/WebControlsQuote.h>
#include <ombrel/documents/WebDocument.h>
#include <ombrel/server/XApp.h>

#include <array>

namespace ombrel {

namespace {

// URL parameters the client framework sets itself: left out of the starting parameters.
constexpr std::array<std::string_view, 7> cNotStartingParameters{"tzo", "thm", "sid", "xid", "ctx", "cbf", "cls"};

std::string Quoted(std::string_view Text) { return "\"" + std::string(Text) + "\""; }

// One space, the alignment attribute of the root tables, one space.
std::string AlignmentAttribute(TWebPageAlignment Alignment) {
    // Both stretched alignments share the full width. Every value not listed falls to left, so the
    // tables always get an attribute.
    switch (Alignment) {
    case paRight:
        return " align=\"right\" ";
    case paCenter:
        return " align=\"center\" ";
    case paStretched:
    case paHStretched:
        return " width=\"100%\" ";
    default:
        return " align=\"left\" ";
    }
}

// With no handler set, Print keeps the value the caller gave it, so that initial value is the
// default.
void FirePrintEvent(const TPrintHTMLEvent& Event, THttpResponse& Response, bool& Print) {
    if (Event)
        Event(Response, Print);
}

} // namespace

// Picks the root form once, for GenerateNoScriptHTML to use later. The choice runs from the page
// data, through the document named in the URL, to the default page name.
TPage::TPage(TPageServer* APageServer) : PageServer(APageServer) {
    // Without a handler the output goes to the page's own canvas, and RootFormData stays null, so
    // no script-less form is made.
    if (!PageServer) {
        fCanvas = std::make_unique<THTMLCanvas>(nullptr, nullptr);
        fCanvas->OpenDocument();
        return;
    }
    const TCatalog& Cat = Catalog();
    const THttpRequest& Request = PageServer->Request;
    // Page data settles the choice: if its WebDocName finds no form, the lookups below are still
    // not tried.
    if (const TPageData* Data = PageData()) {
        RootFormData = Cat.GetProperty_FormData(Data->WebDocName);
        return;
    }
    // A document named in the URL may be the root only when the application allows every form at
    // top level.
    if (XApp().AllFormsCanBeTopLevel)
        RootFormData = Cat.GetProperty_FormData(Request.UrlDocumentName());
    if (!RootFormData)
        RootFormData = Cat.GetProperty_FormData(Request.GetDefaultPageName());
}

// Defined here because the header only forward-declares THTMLCanvas, and destroying the unique_ptr
// members needs the complete type.
TPage::~TPage() = default;

// The cast is unchecked. It relies on the TPageServer constructor having filled CatalogData from
// the page data lookup; a null stays null.
TPageData* TPage::PageData() const { return PageServer ? static_cast<TPageData*>(PageServer->CatalogData) : nullptr; }

// The first test keeps a page without data from matching a default page that is null too.
bool TPage::IsDefaultPage() const { return PageData() && PageData() == Catalog().DefaultPage(); }

// This and the next two getters read the request when there is a handler, and otherwise the public
// fields, which must then be set before any writing.
std::string TPage::ThemeName() const { return PageServer ? PageServer->Request.GetThemeName() : fThemeName; }

std::string TPage::EngineID() const { return PageServer ? PageServer->Request.Browser.EngineID : fEngineID; }

int32_t TPage::EngineVersion() const { return PageServer ? PageServer->Request.Browser.Version : fEngineVersion; }

std::string TPage::WebsiteDomainName() const {
    return PageServer ? PageServer->Request.GetProperty_WebsiteDomainName() : Catalog().WebsiteDomainName;
}

// All of the page's own text passes through here, to the response or to fCanvas.
void TPage::WriteString(std::string_view Text) {
    if (PageServer)
        PageServer->Response.Content += Text;
    else
        fCanvas->WriteString(Text);
}

void TPage::WritelnString(std::string_view Text) {
    WriteString(Text);
    WriteString("\r\n");
}

// The order matters: GenerateNoScriptHTML may send the finished head and body before it builds the
// form, and WriteNoScript then writes what it left in NoScriptCanvas or CachedNoScript.
void TPage::GenerateContent() {
    WriteHTMLStart();
    WriteHTMLHeader();
    WriteHTMLBody();
    GenerateNoScriptHTML();
    WriteNoScript();
    WritelnString("</html>");
}

// False for any engine other than "MS", whatever its version.
bool TPage::IsEngineUpTo(int32_t Version) const { return EngineID() == "MS" && EngineVersion() <= Version; }

std::string TPage::CurrentTheme() const { return ThemeNameValue(ThemeName()); }

// The script may be a catalogue resource or a resource file; either is enough.
bool TPage::ThemeScriptServed() const {
    const std::string Name = CurrentTheme() + ".js";
    return Catalog().GetProperty_ResourceData(Name) || Catalog().ResourceFileExists(Name);
}

// Decides the shape of the whole page: the onload call, the loading text, the theme script and the
// noscript wrapper all depend on it, so they must keep asking this one method.
bool TPage::HasClientScripts() const {
    const TJScriptManager* Scripts = Catalog().JScriptManager.get();
    return (Scripts && (Scripts->FrameworkScript || Scripts->XAppScript)) || ThemeScriptServed();
}

void TPage::WriteHTMLStart() {
    // A configured document type replaces the whole default start, including the XML declaration.
    if (!XApp().HTMLDocType.empty()) {
        WritelnString(XApp().HTMLDocType);
    } else {
        // Internet Explorer 6 falls into quirks mode when an XML declaration precedes the document
        // type, so engines up to that version do not get one.
        if (!IsEngineUpTo(6))
            WritelnString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        WritelnString("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"");
        WritelnString("  \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">");
    }
    WritelnString("<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" lang=\"en\">");
}

// Only Content is encoded. Name goes out as it is and must hold no quotes or markup.
void TPage::WriteMetaTag(std::string_view Name, std::string_view Content) {
    WritelnString("<meta name=" + Quoted(Name) + " content=" + Quoted(HTMLEncode(Content)) + ">");
}

void TPage::WriteHTMLHeader() {
    const TCatalog& Cat = Catalog();
    const TPageData* Data = PageData();
    WritelnString("<head>");

    // The first title that is not empty wins: the page object's own, then the page data's, then
    // the application's. If all are empty, no title element is written.
    std::string Title = fTitle;
    if (Title.empty() && Data)
        Title = Data->Title;
    if (Title.empty())
        Title = Cat.XAppTitle;
    if (!Title.empty())
        WritelnString("<title>" + HTMLEncode(Title) + "</title>");

    std::string Generator;
    if (Cat.XAppVersionAvailable) {
        const TVersion& V = Cat.XAppVersion;
        Generator = "Build: " + std::to_string(V.Major) + "." + std::to_string(V.Minor) + "." +
                    std::to_string(V.Release) + "." + std::to_string(V.Build) + ", ";
    }
    Generator += HTMLEncode(Cat.CompilerVersion);
    // Written directly because the compiler version is already encoded; WriteMetaTag would encode
    // it a second time.
    WritelnString("<meta name=\"generator\" content=" + Quoted(Generator) + " />");
    std::string Description = fDescription;
    if (Description.empty() && Data)
        Description = Data->Description;
    if (!Description.empty())
        WriteMetaTag("description", Description);
    if (!fKeyWords.empty())
        WriteMetaTag("keywords", fKeyWords);
    if (Data) {
        const std::string Robots = GetSEOOptionsString(*Data);
        if (!Robots.empty())
            WriteMetaTag("robots", Robots);
        // A width of zero means no viewport tag.
        if (Data->Width)
            WritelnString("<meta name = \"viewport\" content = \"width = " + std::to_string(Data->Width) + "\">");
    }

    // A handler that clears Print drops both the registered procedures' output and the catalogue's
    // header lines. The header links below are written regardless.
    bool Print = true;
    if (PageServer)
        FirePrintEvent(XApp().OnPrintHTMLHeader, PageServer->Response, Print);
    if (Print) {
        if (PageServer)
            CallRegisteredPrintHTMLHeaderProcs(PageServer->Response);
        for (const auto& Line : Cat.HTMLHeaders)
            WritelnString(Line);
    }
    for (const auto& Link : Cat.HTMLHeaderLinks)
        WritelnString(Link->GetHTML());

    WritelnString("<style>a:link {text-decoration:none} </style>");
    WritelnString("<style>a .HijaxLink{} </style>");
    WritelnString("<style>input[type=\"button\"]::-moz-focus-inner { border: 0px;} </style>");
    // The scripts named by WriteScripts come after this, so "$gv_" already exists when they run.
    WriteGlobalObject();
    WriteScripts();
    WritelnString("</head>");
}

// Builds quoted name=value pairs joined by commas, then encodes the whole list. For
// "tzo=60&id=5&mode=x" the first is left out and the list is "id=5","mode=x", which becomes
// %22id%3D5%22%2C%22mode%3Dx%22. Without a handler the result is empty.
std::string TPage::StartingParameters() const {
    std::string Text;
    if (!PageServer)
        return Text;
    for (const auto& Parameter : PageServer->Request.URLParameters) {
        bool Excluded = false;
        for (std::string_view Name : cNotStartingParameters)
            Excluded = Excluded || StringsEqual(Parameter->Name, Name);
        if (Excluded)
            continue;
        if (!Text.empty())
            Text += ",";
        Text += "\"" + Parameter->Name + "=" + Parameter->Value + "\"";
    }
    return encodeURIComponent(Text);
}

// Every quoted value is a script string literal: names from the URL and the Host cannot end the
// string or the script element.
void TPage::WriteGlobalObject() {
    const TCatalog& Cat = Catalog();
    // The request's language comes first, and the catalogue's default fills in when it is empty.
    std::string Language = PageServer ? PageServer->Request.Language() : std::string();
    if (Language.empty())
        Language = Cat.DefaultLanguage;
    // The second members are written as script source, which is why null, {} and new Date() stand
    // bare. A new text value has to go through ScriptStringLiteral.
    const std::pair<std::string_view, std::string> Entries[] = {
        {"siteloadstart", "new Date()"},
        {"mainformid", ScriptStringLiteral(PageServer ? PageServer->Request.UrlDocumentName() : std::string())},
        {"securityid", ScriptStringLiteral("")},
        {"contextid", ScriptStringLiteral("")},
        {"xappguid", ScriptStringLiteral(Cat.XAppGUID)},
        {"xappname", ScriptStringLiteral(TCatalog::GetProperty_ApplicationName())},
        {"startingparameters", ScriptStringLiteral(StartingParameters())},
        {"currenttheme", ScriptStringLiteral(CurrentTheme())},
        {"currentlanguage", ScriptStringLiteral(Language)},
        {"charset", ScriptStringLiteral(Cat.XAppBrowserCharSet)},
        {"baseurl", ScriptStringLiteral(Cat.GetProperty_BaseURL())},
        {"currentprovider", ScriptStringLiteral("")},
        {"serverexception", ScriptStringLiteral("")},
        {"themevalues", "null"},
        {"controlstyles", "{}"},
        {"formcreatfuncs", "{}"},
        {"loadedscripts", "[]"},
        {"webmethodcreatfuncs", "{}"},
        {"invariantlocale", "null"},
        {"currentlocale", "null"},
        {"enableanimations", Cat.EnableAnimations ? "true" : "false"},
        {"enablescreendimming", Cat.EnableScreenDimming ? "true" : "false"},
        {"domready", "false"},
        {"scriptinitfuncs", "[]"},
        {"isscriptorapp", "false"},
        {"websitedomainname", ScriptStringLiteral(WebsiteDomainName())},
    };
    WritelnString("<script type=\"text/javascript\">");
    WritelnString("var $gv_ = {");
    // The last entry gets no comma, since old Internet Explorer versions reject a trailing one in
    // an object literal.
    for (std::size_t i = 0; i < std::size(Entries); ++i)
        WritelnString("  " + std::string(Entries[i].first) + ":" + Entries[i].second +
                      (i + 1 < std::size(Entries) ? "," : ""));
    WritelnString("}");
    WritelnString("</script>");
}

// Writes the other static scripts first, then the framework's, the application's and the theme's.
void TPage::WriteScripts() {
    const TCatalog& Cat = Catalog();
    const std::string Language = PageServer ? PageServer->Request.Language() : std::string();
    const TJScriptManager* Scripts = Cat.JScriptManager.get();
    if (Scripts)
        for (const auto& File : Scripts->JScriptFiles())
            if (File->IsStatic() && !File->IsFrameworkScript() && !File->IsXAppScript())
                WritelnString(File->GetHTML(Language));
    // Such an application gets the static scripts above and nothing more.
    if (isScriptorApp)
        return;
    if (Scripts && Scripts->FrameworkScript)
        WritelnString(Scripts->FrameworkScript->GetHTML(Language));
    if (Scripts && Scripts->XAppScript)
        WritelnString(Scripts->XAppScript->GetHTML(Language));
    if (!HasClientScripts())
        return;
    const std::string Theme = CurrentTheme();
    // With base URL "/app/" and theme "blue" the source starts "/app/blue.js?cls=code" and the
    // element id is "_blue_". The defer attribute holds the script back until the document is
    // parsed.
    WritelnString("<script src=" + Quoted(Cat.GetProperty_BaseURL() + Theme + ".js?cls=code&xid=" + Cat.XAppGUID) +
                  " id=" + Quoted("_" + Theme + "_") + " type=\"text/javascript\" defer=\"defer\"></script>");
}

// Background becomes the value of the CSS background property, so it must not end that declaration
// itself. "#fff" gives "margin:0;padding:0;background:#fff;overflow:auto;". Stretched pages and
// "MS" engines up to version 7 hide the overflow instead.
void TPage::WriteBodyTag(std::string_view Background) {
    std::string Style(Background);
    if (Catalog().WebPageAlignment == paStretched || IsEngineUpTo(7))
        Style += ";overflow:hidden;";
    else
        Style += ";overflow:auto;";
    WritelnString("<body style=" + Quoted("margin:0;padding:0;background:" + Style) +
                  (HasClientScripts() ? " onload=\"JMain()\">" : ">"));
}

// Stretches an empty box to all four edges. A fixed one stays in place while the page scrolls; an
// absolute one moves with it.
void TPage::WriteBackgroundDiv(std::string_view Style, bool Fixed) {
    WritelnString("<div id=\"\" style=\"position:" + std::string(Fixed ? "fixed" : "absolute") +
                  "; left:0px;top:0px;right:0px;bottom:0px;background:" + std::string(Style) + "\"></div>");
}

// Each path through the background choice writes exactly one body tag, and any extra layers follow
// it as separate boxes.
void TPage::WriteHTMLBody() {
    const TCatalog& Cat = Catalog();
    const TBackground Background(Cat.Background);
    const std::string Color = ColorToHtmlHex(Background.Color(CurrentTheme()));
    const TCustomImage& Custom = Background.fCustomImage;
    // "MS" version 6 takes the last two branches and gets its background from the body tag alone,
    // with no layers.
    if (!(EngineID() == "MS" && EngineVersion() == 6)) {
        if (TBackground::BackgroundEffectDefined()) {
            // An effect height below 1 puts the effect in a fixed layer of its own over the plain
            // colour; otherwise it shares the body's background. Either way the body's background
            // is then taken, so a custom image needs its own layer.
            if (Background.fImageEffectHeight < 1) {
                WriteBodyTag(Color);
                WriteBackgroundDiv(Background.GetEffectCssStyle(), true);
            } else {
                WriteBodyTag(Color + " " + Background.GetEffectCssStyle());
            }
            if (!Custom.fFileName.empty())
                WriteBackgroundDiv(Custom.CSSStyle(), Custom.IsFixed());
        } else {
            WriteBodyTag(Color + " " + Custom.CSSStyle());
        }
        // Positioned boxes without a z-index paint in document order, so the glare, written
        // second, lies over the texture.
        const TBackgroundImage* Images[] = {&Background.fTextureImage, &Background.fGlareImage};
        for (const TBackgroundImage* Image : Images)
            if (!Image->fFileName.empty())
                WriteBackgroundDiv(Image->CSSStyle(), Image->IsFixed());
    } else if (!Custom.fFileName.empty() && !Custom.IsPngFile()) {
        WriteBodyTag(Color + " " + Custom.CSSStyle());
    } else {
        WriteBodyTag(Color);
    }

    bool Print = true;
    if (PageServer)
        FirePrintEvent(XApp().OnPrintHTMLBodyStart, PageServer->Response, Print);
    WritelnString("<table id=\"__RootTable\" " + AlignmentAttribute(Cat.WebPageAlignment) +
                  " border=\"0\" cellspacing=\"0\" cellpadding=\"0\">");
    WritelnString("<tr><td id=\"__RootTD\"><div id=\"__Root\" style=\"height:100%;width:99.9%\">");
    // The loading text is on by default only when a client script exists, and the event is not
    // fired otherwise.
    Print = HasClientScripts();
    if (PageServer && Print)
        FirePrintEvent(XApp().OnPrintLoadingMessage, PageServer->Response, Print);
    // Written by script, so a browser with scripts turned off never shows a loading message that
    // nothing would remove.
    if (Print)
        WritelnString("<script type=\"text/javascript\">document.write('<div id=\"__LoadingText\">Loading...</div>')"
                      "</script>");
    WritelnString("</div></td></tr>");
    WritelnString("</table>");
    Print = true;
    if (PageServer)
        FirePrintEvent(XApp().OnPrintHTMLBodyEnd, PageServer->Response, Print);
    WritelnString("</body>");
}

// Leaves its result in one of two places: CachedNoScript on a cache hit, NoScriptCanvas when the
// form is made. If it returns at the first test, both stay empty.
void TPage::GenerateNoScriptHTML() {
    if (!RootFormData || XApp().SuppressNoScript || (PageServer && PageServer->Request.Browser.IsMobileSafari))
        return;
    // IsDefaultPage is true only with a handler, so PageServer can be used here without a test. A
    // request with URL parameters neither reads nor fills the cache.
    const bool Cacheable = IsDefaultPage() && PageServer->Request.URLParameters.empty();
    if (Cacheable && NoScriptCache().GetContent(CachedNoScript))
        return;
    // The browser starts loading the head's scripts while the form is made; what goes out
    // already carries the page's caching headers.
    if (PageServer) {
        PageServer->SetHTTPCacheControlHeaders();
        // Once this is sent, the status and headers are fixed, and an error while the form is made
        // can no longer change them. A cache hit returns before this point.
        PageServer->Response.Flush(PageServer->Request);
    }
    TOwned<TWebDocument> Form = CreateWebDocument(DocumentClassOf(*RootFormData), PageServer, "",
                                                  RootFormData->TemplateName, RootFormData->Name);
    NoScriptCanvas = std::make_unique<THTMLCanvas>(PageServer, Form.get());
    NoScriptCanvas->OpenDocument();
    Form->GenerateContent(*NoScriptCanvas);
    // The canvas was built with a pointer to this form and outlives it, so from here on only its
    // collected text may be used.
    Form.reset();
    if (Cacheable)
        NoScriptCache().SetContent(NoScriptCanvas->Text());
}

void TPage::WriteNoScript() {
    // A page without page data gets no section, even if a root form was found.
    if (!PageData())
        return;
    // Without a client script the plain form is the page for every browser.
    const bool Client = HasClientScripts();
    if (Client)
        WritelnString("<noscript>");
    WritelnString("<table " + AlignmentAttribute(Catalog().WebPageAlignment) +
                  " border=\"0\" cellspacing=\"0\" cellpadding=\"0\">");
    WritelnString("<tr><td><div style=\"height:100%;width:99.9%\">");
    // A made form takes precedence. Otherwise this is the cached text, which is empty when no form
    // was made, leaving an empty table.
    WriteString(NoScriptCanvas ? NoScriptCanvas->Text() : CachedNoScript);
    WritelnString("</div></td></tr>");
    WritelnString("</table>");
    if (Client)
        WritelnString("</noscript>");
}

// Line breaks are folded before the quoting: "a", CR LF, "b", LF, LF, "c" becomes "a b  c", one
// space for the pair and one for each single break.
std::string HTMLEncode(std::string_view Text) {
    std::string OneLine;
    OneLine.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const bool Break = Text[i] == '\r' || Text[i] == '\n';
        // Steps over the LF of a CR LF pair so that it does not add a second space.
        if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n')
            ++i;
        OneLine += Break ? ' ' : Text[i];
    }
    return webcontrols::EnQuote(OneLine);
}

// A set option means permission, so only unset ones add a value. With SEOIndexURL and
// SEOAllowArchive set, the result is "nofollow,noodp". With all four set it is empty, and
// WriteHTMLHeader then writes no robots tag.
std::string GetSEOOptionsString(const TPageData& Data) {
    const std::pair<bool, const char*> Options[] = {{Data.SEOIndexURL, "noindex"},
                                                    {Data.SEOIndexLinks, "nofollow"},
                                                    {Data.SEOAllowArchive, "noarchive"},
                                                    {Data.SEOAllowODP, "noodp"}};
    std::string Result;
    for (const auto& [Set, Value] : Options)
        if (!Set)
            Result += (Result.empty() ? "" : ",") + std::string(Value);
    return Result;
}

} // namespace ombrel
