#pragma once
// Opens a PDF document at a page in the user's PDF viewer: the program of the desktop's default
// application for application/pdf (`xdg-mime query default application/pdf` and its desktop
// entry), else `xdg-open`. Viewers known to take a page on their command line (evince, okular,
// zathura) get it; others get the file alone, after a warning (through the dialog sink) when a
// page other than the first was asked for. The warning is not shown when "EnableAcrobatVersionPopup"
// under GetFormsRegistryKey() reads false. The file is always passed as one argument, as an
// absolute path, so no file name can be read as an option. GUI thread only.

#include <string>
#include <vector>

namespace tessaly {

// The viewer's command without the document: the program and the desktop entry's own arguments;
// `pageArguments` receives the arguments that open a page (with "%d" for the page), empty when
// the viewer takes none. Empty when the system has no PDF viewer.
struct TPdfViewerCommand {
    std::vector<std::string> Arguments;     // program first
    std::vector<std::string> PageArguments; // e.g. "--page-index=%d"
    size_t FilePosition = 0;                // where the document goes in Arguments
};
TPdfViewerCommand GetPDFOpenCommand();

// Splits a desktop entry's Exec value into arguments: quoting, escapes and field codes as desktop
// entries define them; the first file or URL field code marks where the document goes (the end
// when there is none). Throws std::invalid_argument for an unterminated quote.
TPdfViewerCommand ParseDesktopExec(const std::string& exec);

// Starts the viewer for `fileName` (UTF-8) at `page` (1-based; a page below 1 opens the first).
// A file missing at its path is looked for, by its name, in the executable's Help folder. Answers
// true when a viewer was started; false for a missing file, when there is no viewer (after an
// error dialog) or when it could not be started.
bool OpenPDFAtPage(const std::string& fileName, int page);

} // namespace tessaly
