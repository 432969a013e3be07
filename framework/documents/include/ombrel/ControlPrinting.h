// What the standard controls share when they print: whether a control prints at all on a canvas
// (a PDF target, visible, inside the current clip) and its framed text box at its dynamic place.
// Called on the request thread that renders.
#pragma once

#include <ombrel/WebCanvas.h>

#include <string_view>

namespace ombrel {

class TWebControl;

// True when Canvas is a PDF target, Control is visible and overlaps the current clip.
bool PrintsOn(TWebControl& Control, TWebCanvas& Canvas);
// Selects the control's font and draws its framed box with Text at its dynamic place and size.
void PrintFramedText(TWebControl& Control, TWebCanvas& Canvas, TColor Fill, std::string_view Text,
                     TVertAlignment VertAlignment, bool WordWrap, bool Clip);
// An HTML attribute: one space, Name, "=" and Value in double quotes (Value as given).
std::string HtmlAttribute(std::string_view Name, std::string_view Value);

} // namespace ombrel
