/*
 * Holds one optional text as the process-wide clipboard, with each access bracketed by a counted
 * Open and Close.
 */
#include "controls/Clipboard.h"

namespace controls {

TClipboard& Clipboard() {
    static TClipboard clipboard;
    return clipboard;
}

void TClipboard::Open() {
    // Throws before counting, so a failed Open needs no Close.
    if (FHeldByOther)
        throw EClipboardException("Cannot open clipboard");
    ++FOpenCount;
}

void TClipboard::Close() {
    if (FOpenCount > 0)
        --FOpenCount;
}

bool TClipboard::HasFormat(unsigned Format) const {
    // One stored string answers for both text formats. An empty string still counts as present;
    // only Clear removes it.
    return FText.has_value() && (Format == CF_TEXT || Format == CF_UNICODETEXT);
}

std::u16string TClipboard::AsText() {
    Open();
    std::u16string Result = FText.value_or(u"");
    Close();
    return Result;
}

void TClipboard::SetAsText(const std::u16string& Value) {
    Open();
    FText = Value;
    Close();
}

void TClipboard::Clear() {
    Open();
    FText.reset();
    Close();
}

} // namespace controls
