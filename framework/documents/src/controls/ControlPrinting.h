// What the standard controls share: whether a control prints at all on a canvas (a PDF target,
// visible, inside the current clip), its framed text box at its dynamic place, and the pieces of
// the inner HTML elements they write. Called on the request thread that renders.
#pragma once

#include <ombrel/documents/WebCanvas.h>

#include <string_view>

namespace ombrel {

class TWebControl;

// True when Canvas is a PDF target, Control is visible and overlaps the current clip.
bool PrintsOn(TWebControl& Control, TWebCanvas& Canvas);
// Selects the control's font and draws its framed box with Text at its dynamic place and size.
void PrintFramedText(TWebControl& Control, TWebCanvas& Canvas, TColor Fill, std::string_view Text,
                     TVertAlignment VertAlignment, bool WordWrap, bool Clip);
// The control's design height fitted to its value: measured on the document's text canvas when
// the control may grow or shrink and the document is a report (or, with ScriptlessToo, has no
// script support); a larger height counts only when it may grow, a smaller only when it may shrink.
std::int32_t FittedTextHeight(TWebControl& Control, std::int32_t Height, bool ScriptlessToo);
// An HTML attribute: one space, Name, "=" and Value in double quotes (Value as given).
std::string HtmlAttribute(std::string_view Name, std::string_view Value);
// The font, overflow (WithOverflow), cursor, text-alignment and word-wrap groups of an inner
// element, each when its group is in the control's CtrlStyles.
std::string InnerGroupStyles(const TWebControl& Control, bool WithOverflow);
// A part of a composite control is enabled exactly when its parent is; without one, by itself.
std::string PartEnabledState(const TWebControl& Part);

} // namespace ombrel
