/*
 * Keeps the single caret and the last input-method text as process-wide state, where an Owner of 0
 * means that no caret exists.
 */
#include "controls/Caret.h"

namespace controls {

namespace {

TCaretState& State() {
    static TCaretState caret;
    return caret;
}

std::u16string& Ime() {
    static std::u16string text;
    return text;
}

} // namespace

bool CreateCaret(HWND Window, std::int32_t Width, std::int32_t Height) {
    if (!winmsg::IsWindow(Window))
        return false;
    // Replaces an earlier caret, whoever owned it. The new one starts with a hide count of 1, so
    // it needs one ShowCaret.
    State() = {Window, {Width, Height}, {}, 1};
    return true;
}

bool DestroyCaret() {
    bool Had = State().Owner != 0;
    State() = {};
    return Had;
}

bool SetCaretPos(std::int32_t X, std::int32_t Y) {
    if (State().Owner == 0)
        return false;
    State().Position = {X, Y};
    return true;
}

bool ShowCaret(HWND Window) {
    if (State().Owner == 0 || (Window != 0 && Window != State().Owner))
        return false;
    // The count stops at 0, so surplus shows are not saved up: after two extra calls, one
    // HideCaret still hides the caret.
    if (State().HideCount > 0)
        --State().HideCount;
    return true;
}

bool HideCaret(HWND Window) {
    if (State().Owner == 0 || (Window != 0 && Window != State().Owner))
        return false;
    ++State().HideCount;
    return true;
}

const TCaretState& Caret() { return State(); }

void SetImeResult(const std::u16string& Text) { Ime() = Text; }

const std::u16string& ImeResult() { return Ime(); }

} // namespace controls
