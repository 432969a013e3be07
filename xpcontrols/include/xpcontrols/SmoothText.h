#pragma once
// Anti-aliased text of the control library, independent of the canvas's own text: each character
// is drawn once per font at 4, 8 or 16 times its size and box-filtered down to a grey coverage
// map that is cached (see the symbol sets); text is composed from the cached maps and blended
// into the destination in the text colour. Alignment and layout, word wrap, line spacing (in
// percent), end and path ellipses, accelerator underlines, an embossed disabled look, a smoothed
// custom underline, text turned a quarter either way and a focus rectangle.
//
// Text is UTF-16; a surrogate pair is one character, positions count UTF-16 units. Without a
// usable font nothing is drawn and widths and heights are 0. Drawing goes through the canvas
// context's clipping and transform. GUI thread only: the glyph cache and work buffers are process-wide and
// unlocked (StartXPControls/FinishXPControls set them up and free them).

#include <cstdint>
#include <stdexcept>
#include <string_view>

#include <canvas/Canvas.h>

#include <xpcontrols/CaptionTypes.h>

namespace xpcontrols {

// Raised by the strike-out variant for vertical text.
class ESmoothTextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Draws Text in Rect with Font (made the canvas's font) in FontColor. With dcfSunkenDisabled it draws
// twice: moved by (1, 1) in the button-highlight colour, then in place in the button-shadow one.
void SmoothTextOut(canvas::TCanvas& Canvas, const canvas::TRect& Rect, std::u16string_view Text,
                   const canvas::TFont& Font, canvas::TColor FontColor, TAlignment Alignment, TTextLayout Layout,
                   TXPDrawCaptionFlags Flags, TEllipsisPosition Ellipsis, std::int32_t LineSpacing);

// Draws like SmoothTextOut without ellipsis, accelerators and custom underline, every character
// whose 1-based UTF-16 position is at least StrikeOutStartPos struck out; a position <= 0 is a
// plain SmoothTextOut. Vertical text raises ESmoothTextError.
void SmoothTextOut_MakeStrikeOutAfter(canvas::TCanvas& Canvas, const canvas::TRect& Rect, std::u16string_view Text,
                                      std::int32_t StrikeOutStartPos, const canvas::TFont& Font,
                                      canvas::TColor FontColor, TAlignment Alignment, TTextLayout Layout,
                                      TXPDrawCaptionFlags Flags, std::int32_t LineSpacing);

// Widest line of Text in the canvas's font: per line the advances of all characters but the last
// plus the cell width of the last. Lines are wrapped within Rect (turned for dcfVertical) with
// dcfMultiline. 0 for an empty text.
std::int32_t SmoothTextWidth(canvas::TCanvas& Canvas, std::u16string_view Text, const canvas::TRect& Rect,
                             TXPDrawCaptionFlags Flags);

// Cell height times LineSpacing / 100, rounded half to even ("X" stands in for an empty text),
// times the number of wrapped lines with dcfMultiline.
std::int32_t SmoothTextHeight(canvas::TCanvas& Canvas, std::u16string_view Text, const canvas::TRect& Rect,
                              TXPDrawCaptionFlags Flags, std::int32_t LineSpacing);

// SmoothTextOut under the name the caption painter calls.
void DrawSmoothText(canvas::TCanvas& Canvas, const canvas::TRect& Rect, std::u16string_view Text,
                    const canvas::TFont& Font, canvas::TColor FontColor, TAlignment Alignment, TTextLayout Layout,
                    TXPDrawCaptionFlags Flags, TEllipsisPosition Ellipsis, std::int32_t LineSpacing);

} // namespace xpcontrols
