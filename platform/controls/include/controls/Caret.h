#pragma once
// The caret of the GUI thread: one at a time, owned by a window, with a size, a position in its
// client coordinates and a hide count; and the input-method result a test sets for the window
// handling WM_IME_COMPOSITION. State only: nothing blinks. GUI thread only.

#include <string>

#include "controls/Messages.h"

namespace controls {

struct TCaretState {
    HWND Owner = 0;
    canvas::TSize Size;
    TPoint Position;
    int HideCount = 1; // a new caret starts hidden
    bool Visible() const { return Owner != 0 && HideCount <= 0; }
};

bool CreateCaret(HWND Window, std::int32_t Width, std::int32_t Height);
bool DestroyCaret();
bool SetCaretPos(std::int32_t X, std::int32_t Y);
bool ShowCaret(HWND Window);
bool HideCaret(HWND Window);
const TCaretState& Caret();

// GCS_RESULTSTR of WM_IME_COMPOSITION's lParam.
inline constexpr LPARAM GCS_RESULTSTR = 0x0800;
void SetImeResult(const std::u16string& Text);
const std::u16string& ImeResult();

} // namespace controls
