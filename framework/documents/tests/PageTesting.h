// Test support for page requests: a catalogue of pages over a temporary root, a root form that
// counts how often it is made, and requests served in-process through the fake control block.
// Used from the test's thread; ServePage may be called from several threads at once.
#pragma once

#include "FakeEcb.h"
#include "ServerTestSupport.h"

#include <ombrel/server/Background.h>
#include <ombrel/server/Catalog.h>
#include <ombrel/documents/DocumentClasses.h>
#include <ombrel/documents/Documents.h>
#include <ombrel/server/DocumentServices.h>
#include <ombrel/runtime/FacadeText.h>
#include "handlers/PageServer.h"
#include <ombrel/documents/WebCanvas.h>
#include <ombrel/documents/WebDocument.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace ombrel::testing {

// The root form: writes one line naming how often a form was made.
class TCountingForm : public TWebDocument {
    OMBREL_DECLARE_CLASS(TCountingForm, TWebDocument)
public:
    static inline std::atomic<int> Made{0};
    void GenerateContent(TWebCanvas& Canvas) override {
        Canvas.WritelnString("<p id=\"noscript-form\">made " + std::to_string(++Made) + "</p>");
    }
};
OMBREL_DEFINE_CLASS_INLINE(TCountingForm)

inline std::string FormTemplate(const std::string& Name) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<yrq:object yrq:class=\"TForm\" yrq:name=\"" + Name +
           "\" Width=\"20000\">\r\n</yrq:object>\r\n";
}

inline std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> Result;
    std::size_t Start = 0;
    for (std::size_t End; (End = Text.find("\r\n", Start)) != std::string::npos; Start = End + 2)
        Result.push_back(Text.substr(Start, End - Start));
    if (Start < Text.size())
        Result.push_back(Text.substr(Start));
    return Result;
}

// The lines from the first one equal to From up to the first one equal to To after it, both
// included; empty when either is missing.
inline std::vector<std::string> Section(const std::string& Text, const std::string& From, const std::string& To) {
    auto All = Lines(Text);
    auto Begin = std::find(All.begin(), All.end(), From);
    auto End = Begin == All.end() ? All.end() : std::find(Begin, All.end(), To);
    return End == All.end() ? std::vector<std::string>{} : std::vector<std::string>(Begin, End + 1);
}

struct TPageCatalogue {
    TGlobalCatalogRecord Global = TTestRoot::PlugInGlobal();
    std::vector<TPageRecord> Pages;
    TScriptFilesRecord Scripts;
    std::vector<TThemeRecord> Themes{{"Blue", {"Colors.Color1", "16711680"}}, {"Plain", {"Colors.Color1", "255"}}};
    bool BackgroundEffect = false;
    // Each theme's script in the archive, as the client framework brings them; without them (and
    // without framework or application scripts) the page names no client script.
    bool ThemeScripts = true;
    std::string FormName = "HomeForm";

    TPageCatalogue() {
        Global.Title = "Parts & Stock";
        Global.Background.Color = "#THEME#Colors.Color1";
        Global.DefaultPageName = "Home";
        Global.DefaultTheme = "Plain";
        TPageRecord Home;
        Home.Name = "Home";
        Home.WebDocName = "HomeForm";
        Home.Title = "Welcome \"home\"";
        Home.Description = "Parts\r\nand <stock>";
        Home.Width = 960;
        Home.SEOIndexURL = true;
        TPageRecord About;
        About.Name = "About";
        About.SEOIndexURL = About.SEOIndexLinks = About.SEOAllowArchive = About.SEOAllowODP = true;
        Pages = {Home, About};
    }
};

// Starts the application over Root with the catalogue C; the form of C is a TCountingForm and
// the no-script cache reads Clock.
inline void StartPages(TTestRoot& Root, const TPageCatalogue& C, const TDateTime& Clock) {
    RegisterDocuments();
    RegisterDocumentClass("CountingForm", TCountingForm::StaticClass());
    TDocumentRecord Form;
    Form.Name = C.FormName;
    Form.TemplateName = C.FormName + ".xml";
    Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(C.Global));
    Root.AddRecord(cXAppGUIDName, WriteXAppGUIDRecord("G1"));
    Root.AddRecord(cPageCatalogName, WritePageCatalogRecord(C.Pages));
    Root.AddRecord(cDocumentCatalogName, WriteDocumentCatalogRecord({{Form}, {}}));
    Root.AddRecord(cThemeDataName, WriteThemeDataRecord(C.Themes));
    Root.AddRecord(cJavaScriptFilesInfoName, WriteScriptFilesRecord(C.Scripts));
    Root.Archive.Add(Form.TemplateName, "xml", FormTemplate(C.FormName));
    if (C.BackgroundEffect)
        Root.Archive.Add(ReplaceString(GetXAppBackgroundEffectName(), "/", "\\"), "png", "png bytes");
    if (C.ThemeScripts)
        for (const TThemeRecord& Theme : C.Themes)
            Root.Archive.Add(Theme.Name + ".js", "js", "var Theme" + Theme.Name + ";");
    Root.WriteArchive();
    XApp().Run();
    XApp().ValidateYarquenServerCache();
    Catalog().GetProperty_FormData(C.FormName)->XMLObjectType = "CountingForm";
    NoScriptCache().SetClock([&Clock] { return Clock; });
    TCountingForm::Made = 0;
}

// Puts back what StartPages changed outside the application object and catalogue.
inline void StopPages() {
    NoScriptCache().SetClock(nullptr);
    SetDocumentTemplateLoader(nullptr);
    RegisterHttpServerClass(rkPage, nullptr);
}

inline TServed ServePage(const std::string& Path, const std::string& Query = "",
                         const std::map<std::string, std::string>& Variables = {}) {
    TFakeEcb f;
    f.Path = Path;
    f.Query = Query;
    for (const auto& [Name, Value] : Variables)
        f.Variables[Name] = Value;
    TISAPIServerImplementation b(f.Refresh());
    XApp().ProcessHttpRequest(b);
    return {f.Status, f.Headers, f.Output};
}

} // namespace ombrel::testing
