// Containers: height from the children, the inner flow of horizontal flows.
#include "WebControlContainer.h"

#include <ombrel/documents/ControlHelpers.h>
#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/documents/WebCanvas.h>

#include <algorithm>
#include <limits>

namespace ombrel {

// Sizes a container from its children and writes the extra div that a horizontal flow needs. The
// dynamic height asks each counted child for its own dynamic position and height, so nested
// containers are resolved from the inside out, and the result is cached in fdynHeight. The HTML
// sizes use these dynamic values when the document writes no script, and the designed ones
// otherwise. Rendering takes two calls, opening and closing, which must see the same layout for
// the divs to match.
OMBREL_DEFINE_CLASS(TWebControlContainer,
                    EnumField<&TWebControlContainer::fLayout>("Layout", "lAbsolute|lFlow|lHorzFlow|lVertFlow"))

namespace {

bool WritesNoScript(const TWebControl& Control) {
    return Control.WebDocument && Control.WebDocument->GetProperty_NoJavaScript();
}

// Limits a 64-bit sum to the 32-bit range, so extreme coordinates end at the limit and do not wrap
// round.
std::int32_t Clamped(std::int64_t Value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(Value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace

std::int32_t ContentHtmlWidth(TWebControl& Control) {
    return Control.AdjustWidthToW3CBoxSizing(WritesNoScript(Control) ? Control.GetProperty_dynWidth() : Control.fWidth);
}

std::int32_t ContentHtmlHeight(TWebControl& Control) {
    return Control.AdjustHeightToW3CBoxSizing(WritesNoScript(Control) ? Control.GetProperty_dynHeight()
                                                                      : Control.GetProperty_Height());
}

std::int32_t TWebControlContainer::GetProperty_htmlWidth() { return ContentHtmlWidth(*this); }
std::int32_t TWebControlContainer::GetProperty_htmlHeight() { return ContentHtmlHeight(*this); }

std::int32_t TWebControlContainer::GetProperty_dynHeight() {
    // Child changes made after the first call have no effect until fdynHeight is set back to
    // cNotComputed.
    if (fdynHeight != cNotComputed)
        return fdynHeight;
    const std::int32_t Start = TWebControl::GetProperty_dynHeight();
    std::int32_t Height = Start;
    if (fCanGrow == TCanGrow::Yes || fCanShrink) {
        const bool Report = WebDocument && WebDocument->IsReport;
        TWebControl* Lowest = nullptr;
        std::int64_t LowestBottom = 0;
        for (std::int32_t i = 0; i < ChildObjects->Count(); ++i) {
            TWebControl* Child = ChildObjects->GetItems(i);
            if (std::int64_t(Child->fTop) + Child->fHeight > fHeight)
                continue; // designed below the bottom edge: does not count
            std::int64_t Bottom = std::int64_t(Child->GetProperty_dynTop()) + Child->GetProperty_dynHeight();
            // In reports a child's dynamic top is taken relative to this container by subtracting
            // the container's own.
            if (Report)
                Bottom -= GetProperty_dynTop();
            // The first counted child is taken whatever its bottom, even a negative one; on a tie
            // the earlier child stays.
            if (!Lowest || Bottom > LowestBottom) {
                Lowest = Child;
                LowestBottom = Bottom;
            }
        }
        std::int64_t Fitted = fHeight;
        // The gap designed below the lowest child is kept. With fHeight 100 and a child at top 10,
        // height 20, the gap is 70; if the child grows to 50 its bottom is 60 and the fitted
        // height 130. With no counted child the designed height is used.
        if (Lowest)
            Fitted = LowestBottom + std::max<std::int64_t>(0, std::int64_t(fHeight) - Lowest->fTop - Lowest->fHeight);
        // Growing and shrinking are allowed separately, so a container that can grow but not
        // shrink keeps Start when the fitted height is smaller.
        if ((Fitted > Start && fCanGrow == TCanGrow::Yes) || (Fitted < Start && fCanShrink))
            Height = Clamped(Fitted);
    }
    fdynHeight = Height;
    return fdynHeight;
}

bool TWebControlContainer::RenderHTML(TWebCanvas& Canvas, bool Closing) {
    const bool InnerFlow =
        GetProperty_Layout() == TLayout::lHorzFlow && (!Parent || Parent->GetProperty_Layout() == TLayout::lAbsolute);
    if (!InnerFlow)
        return TWebControl::RenderHTML(Canvas, Closing);
    // The inner div was opened last, so it is closed before the base closes the control's own.
    if (Closing) {
        Canvas.WritelnString("</div>");
        return TWebControl::RenderHTML(Canvas, true);
    }
    // If the base declines to render, the inner div is not opened either.
    if (!TWebControl::RenderHTML(Canvas, false))
        return false;
    // The width is generous so that children flowing sideways do not wrap at the container's edge.
    const std::int32_t Width = std::max(GetCoordIntInPixel(fWidth), 4096);
    Canvas.WritelnString("<div " + GetCtrlIDExt("Flow") + " style=\"position:relative;width:" + IntToStr(Width) +
                         "px;height:100%\">");
    return true;
}

void TWebControlContainer::InitFromTemplate(TWebControl& Template) {
    // Set first, so the layout is already in place while the base initialisation runs.
    SetProperty_Layout(Template.GetProperty_Layout());
    TWebControl::InitFromTemplate(Template);
}

} // namespace ombrel
