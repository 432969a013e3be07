#pragma once
// A control with a window: from CreateHandle to DestroyWnd it owns a winmsg window whose
// messages come to its WindowProc. It holds child controls (later ones on top), draws a
// non-client frame from its border styles, keeps an update region and paints through a device
// context on its top-level window's surface (see Painting.h). Focus, tab order and alignment of
// its children live here too. A windowed parent frees the children still attached when it is
// destroyed. GUI thread only.

#include <cstdint>
#include <optional>
#include <vector>

#include <canvas/Region.h>

#include "controls/Control.h"

namespace controls {

// Window styles, extended styles and class styles that have an effect here.
inline constexpr std::uint32_t WS_POPUP = 0x80000000;
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_DISABLED = 0x08000000;
inline constexpr std::uint32_t WS_CLIPSIBLINGS = 0x04000000;
inline constexpr std::uint32_t WS_CLIPCHILDREN = 0x02000000;
inline constexpr std::uint32_t WS_BORDER = 0x00800000;
inline constexpr std::uint32_t WS_TABSTOP = 0x00010000;
inline constexpr std::uint32_t WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr std::uint32_t WS_EX_STATICEDGE = 0x00020000;
inline constexpr std::uint32_t CS_VREDRAW = 0x0001;
inline constexpr std::uint32_t CS_HREDRAW = 0x0002;
inline constexpr std::uint32_t CS_DBLCLKS = 0x0008;

struct TCreateParams {
    std::uint32_t Style = 0;
    std::uint32_t ExStyle = 0;
    std::uint32_t WindowClassStyle = 0;
    TRect Bounds;
};

using TKeyEvent = std::function<void(TComponent* Sender, int& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TComponent* Sender, char16_t& Key)>;

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    // The window, made on first use (0 while the control is being destroyed).
    HWND Handle();
    bool HandleAllocated() const { return FHandle != 0; }
    void HandleNeeded() { Handle(); }
    // Destroys the window (its children's first) and makes it again with fresh parameters.
    void RecreateWnd();
    // Puts the window above the others: a top-level window above every top-level window, a
    // child above its windowed siblings.
    void BringToFront();
    const TCreateParams& WindowParams() const { return FParams; }

    const std::vector<TControl*>& Controls() const { return FControls; }
    int ControlCount() const { return static_cast<int>(FControls.size()); }
    // The one road by which a control joins or leaves this parent; joining goes through the
    // replaceable InsertControl routine (ModelRoutines.h), whose default is DefaultInsertControl.
    virtual void InsertControl(TControl* AControl);
    static void DefaultInsertControl(TWinControl& Parent, TControl* AControl);
    virtual void RemoveControl(TControl* AControl);
    bool ContainsControl(const TControl* Control) const;

    TRect ClientRect() const override;
    // Space kept free inside the client area for aligned children.
    TMargins& Padding() { return FPadding; }
    // The client area's offset inside the window (the frame's left and top widths).
    TPoint ClientOffset() const { return {FClientArea.Left, FClientArea.Top}; }
    void SetBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth, std::int32_t AHeight) override;
    void SetParent(TWinControl* AParent) override;

    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool Value) { FTabStop = Value; }
    int TabOrder() const;
    bool Focused() const;
    bool CanFocus() const;
    virtual void SetFocus();

    void Invalidate() override;
    void Update() override;
    // Adds a client rectangle to the update region (the whole client area without one).
    void InvalidateRect(const TRect* R);
    // Whether painting is pending, and the pending region in client coordinates.
    const canvas::TRegion& UpdateRegion() const { return FUpdateRgn; }
    // Lays the aligned children out in the client area; nothing while alignment is disabled.
    virtual void AlignControls();
    void DisableAlign() { ++FAlignLevel; }
    // Re-enables alignment and, at the outermost level, lays the children out.
    void EnableAlign();

    // The parent size a child's anchors are measured against: the recorded design size while a
    // form-scaling pass runs; else, outside a read, the client area's (or, without a window,
    // the control's) size; else, for a child not in design mode, the design size; each less
    // the padding.
    void UpdateControlOriginalParentSize(TControl* AControl, canvas::TSize& Size);
    // Reads with alignment disabled, then records the design size (a form's client size, else
    // the control's size) in the spare field: width in the low 16 bits, height in the high 16.
    void ReadState(TReader& Reader) override;

    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

protected:
    virtual void CreateParams(TCreateParams& Params);
    virtual void CreateHandle();
    virtual void CreateWnd();
    virtual void DestroyWnd();
    void DestroyHandle();
    void Dispatch(TMessage& Message) override;
    void DefaultHandler(TMessage& Message) override;
    void Changed() override;
    void BoundsChanged() override;
    void InvalidateControl() override;
    // Paints the client area into DC (already offset and clipped); the base fills with Color.
    virtual void PaintWindow(HDC DC);
    virtual void KeyDown(int& Key, TShiftState Shift);
    virtual void KeyUp(int& Key, TShiftState Shift);
    virtual void KeyPress(char16_t& Key);
    virtual void DoEnter();
    virtual void DoExit();
    // The device context of the WM_PAINT being handled.
    HDC PaintDC() const { return FPaintDC; }

private:
    friend class TPaintEngine;
    static LRESULT StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, void* user);
    void UpdateClientArea();
    void DoInsertControl(TControl* AControl);
    void DefaultPrint(TMessage& Message);
    // Paints the windowless children over the client area in DC.
    void PaintControls(HDC DC);
    // Passes a mouse message to the windowless child it belongs to; true when one took it.
    bool ForwardMouse(TMessage& Message);
    void SetMouseControl(TControl* Control);
    void DefaultNCPaint();
    bool DoKeyMessage(TMessage& Message);

    HWND FHandle = 0;
    TCreateParams FParams;
    std::vector<TControl*> FControls;
    TRect FClientArea; // inside the window rectangle
    canvas::TRegion FUpdateRgn;
    bool FEraseNeeded = false;
    bool FFrameNeeded = false;
    bool FTabStop = false;
    TMargins FPadding{0, 0, 0, 0};
    int FAlignLevel = 0;
    HDC FPaintDC = nullptr;
    TControl* FPressedControl = nullptr; // windowless child holding the mouse
    TControl* FMouseControl = nullptr;   // windowless child under the pointer
};

} // namespace controls
