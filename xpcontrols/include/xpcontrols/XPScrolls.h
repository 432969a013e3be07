#pragma once
// The library's owner-drawn scroll bar. It keeps its own range, page and position, hit-tests
// its five elements (two arrow buttons, the track before and after the thumb, the thumb),
// repeats line and page steps on a timer while a button or track part is held (once at press,
// again after 200 ms, then every 30 ms; moving off the element stops it), tracks the thumb, and
// paints in the classic frame-control look, the emulated look from the library's bitmaps, or a
// custom look from colours and the caller's images. Positions and page sizes are 32-bit; the
// thumb and track arithmetic is 64-bit, so the widest range works. The bar owns its timer and
// images. GUI thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include <canvas/Picture.h>
#include <controls/Timer.h>

#include "xpcontrols/AlphaImage.h"
#include "xpcontrols/XPControls.h"

namespace xpcontrols {

enum class TScrollBarKind { sbHorizontal, sbVertical };
enum class TScrollCode {
    scLineUp,
    scLineDown,
    scPageUp,
    scPageDown,
    scPosition,
    scTrack,
    scTop,
    scBottom,
    scEndScroll
};
enum class TXPScrollElem { pseNone, pseStartButton, pseBeforeThumb, pseThumb, pseAfterThumb, pseEndButton };
enum class TXPLookAndFeel { xlfNative, xlfCustom };

using TScrollEvent = std::function<void(controls::TComponent* Sender, TScrollCode Code, std::int32_t& Position)>;

class TCustomXPScrollBar : public TXPCustomControl {
public:
    explicit TCustomXPScrollBar(controls::TComponent* AOwner);
    ~TCustomXPScrollBar() override;

    // Nothing when all three are the current values or AMax < AMin; else the range, then the
    // position clamped into min ... largest position, a change event and a repaint.
    void SetParams(std::int32_t APosition, std::int32_t AMin, std::int32_t AMax);
    std::int32_t Position() const { return FPosition; }
    void SetPosition(std::int32_t Value) { SetParams(Value, FMin, FMax); }
    std::int32_t Min() const { return FMin; }
    void SetMin(std::int32_t Value) { SetParams(FPosition, Value, FMax); }
    std::int32_t Max() const { return FMax; }
    void SetMax(std::int32_t Value) { SetParams(FPosition, FMin, Value); }
    // Clamped to 0 ... max - min + 1; a change repaints but neither moves the position nor
    // raises the change event.
    std::int32_t PageSize() const { return FPageSize; }
    void SetPageSize(std::int32_t Value);
    // The largest position: max - page size + 1.
    std::int32_t UsedMax() const { return FUsedMax; }
    std::int32_t SmallChange() const { return FSmallChange; }
    void SetSmallChange(std::int16_t Value) { FSmallChange = Value; }
    std::int32_t LargeChange() const { return FLargeChange; }
    void SetLargeChange(std::int16_t Value) { FLargeChange = Value; }

    TScrollBarKind Kind() const { return FKind; }
    void SetKind(TScrollBarKind Value);
    bool BelongsToControl() const { return FBelongsToControl; }
    void SetBelongsToControl(bool Value);
    bool ShowButtons() const { return FShowButtons; }
    void SetShowButtons(bool Value);
    TXPLookAndFeel LookAndFeel() const { return FLookAndFeel; }
    void SetLookAndFeel(TXPLookAndFeel Value);

    canvas::TColor ButtonColor() const { return FButtonColor; }
    void SetButtonColor(canvas::TColor Value);
    canvas::TColor FrameColor() const { return FFrameColor; }
    void SetFrameColor(canvas::TColor Value);
    canvas::TColor HotButtonColor() const { return FHotButtonColor; }
    void SetHotButtonColor(canvas::TColor Value);
    canvas::TColor ShaftColor() const { return FShaftColor; }
    void SetShaftColor(canvas::TColor Value);
    // The custom look's images (owned); a change repaints a bar in the custom look.
    canvas::TPicture& ArrowImage() { return *FArrowImage; }
    TAlphaBitmap& ButtonImage() { return *FButtonImage; }
    TAlphaBitmap& ThumbImage() { return *FThumbImage; }
    TAlphaBitmap& ShaftImage() { return *FShaftImage; }

