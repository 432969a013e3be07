// Test support: the sample root's file choosers in chromium (an expression for
// TBrowser::Evaluate). One file is set on each file input of the page, as a user picking it,
// and the answer each uploader shows in its read-only edit is read once every edit shows one
// (at most 40 s).
#pragma once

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

} // namespace documents::testing
