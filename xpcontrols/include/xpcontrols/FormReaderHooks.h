#pragma once
// Form reading inside the design host: the control model's routines for reading a component's
// data, a text and a property, and for joining a component to its owner, replaced so that texts
// read from a form description pass through the host's translation manager (or, with localised
// dialogs off, a caption gains its translation as a tool-tip), and a finished form tree's fonts
// are offered to the host. Without a translation manager texts stay as read. The routines act on
// the GUI thread only; on other threads they are the model's own. Installed at the library's
// start and removed at its finish.

#include <string>

namespace xpcontrols {

// Replaces the four routines; RemoveFormReaderHooks puts back the ones found and clears the
// translation context.
void InstallFormReaderHooks();
void RemoveFormReaderHooks();

// Takes the host's translation manager and, when there is one, sets the host flags: translation
// active from the manager, the system locale language from the host, the dialog-font provider
// and ClientAPI_UpdateFont as the font adjuster. FinishHostTranslation lets the manager go and
// puts the flags back.
void InitHostTranslation();
void FinishHostTranslation();

// The text naming the form or component being read; empty between reads.
const std::u16string& TranslationContext();

} // namespace xpcontrols
