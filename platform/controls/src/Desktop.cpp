/*
 * Holds the shared desktop state and answers questions about the window tree: which control owns a
 * handle, where a control lies on its top-level surface, and which part of it can be seen. SendTo
 * delivers messages with exceptions caught.
 */
#include "Desktop.h"

#include "controls/Application.h"

namespace controls::detail {

TDesktop& Desktop() {
    static TDesktop desktop;
    return desktop;
}

TWinControl* FindControl(HWND Handle) {
    auto It = Desktop().Windows.find(Handle);
    return It == Desktop().Windows.end() ? nullptr : It->second;
}

TWinControl* TopLevelOf(const TControl* Control) {
    const TControl* C = Control;
    while (C->Parent() != nullptr)
        C = C->Parent();
    return dynamic_cast<TWinControl*>(const_cast<TControl*>(C));
}

TPoint SurfaceOrigin(const TControl* Control) {
    if (Control->Parent() == nullptr)
        return {0, 0};
    TPoint P = SurfaceOrigin(Control->Parent());
    TPoint O = Control->Parent()->ClientOffset();
    // A child at 10, 20 in a top-level control with client offset 4, 23 lies at 14, 43 on the
    // surface.
    return {P.X + O.X + Control->Left(), P.Y + O.Y + Control->Top()};
}

canvas::TRegion VisibleWindowRegion(const TWinControl* Control) {
    TPoint O = SurfaceOrigin(Control);
    canvas::TRegion R(canvas::Bounds(O.X, O.Y, Control->Width(), Control->Height()));
    // At each level the region is cut to the parent's client area and loses the windows lying
    // above, so siblings that cover an ancestor count too.
    for (const TControl* C = Control; C->Parent() != nullptr; C = C->Parent()) {
        const TWinControl* P = C->Parent();
        TPoint PO = SurfaceOrigin(P);
        TPoint PC = P->ClientOffset();
        R.Intersect(canvas::Bounds(PO.X + PC.X, PO.Y + PC.Y, P->ClientWidth(), P->ClientHeight()));
        const auto& Siblings = P->Controls();
        auto It = std::find(Siblings.begin(), Siblings.end(), C);
        // Later entries lie above earlier ones, so the search starts just after C. This relies on
        // C being in its parent's list.
        for (++It; It != Siblings.end(); ++It) {
            auto* W = dynamic_cast<TWinControl*>(*It);
            if (W != nullptr && W->Visible() && W->HandleAllocated())
                R.Exclude(canvas::OffsetRect(W->BoundsRect(), PO.X + PC.X, PO.Y + PC.Y));
        }
    }
    return R;
}

LRESULT SendTo(TWinControl* Control, UINT Msg, WPARAM WParam, LPARAM LParam) {
    try {
        return Control->Perform(Msg, WParam, LParam);
    } catch (...) {
        Application().HandleException(std::current_exception());
        // A handler that throws is reported and answers 0, so the sender carries on.
        return 0;
    }
}

} // namespace controls::detail
