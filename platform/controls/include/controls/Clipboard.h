#pragma once
// An in-process clipboard holding text, as Unicode and plain text. Open fails while another
// holder keeps it open (tests hold it to make commands fail). GUI thread only.

#include <optional>
#include <stdexcept>
#include <string>

namespace controls {

inline constexpr unsigned CF_TEXT = 1;
inline constexpr unsigned CF_UNICODETEXT = 13;

class EClipboardException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TClipboard {
public:
    // Raises EClipboardException "Cannot open clipboard" while held by another.
    void Open();
    void Close();
    bool HasFormat(unsigned Format) const;
    // The text (empty when there is none); opens and closes around the access.
    std::u16string AsText();
    void SetAsText(const std::u16string& Value);
    void Clear();

    // Test support: another holder keeps the clipboard open.
    void SetHeldByOther(bool Value) { FHeldByOther = Value; }

private:
    std::optional<std::u16string> FText;
    int FOpenCount = 0;
    bool FHeldByOther = false;
};

TClipboard& Clipboard();

} // namespace controls
