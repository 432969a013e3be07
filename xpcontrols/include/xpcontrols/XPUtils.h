#pragma once
// Stateless helpers of the control library's drawing code: a clip rectangle pushed and popped
// around drawing, accelerator markers stripped from captions, a number-aware comparison of
// texts, and colours between RGB and hue/saturation/lightness bytes. GUI thread; nothing shared.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <canvas/DC.h>

namespace xpcontrols {

using canvas::TColor;

// Saves the DC's clip region in Saved (empty when the DC has none), then excludes Rect from the
// clipping when Exclude, else intersects the clipping with Rect.
void PushClipRect(canvas::TDC& DC, const canvas::TRect& Rect, std::optional<canvas::TRegion>& Saved, bool Exclude);
// Selects Saved back as the clip region (none removes clipping) and empties it.
void PopClipRect(canvas::TDC& DC, std::optional<canvas::TRegion>& Saved);

// Removes every single "&" and turns "&&" into "&"; returns the 1-based position in the stripped
// text of the last character that followed a single "&" (one past the end for a trailing one),
// 0 when there is none.
int StripAccelerators(std::u16string& Text);

// -1, 0 or 1: numbers by value, texts with digits token by token (numbers by value, the rest
// ignoring case), other texts ignoring case. Case is folded for A-Z only.
int AlphaNumericCompare(std::u16string_view S1, std::u16string_view S2);
// An empty text is 0; otherwise the text must start with "+", "-", "." or a digit and be wholly a
// floating-point number with "." as decimal separator, whatever the locale.
bool TryParseNumber(std::u16string_view Text, double& Value);

// Hue, saturation and lightness as bytes. For a grey, H is left as the caller set it.
void RGBToHSL(TColor Color, std::uint8_t& H, std::uint8_t& S, std::uint8_t& L);
TColor HSLToRGB(std::uint8_t H, std::uint8_t S, std::uint8_t L);

} // namespace xpcontrols
