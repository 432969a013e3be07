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

} // namespace xpcontrols::detail
