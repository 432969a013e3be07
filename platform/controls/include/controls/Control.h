#pragma once
// The base of every control: a component with a parent, bounds, visibility, enabled state,
// colour and font (each possibly taken from the parent), style and state flags, cursor, popup
// menu and alignment, that receives messages. Messages reach WndProc through the replaceable
// WindowProc; WndProc does the mouse bookkeeping and calls Dispatch, which each class overrides
// with the numbers it handles and passes the rest on; the last stop is DefaultHandler.
//
// The parent does not own its children through this link (the owner does), but a windowed
// parent frees the children still attached when it is destroyed. GUI thread only.

#include <cstdint>
#include <functional>
#include <string>

#include <canvas/GdiObjects.h>

#include "controls/Component.h"
#include "controls/Messages.h"

namespace controls {

class TWinControl;
class TPopupMenu;

// Control style flags.
using TControlStyle = std::uint32_t;
inline constexpr TControlStyle csAcceptsControls = 0x0001;
inline constexpr TControlStyle csCaptureMouse = 0x0002;
inline constexpr TControlStyle csDesignInteractive = 0x0004;
inline constexpr TControlStyle csClickEvents = 0x0008;
inline constexpr TControlStyle csFramed = 0x0010;
inline constexpr TControlStyle csSetCaption = 0x0020;
inline constexpr TControlStyle csOpaque = 0x0040;
inline constexpr TControlStyle csDoubleClicks = 0x0080;
inline constexpr TControlStyle csFixedWidth = 0x0100;
inline constexpr TControlStyle csFixedHeight = 0x0200;
inline constexpr TControlStyle csNoDesignVisible = 0x0400;
inline constexpr TControlStyle csReplicatable = 0x0800;
inline constexpr TControlStyle csNoStdEvents = 0x1000;
inline constexpr TControlStyle csDisplayDragImage = 0x2000;
inline constexpr TControlStyle csReflector = 0x4000;
inline constexpr TControlStyle csActionClient = 0x8000;
inline constexpr TControlStyle csMenuEvents = 0x10000;
inline constexpr TControlStyle csNeedsBorderPaint = 0x20000;
inline constexpr TControlStyle csParentBackground = 0x40000;

// Control state flags.
using TControlState = std::uint32_t;
inline constexpr TControlState csLButtonDown = 0x0001;
inline constexpr TControlState csClicked = 0x0002;
inline constexpr TControlState csPalette = 0x0004;
inline constexpr TControlState csReadingState = 0x0008;
inline constexpr TControlState csAlignmentNeeded = 0x0010;
inline constexpr TControlState csFocusing = 0x0020;
inline constexpr TControlState csCreating = 0x0040;
inline constexpr TControlState csPaintCopy = 0x0080;
inline constexpr TControlState csCustomPaint = 0x0100;
inline constexpr TControlState csDestroyingHandle = 0x0200;
inline constexpr TControlState csDocking = 0x0400;

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Shift state flags of key and mouse events.
using TShiftState = std::uint32_t;
inline constexpr TShiftState ssShift = 0x01;
inline constexpr TShiftState ssAlt = 0x02;
inline constexpr TShiftState ssCtrl = 0x04;
inline constexpr TShiftState ssLeft = 0x08;
inline constexpr TShiftState ssRight = 0x10;
inline constexpr TShiftState ssMiddle = 0x20;
inline constexpr TShiftState ssDouble = 0x40;

// Anchor flags, and the class library's scaling flags.
using TAnchors = std::uint32_t;
inline constexpr TAnchors akLeft = 1, akTop = 2, akRight = 4, akBottom = 8;
using TScalingFlags = std::uint32_t;
inline constexpr TScalingFlags sfLeft = 1, sfTop = 2, sfWidth = 4, sfHeight = 8, sfFont = 16, sfDesignSize = 32;

struct TMargins {
    std::int32_t Left = 3, Top = 3, Right = 3, Bottom = 3;
};
struct TSizeConstraints {
    std::int32_t MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0; // 0: no limit
};

enum class TDragMode { dmManual, dmAutomatic };

using TNotifyEvent = std::function<void(TComponent* Sender)>;
// Target: the control under the pointer where the drag ended (nullptr when cancelled or none).
using TEndDragEvent = std::function<void(TComponent* Sender, TComponent* Target, std::int32_t X, std::int32_t Y)>;
using TMouseEvent =
    std::function<void(TComponent* Sender, TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y)>;
using TMouseMoveEvent = std::function<void(TComponent* Sender, TShiftState Shift, std::int32_t X, std::int32_t Y)>;
// WheelDelta: 120 a notch, positive away from the user; MousePos in screen coordinates. Set
// Handled to keep the message from the parent.
using TMouseWheelEvent =
    std::function<void(TComponent* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;

// The key and mouse-button flags of a mouse message's wParam as a shift state.
TShiftState KeysToShiftState(WPARAM Keys);

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* AParent);

