/*
 * Gives the library's custom controls their common message handling: no background erasing, a
 * private message for custom state, and printing of the non-client area. Dispatch answers the
 * first two itself and passes other messages to TCustomControl. The state methods here are neutral
 * defaults that report false and do nothing.
 */
#include "xpcontrols/XPControls.h"

#include <controls/Painting.h>

#include "UnitStarts.h"
#include "xpcontrols/XPControlManager.h"

namespace xpcontrols {

using namespace controls;

TXPCustomControl::TXPCustomControl(TComponent* AOwner) : TCustomControl(AOwner) { FControlStyle |= csDisplayDragImage; }

void TXPCustomControl::RefreshLook() { Invalidate(); }

bool TXPCustomControl::QueryCustomState() { return false; }

void TXPCustomControl::ApplyCustomState() {}

void TXPCustomControl::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_ERASEBKGND:
        // Reports the background as erased so that Windows doesn't fill it, which leaves the
        // control's painting to cover its whole area.
        Message.Result = 1;
        return;
    case XPM_CUSTOMSTATE:
        if (Message.WParam == 1)
            Message.Result = QueryCustomState() ? 1 : 0;
        else if (Message.WParam == 2)
            ApplyCustomState();
        return;
    case WM_PRINT:
        TCustomControl::Dispatch(Message);
        // Runs after the base class, so its Result of 1 stands when the frame was printed.
        PrintNonClient(Message);
        return;
    default:
        TCustomControl::Dispatch(Message);
    }
}

void TXPCustomControl::PrintNonClient(TMessage& Message) {
    auto* DC = reinterpret_cast<HDC>(Message.WParam);
    if ((Message.LParam & PRF_CHECKVISIBLE) && !Visible())
        return;
    // No context to print into: nothing to paint (the system's routines would just fail).
    if ((Message.LParam & PRF_NONCLIENT) == 0 || DC == nullptr || !HandleAllocated())
        return;
    FControlState |= csPaintCopy;
    int Saved = DC->SaveDC();
    try {
        // The redirect ends with the try block, also on an exception, so it is gone before the
        // context is restored on either path.
        TPrintRedirect Redirect(Handle(), DC);
        Perform(WM_NCPAINT, 0, 0);
    } catch (...) {
        DC->RestoreDC(Saved);
        FControlState &= ~csPaintCopy;
        throw;
    }
    DC->RestoreDC(Saved);
    FControlState &= ~csPaintCopy;
    Message.Result = 1;
}

// Ignoring both factors keeps the control's size when its form is scaled.
void TXPNonScaledControl::ChangeScale(std::int32_t, std::int32_t) {}

namespace detail {

void StartXPControlsUnit() { TXPControlManager::UseSubstColors(); }

void FinishXPControlsUnit() {}

} // namespace detail

} // namespace xpcontrols