    TXPScrollElem HotElement() const { return HotXPScrollElem; }
    TXPScrollElem PressedElement() const { return PressedXPScrollElem; }
    std::int32_t ButtonSize() const { return FBtnSize; }
    bool RepeatTimerEnabled() const { return FTimer->Enabled(); }
    std::uint32_t RepeatInterval() const { return FTimer->Interval(); }

    // Element rectangles in client coordinates.
    canvas::TRect StartButtonRect() const;
    canvas::TRect EndButtonRect() const;
    canvas::TRect ThumbRect() const;
    canvas::TRect BeforeThumbRect() const;
    canvas::TRect AfterThumbRect() const;

    void SetBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth, std::int32_t AHeight) override;
    void ChangeScale(std::int32_t M, std::int32_t D) override;

    controls::TNotifyEvent OnChange;
    TScrollEvent OnScroll;

protected:
    virtual bool IsCustomLook() const;
    virtual void DrawShaft(const canvas::TRect& Rect, int State);
    virtual void DrawButton(const canvas::TRect& Rect, int State, bool IsStart, int ArrowOffset);
    virtual void DrawThumb(const canvas::TRect& Rect, int State);

    void CreateParams(controls::TCreateParams& Params) override;
    void CreateHandle() override;
    void RequestAlign() override;
    void Paint() override;
    void Dispatch(controls::TMessage& Message) override;
    void KeyDown(int& Key, controls::TShiftState Shift) override;
    void KeyUp(int& Key, controls::TShiftState Shift) override;
    void MouseDown(controls::TMouseButton Button, controls::TShiftState Shift, std::int32_t X, std::int32_t Y) override;
    void MouseMove(controls::TShiftState Shift, std::int32_t X, std::int32_t Y) override;
    void MouseUp(controls::TMouseButton Button, controls::TShiftState Shift, std::int32_t X, std::int32_t Y) override;
    virtual void Change();
    virtual void Scroll(TScrollCode Code, std::int32_t& Position);

private:
    struct TGeometry {
        std::int64_t Length, Across, Button, ThumbStart, ThumbSize;
    };
    TGeometry Geometry() const;
    // A rectangle from a span along the bar and the whole width across.
    canvas::TRect AlongBar(std::int64_t From, std::int64_t To) const;
    std::int64_t AlongPointer(std::int32_t X, std::int32_t Y) const;
    void UpdateButtonSize();
    void UpdateHotElement(std::int32_t X, std::int32_t Y);
    void UpdateHotElementAtCursor();
    void ScrollBy(TScrollCode Code);
    void TimerTick();
    int ElementState(TXPScrollElem Element) const;
    void ImageChanged();

    TScrollBarKind FKind = TScrollBarKind::sbHorizontal;
    std::int16_t FLargeChange = 1;
    std::int16_t FSmallChange = 1;
    std::int32_t FMax = 100;
    std::int32_t FUsedMax = 100;
    std::int32_t FMin = 0;
    std::int32_t FPageSize = 1;
    std::int32_t FPosition = 0;
    bool FBelongsToControl = false;
    TXPScrollElem HotXPScrollElem = TXPScrollElem::pseNone;
    TXPScrollElem PressedXPScrollElem = TXPScrollElem::pseNone;
    std::int64_t TrackThumbStart = 0;
    std::int64_t TrackThumbSize = 0;
    controls::TTimer* FTimer;
    TScrollCode FTimerCode = TScrollCode::scEndScroll;
    canvas::TRect (TCustomXPScrollBar::*FGetRectFunc)() const = nullptr;
    std::int32_t FBtnSize = 0;
    TXPLookAndFeel FLookAndFeel = TXPLookAndFeel::xlfNative;
    canvas::TColor FButtonColor = canvas::clDefault;
    canvas::TColor FFrameColor = canvas::clDefault;
    canvas::TColor FHotButtonColor = canvas::clDefault;
    canvas::TColor FShaftColor = canvas::clDefault;
    std::unique_ptr<canvas::TPicture> FArrowImage;
    std::unique_ptr<TAlphaBitmap> FButtonImage;
    std::unique_ptr<TAlphaBitmap> FThumbImage;
    std::unique_ptr<TAlphaBitmap> FShaftImage;
    bool FShowButtons = true;
};

} // namespace xpcontrols
