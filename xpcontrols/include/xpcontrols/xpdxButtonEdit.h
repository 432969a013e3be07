#pragma once
// The XP edit with one embedded push button at its right edge (an ellipsis button by default).
// TXPDXEditButton is that button: a speed button without a window whose painting the owning
// edit does. The edit owns its button. GUI thread only.

#include <controls/GraphicControl.h>

#include "xpcontrols/xpdxEdit.h"

namespace canvas {
class TBitmap;
}

namespace xpcontrols {

class TXPDXCustomButtonEdit;

class TXPDXEditButton : public controls::TSpeedButton {
public:
    explicit TXPDXEditButton(controls::TComponent* AOwner);
    bool Hot() const { return FHot; }

protected:
    void Paint() override;
    void Dispatch(controls::TMessage& Message) override;
    void MouseDown(controls::TMouseButton Button, controls::TShiftState Shift, std::int32_t X, std::int32_t Y) override;

private:
    bool FHot = false;
};

class TXPDXCustomButtonEdit : public TCustomXPDXEdit {
public:
    explicit TXPDXCustomButtonEdit(controls::TComponent* AOwner);

    TXPDXEditButton& Button() { return *FButton; }
    bool ShowButton() const { return FShowButton; }
    void SetShowButton(bool Value);
    void SetTransparent(bool Value) override;
    // Clicks the embedded button.
    virtual void ClickButton();
    // The edit's width plus the button's while it shows.
    std::int32_t GetAutoWidth() override;

    // Sender: the clicked button. Without a handler the click goes to DoButtonClick.
    controls::TNotifyEvent OnButtonClick;

protected:
    friend class TXPDXEditButton;

    virtual void DrawButton(TXPDXEditButton& Button);
    virtual void DrawButtonGlyph(TXPDXEditButton& Button, const canvas::TRect& Rect);
    // Show, unless a transparent edit is neither designed, focused nor under the pointer (nor
    // its button); a hidden button is also kept from the designer's view.
    virtual bool IsButtonShown(TXPDXEditButton& Button, bool Show);
    virtual void DoButtonClick();
    virtual void UpdateButton();
    virtual canvas::TBitmap& GetButtonGlyph(TXPDXEditButton& Button);

    canvas::TRect GetButtonRect() override;
    canvas::TRect GetTextRect() override;
    void PaintEdit() override;
    void Dispatch(controls::TMessage& Message) override;
    void KeyDown(int& Key, controls::TShiftState Shift) override;

    void ButtonClicked(controls::TComponent* Sender);

private:
    bool FShowButton = true;
    TXPDXEditButton* FButton;
};

class TXPDXButtonEdit : public TXPDXCustomButtonEdit {
public:
    using TXPDXCustomButtonEdit::TXPDXCustomButtonEdit;
};

} // namespace xpcontrols
