#pragma once
// Start and finish functions of the library's units, called only by StartXPControls and
// FinishXPControls (GUI thread).

namespace xpcontrols::detail {

// Smooth text: an empty symbol-set store and no work buffers; finish frees both.
void StartSmoothText();
void FinishSmoothText();

// Control utilities: reads the host's preference for the emulated look, then computes the shared
// colours and metrics.
void StartXPControlUtils();
void FinishXPControlUtils();
// Frees the system-colour watcher and forgets the prepared images (control utilities' finish).
void FinishControlManager();

// Control base: asks for the substitute colours; nothing to undo at finish (no code is patched).
void StartXPControlsUnit();
void FinishXPControlsUnit();

// Edit resources: no bitmaps loaded and no menu built; finish frees both.
void StartXPEdits2();
void FinishXPEdits2();

// Scroll bar resources: none loaded; finish frees them.
void StartXPScrolls();
void FinishXPScrolls();

// Button resources: none loaded; finish frees them.
void StartWinXPButtons();
void FinishWinXPButtons();

// Form scaling: a child's anchoring size follows its parent's design size while the controls of
// a form are scaled to its text size; finish stops that.
void StartFormScaling();
void FinishFormScaling();

// Form reading: the reader routines replaced and the host's translation taken; finish releases
// the translation and restores the routines.
void StartFormReaderHooks();
void FinishFormReaderHooks();

// Base forms: the control hooks, and the host's handler of failures nobody caught as the
// application's; finish restores the handler and the routine.
void StartBaseForms();
void FinishBaseForms();

} // namespace xpcontrols::detail
