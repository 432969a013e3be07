// Test support: the documents sample's file choosers in chromium, on a served sample root whose
// drawings are all empty. One file is set on each supplier's file input, as a user picking it,
// and the answers the uploaders show in their read-only edits are read once every edit shows one
// (at most 40 s): without a session each is refused; with one, an empty file and one over the
// upload limit are refused and a file beside them is stored; then each supplier's file is stored
// byte for byte. The drawings are read after each round.
#pragma once

#include "Browser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace documents::testing {

// A browser file named Name holding Contents, a script expression of the file's parts ("'text'",
// "new Uint8Array([0, 255])", "'x'.repeat(10)").
inline std::string BrowserFile(const std::string& Name, const std::string& Contents) {
    return "new File([" + Contents + "], '" + Name + "')";
}

// Evaluates to the texts the uploaders' edits show, in page order, after Files (BrowserFile
// expressions, one per file input) were set; to "uploaders: N" when the page has N file inputs
// or one of them lacks its edit.
inline std::string SetFilesAndReadTheAnswers(const std::vector<std::string>& Files) {
    std::string List;
    for (const auto& File : Files)
        List += (List.empty() ? "" : ",") + File;
    return "(async () => { const Files = [" + List +
           "]; const Inputs = [...document.querySelectorAll('input[type=file]')];"
           " const Edits = Inputs.map(i => i.form.parentNode.querySelector('input[readonly]'));"
           " if (Inputs.length !== Files.length || Edits.some(e => !e)) return 'uploaders: ' + Inputs.length;"
           " Inputs.forEach((Input, i) => { const Chosen = new DataTransfer(); Chosen.items.add(Files[i]);"
           " Input.files = Chosen.files; Input.dispatchEvent(new Event('change', {bubbles: true})); });"
           " for (let Waited = 0; Waited < 400 && Edits.some(e => e.value === ''); ++Waited)"
           " await new Promise(r => setTimeout(r, 100));"
           " return Edits.map(e => e.value); })()";
}

// Site: the sample's site ("http://host:port"), whose page "/" is opened; Session: a session of
// its identity service, set as the site's sign-in cookies; Drawing: the drawing stored for
// supplier 1, 2 or 3 (empty when none is).
inline void CheckTheFileChoosers(const TBrowser& Browser, const std::string& Site, const std::string& Session,
                                 const std::function<std::string(int Supplier)>& Drawing) {
    const std::vector<TBrowserCookie> SignedIn = {{"JRV_SID_2", Session, Site + "/"},
                                                  {"JRV_LLR_2", "true", Site + "/"}};
    const std::string Refused = "Access denied! Sign in to upload files.";
    const struct {
        const char* Case;
        bool SignedIn;
        std::vector<std::string> Files;
        std::vector<std::string> Shown;
        std::vector<std::string> Stored; // the drawings of suppliers 1, 2 and 3 afterwards
    } Cases[] = {
        {"no session",
         false,
         {BrowserFile("a.png", "'drawing a'"), BrowserFile("b.png", "'drawing b'"),
          BrowserFile("c.png", "'drawing c'")},
         {Refused, Refused, Refused},
         {"", "", ""}},
        {"an empty file and one over the upload limit (5 MB)",
         true,
         {BrowserFile("empty.png", "''"), BrowserFile("large.png", "'x'.repeat(6 * 1024 * 1024)"),
          BrowserFile("c.png", "'drawing c'")},
         {"The file is empty: nothing was stored", "Http Error 413 - Request too large", "c.png"},
         {"", "", "drawing c"}},
        {"signed in",
         true,
         {BrowserFile("north.png", "'drawing 1'"), BrowserFile("halden.svg", "'<svg>2</svg>'"),
          BrowserFile("kestrel.bin", "new Uint8Array([0, 137, 80, 78, 71, 255])")},
         {"north.png", "halden.svg", "kestrel.bin"},
         {"drawing 1", "<svg>2</svg>", std::string("\0\x89PNG\xff", 6)}},
    };
    for (const auto& c : Cases) {
        boost::json::array Values;
        ASSERT_TRUE(Browser.Evaluate(Site + "/", {SetFilesAndReadTheAnswers(c.Files)}, Values,
                                     c.SignedIn ? SignedIn : std::vector<TBrowserCookie>{}))
            << c.Case;
        ASSERT_EQ(Values.size(), 1u);
        boost::json::array Shown;
        for (const auto& Text : c.Shown)
            Shown.push_back(boost::json::string(Text));
        EXPECT_EQ(Values[0], Shown) << c.Case;
        for (int Supplier = 1; Supplier <= 3; ++Supplier)
            EXPECT_EQ(Drawing(Supplier), c.Stored[Supplier - 1]) << c.Case << ", supplier " << Supplier;
    }
}

} // namespace documents::testing