    std::int32_t Left() const { return FLeft; }
    std::int32_t Top() const { return FTop; }
    std::int32_t Width() const { return FWidth; }
    std::int32_t Height() const { return FHeight; }
    TRect BoundsRect() const { return canvas::Bounds(FLeft, FTop, FWidth, FHeight); }
    // Negative sizes count as 0.
    virtual void SetBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth, std::int32_t AHeight);
    void SetLeft(std::int32_t V) { SetBounds(V, FTop, FWidth, FHeight); }
    void SetTop(std::int32_t V) { SetBounds(FLeft, V, FWidth, FHeight); }
    void SetWidth(std::int32_t V) { SetBounds(FLeft, FTop, V, FHeight); }
    void SetHeight(std::int32_t V) { SetBounds(FLeft, FTop, FWidth, V); }
    // The client area in client coordinates.
    virtual TRect ClientRect() const;
    std::int32_t ClientWidth() const { return ClientRect().Width(); }
    std::int32_t ClientHeight() const { return ClientRect().Height(); }
    TPoint ClientOrigin() const; // screen position of the client area's top-left pixel
    TPoint ClientToScreen(TPoint P) const;
    TPoint ScreenToClient(TPoint P) const;

    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    // Visible, and so is every parent up to a top-level window.
    bool Showing() const;
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);
    const canvas::TFont& Font() const { return FFont; }
    void SetFont(const canvas::TFont& Value);
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);

    TControlStyle ControlStyle() const { return FControlStyle; }
    void SetControlStyle(TControlStyle Value) { FControlStyle = Value; }
    TControlState ControlState() const { return FControlState; }
    void SetControlState(TControlState Value) { FControlState = Value; }
    int Cursor() const { return FCursor; }
    void SetCursor(int Value);

    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* Value);
    // The menu a right click opens: the control's own, else nothing.
    virtual TPopupMenu* GetPopupMenu();

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign Value);
    TAnchors Anchors() const { return FAnchors; }
    void SetAnchors(TAnchors Value) { FAnchors = Value; }
    TMargins& Margins() { return FMargins; }
    // Which of position, size and font a rescale still has to scale (sf... flags).
    TScalingFlags ScalingFlags() const { return FScalingFlags; }
    void SetScalingFlags(TScalingFlags Value) { FScalingFlags = Value; }
    TSizeConstraints& Constraints() { return FConstraints; }
    // The parent client size the anchors are measured against, and a spare 32-bit field the
    // form reader keeps a design size in.
    canvas::TSize& AnchorParentSize() { return FAnchorParentSize; }
    std::int32_t& DesignSize() { return FDesignSize; }

    const std::u16string& Text() const { return FText; }
    void SetText(const std::u16string& Value);
    // The tool-tip text, and whether it is shown.
    const std::u16string& Hint() const { return FHint; }
    void SetHint(const std::u16string& Value) { FHint = Value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value) { FShowHint = Value; }

    // Takes the parent client size the anchors are measured against from the parent
    // (TWinControl::UpdateControlOriginalParentSize); without a parent it stays.
    void UpdateAnchorRules();
    // While reading: the reader's parent becomes the parent, and csReadingState is set.
    void ReadState(TReader& Reader) override;

    // Scales position, size, constraints, margins, anchoring size and font by M / D: outside
    // loading all of them, while loading what ScalingFlags names; the flags are cleared after.
    void ScaleBy(std::int32_t M, std::int32_t D);
    virtual void ChangeScale(std::int32_t M, std::int32_t D);

    virtual void Invalidate();
    virtual void Update();
    void Repaint();

    // Calls WindowProc directly and answers the result.
    LRESULT Perform(UINT Msg, WPARAM WParam, LPARAM LParam);
    // Replaceable; starts as WndProc.
    std::function<void(TMessage&)> WindowProc;
    virtual void WndProc(TMessage& Message);
    virtual void DefaultHandler(TMessage& Message);

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TMouseWheelEvent OnMouseWheel;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

    // Dragging: automatic mode starts a drag when the left button goes down (at once) or, for
    // a control that asks with BeginDrag(false), once the pointer moves Threshold pixels (-1: 5)
    // with the button held. The drag ends when the button is released (a drop on the control
    // under the pointer) or with EndDrag.
    TDragMode DragMode() const { return FDragMode; }
    void SetDragMode(TDragMode Value) { FDragMode = Value; }
    void BeginDrag(bool Immediate, std::int32_t Threshold = -1);
    void EndDrag(bool Drop);
    bool Dragging() const { return FDragState == TDragState::Dragging; }
    TNotifyEvent OnStartDrag;
    TEndDragEvent OnEndDrag;

    // Whether the mouse is captured by this control's window.
    bool MouseCapture() const;
    void SetMouseCapture(bool Value);

