/*
 * Passes control fonts through a host callback, turning each font into a LOGFONTW record and back.
 * AdjustFontsAfterRead first checks the shared flags, then ApplyHostFonts walks the tree of owned
 * components. The flags live in one static object that other units fill in.
 */
#include "xpcontrols/HostFonts.h"

#include <algorithm>

#include <controls/Control.h>
#include <ole/bstr.h>

namespace xpcontrols {

THostFlags& HostFlags() {
    static THostFlags flags;
    return flags;
}

bool NoHostDialogFont() { return false; }

tessaly::LOGFONTW LogFontOf(const canvas::TFont& Font) {
    tessaly::LOGFONTW R{};
    R.lfHeight = Font.Height;
    R.lfWeight = Font.Bold ? tessaly::FW_BOLD : tessaly::FW_NORMAL;
    R.lfItalic = Font.Italic ? 1 : 0;
    R.lfUnderline = Font.Underline ? 1 : 0;
    R.lfStrikeOut = Font.StrikeOut ? 1 : 0;
    R.lfCharSet = tessaly::DEFAULT_CHARSET;
    R.lfPitchAndFamily = Font.Pitch == canvas::TFontPitch::fpFixed      ? tessaly::FIXED_PITCH
                         : Font.Pitch == canvas::TFontPitch::fpVariable ? tessaly::VARIABLE_PITCH
                                                                        : tessaly::DEFAULT_PITCH;
    std::u16string Face = ole::Utf8ToUtf16(Font.Name);
    // Cuts the name so that at least one zero of the cleared record remains as its end; the
    // 32-element array takes 31 characters.
    Face.resize(std::min<std::size_t>(Face.size(), std::size(R.lfFaceName) - 1));
    std::copy(Face.begin(), Face.end(), R.lfFaceName);
    return R;
}

canvas::TFont FontFromLogFont(const tessaly::LOGFONTW& Record, canvas::TColor Color) {
    canvas::TFont F;
    // Stops at the end of the array if the name fills it without a zero.
    const char16_t* End = std::find(std::begin(Record.lfFaceName), std::end(Record.lfFaceName), u'\0');
    F.Name = ole::Utf16ToUtf8(std::u16string_view(Record.lfFaceName, End - Record.lfFaceName));
    F.Height = Record.lfHeight;
    F.Bold = Record.lfWeight >= tessaly::FW_SEMIBOLD;
    F.Italic = Record.lfItalic != 0;
    F.Underline = Record.lfUnderline != 0;
    F.StrikeOut = Record.lfStrikeOut != 0;
    // The low two bits hold the pitch; the higher ones give the font family.
    const int Pitch = Record.lfPitchAndFamily & 3;
    F.Pitch = Pitch == tessaly::FIXED_PITCH      ? canvas::TFontPitch::fpFixed
              : Pitch == tessaly::VARIABLE_PITCH ? canvas::TFontPitch::fpVariable
                                                 : canvas::TFontPitch::fpDefault;
    F.Color = Color;
    return F;
}

void ApplyHostFonts(controls::TComponent* Component) {
    auto* Control = dynamic_cast<controls::TControl*>(Component);
    auto Adjust = HostFlags().FontAdjuster;
    // A control that follows its parent's font is skipped, since it takes on the parent's change;
    // one without a parent has nothing to follow.
    if (Control != nullptr && Adjust != nullptr && (!Control->ParentFont() || Control->Parent() == nullptr)) {
        tessaly::LOGFONTW Record = LogFontOf(Control->Font());
        // The record has no colour, so the control's own is carried over.
        if (Adjust(&Record) != 0)
            Control->SetFont(FontFromLogFont(Record, Control->Font().Color));
    }
    // Iterates over a copy, so a change to the list during the recursion does not upset the loop.
    for (controls::TComponent* Owned : std::vector<controls::TComponent*>(Component->Components()))
        ApplyHostFonts(Owned);
}

void AdjustFontsAfterRead(controls::TComponent* Component) {
    const THostFlags& Flags = HostFlags();
    if (!Flags.TranslationActive || !Flags.UseSystemLocaleLanguage)
        return;
    if (Flags.HostDialogFont != nullptr && Flags.HostDialogFont())
        return;
    ApplyHostFonts(Component);
}

} // namespace xpcontrols
