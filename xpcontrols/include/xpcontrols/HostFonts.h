#pragma once
// The design host's say in the fonts of forms: the host flags set at start (translation active,
// the system locale language in use, the provider that tells whether the host sets a dialog font,
// and the adjuster that may change a font record), the conversion between the model's fonts and
// the host's font record, and the pass that offers every font of a component tree to the
// adjuster. GUI thread only; nothing is owned.

#include <cstdint>

#include <canvas/GdiObjects.h>
#include <controls/Component.h>
#include <tessaly/LogFont.h>

namespace xpcontrols {

struct THostFlags {
    bool TranslationActive = false;
    bool UseSystemLocaleLanguage = false;
    bool (*HostDialogFont)() = nullptr;
    // Non-zero when it changed the record.
    std::int32_t (*FontAdjuster)(tessaly::LOGFONTW* Font) = nullptr;
};

THostFlags& HostFlags();
// The dialog-font provider without the host's client interface, whose slots are not known here:
// the host sets no dialog font.
bool NoHostDialogFont();

// The record of a font: its height, weight, italic, underline, strike-out, pitch and face name
// (cut to 31 characters), the default character set.
tessaly::LOGFONTW LogFontOf(const canvas::TFont& Font);
// The font of a record, in Color; weights from semi-bold up are bold.
canvas::TFont FontFromLogFont(const tessaly::LOGFONTW& Record, canvas::TColor Color);

// Offers the component's own font (a control's, unless it takes its parent's, which follows the
// parent) to the font adjuster and takes the adjusted record when it answers non-zero; then the
// same for every component it owns.
void ApplyHostFonts(controls::TComponent* Component);
// The adjustment after a form read or an insertion: ApplyHostFonts when translation is active,
// the system locale language is in use and the host sets no dialog font of its own.
void AdjustFontsAfterRead(controls::TComponent* Component);

} // namespace xpcontrols