protected:
    void Loaded() override;
    virtual void Dispatch(TMessage& Message);
    // Asks the parent to realign its children (alignment changed, or bounds of an aligned one).
    virtual void RequestAlign();
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y);
    virtual void MouseMove(TShiftState Shift, std::int32_t X, std::int32_t Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y);
    // True when the wheel message was handled; else it goes on to the parent.
    virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
    // The control's value changed (the class library's notification; nothing listens here).
    virtual void Changed();
    virtual void BoundsChanged();
    // The control's part of its parent's client area changed; plain controls have no window.
    virtual void InvalidateControl();
    void SendToChildren(UINT Msg);

    TControlStyle FControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
    TControlState FControlState = 0;

private:
    friend class TWinControl;
    enum class TDragState { None, Pending, Dragging };
    // Drag bookkeeping of a mouse message; true when the drag took the message.
    bool DragMouse(const TMessage& Message);
    void StartDragging();
    void DoMouseDown(TMessage& Message, TMouseButton Button, TShiftState Extra);
    void DoMouseUp(TMessage& Message, TMouseButton Button);

    TWinControl* FParent = nullptr;
    std::int32_t FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    bool FVisible = true;
    bool FEnabled = true;
    TColor FColor = canvas::clBtnFace;
    bool FParentColor = false;
    canvas::TFont FFont;
    bool FParentFont = true;
    int FCursor = 0;
    TPopupMenu* FPopupMenu = nullptr;
    TAlign FAlign = TAlign::alNone;
    TAnchors FAnchors = akLeft | akTop;
    TMargins FMargins;
    TScalingFlags FScalingFlags = 0;
    TSizeConstraints FConstraints;
    canvas::TSize FAnchorParentSize;
    std::int32_t FDesignSize = 0;
    std::u16string FText;
    std::u16string FHint;
    bool FShowHint = false;
    TDragMode FDragMode = TDragMode::dmManual;
    TDragState FDragState = TDragState::None;
    TPoint FDragStart;
    std::int32_t FDragThreshold = 5;
};

} // namespace controls
