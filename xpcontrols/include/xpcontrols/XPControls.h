#pragma once
// The window-control base of the library's owner-drawn controls: no background erasing, a
// two-command custom message (WM_USER + 1: wParam 1 asks QueryCustomState, 2 runs
// ApplyCustomState), and WM_PRINT that also paints the non-client area into the caller's
// context: during it the control's GetWindowDC gives that context (on this thread only), so any
// frame painting of the control lands there. TXPNonScaledControl keeps its size when its form
// is rescaled. GUI thread only.

#include <controls/CustomControl.h>

namespace xpcontrols {

inline constexpr controls::UINT XPM_CUSTOMSTATE = controls::WM_USER + 1;

enum class TBorderStyle { bsNone, bsSingle };

class TXPCustomControl : public controls::TCustomControl {
public:
    explicit TXPCustomControl(controls::TComponent* AOwner);

    // A flag for subclasses; no control of the library sets it.
    bool SmoothDraw() const { return FSmoothDraw; }

    virtual void RefreshLook();
    virtual bool QueryCustomState();
    virtual void ApplyCustomState();

protected:
    void Dispatch(controls::TMessage& Message) override;

    bool FSmoothDraw = false;

private:
    void PrintNonClient(controls::TMessage& Message);
};

class TXPNonScaledControl : public TXPCustomControl {
public:
    using TXPCustomControl::TXPCustomControl;
    void ChangeScale(std::int32_t M, std::int32_t D) override;
};

} // namespace xpcontrols
