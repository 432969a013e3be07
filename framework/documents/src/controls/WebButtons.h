// The clickable controls of forms: Button (an HTML input inside the control's div, moved by the
// offsets of its image-frame background), the button classes composite controls use as named
// parts, and the Boolean controls CheckBox (also printed) and OptionButton, which write a small
// table with the native input and the caption. Backgrounds belong to their control. One request
// thread.
#pragma once

#include <ombrel/documents/WebControl.h>

#include <cstdint>
#include <memory>
#include <string>

namespace ombrel {

// A button's image frame: the distances, in pixels, from the frame's outer edge to the
// clickable inner area (published as "OffsetLeft", "OffsetTop", "OffsetRight", "OffsetBottom").
class ButtonBackground : public TWebControlBackground {
    OMBREL_DECLARE_CLASS(ButtonBackground, TWebControlBackground)
public:
    using TWebControlBackground::TWebControlBackground;
    std::int32_t OffsetLeft = 0, OffsetTop = 0, OffsetRight = 0, OffsetBottom = 0;
    void InitFromTemplate(const TWebControlBackground& Source) override;
};

class Button : public TWebControl {
    OMBREL_DECLARE_CLASS(Button, TWebControl)
public:
    Button();
    std::uint8_t Default = 0; // a default button submits

    void InitFromTemplate(TWebControl& Template) override;
    // An inset border looks pressed: a button is drawn raised instead.
    void Loaded() override;
    TAlignment GetDefaultHTMLAlignment() const override { return TAlignment::taCenter; }
    // The background's offsets in pixels when the background group is on, else zeros.
    virtual void GetOffsets(std::int32_t& Left, std::int32_t& Top, std::int32_t& Right, std::int32_t& Bottom) const;
    std::string GetCtrlInnerMarginStyle() const;
    std::string GetCtrlInnerPaddingStyle() const;
    std::string GetCtrlInnerHTMLPositionStyle() const override;
    std::string GetCtrlInnerHTMLSizeStyle() override;
    // The input inside the control's div; its value is escaped for the attribute.
    void RenderControlHTML(TWebCanvas& Canvas) override;

protected:
    TControlBackgroundPtr CreateControlBackground() override;
};

// A button inside a composite control: enabled exactly when its parent is.
class ButtonPart : public Button {
    OMBREL_DECLARE_CLASS(ButtonPart, Button)
public:
    std::string GetCtrlEnabledState() const override;
};

#define OMBREL_BUTTON_CLASS(Class, Base)                                                                               \
    class Class : public Base {                                                                                        \
        OMBREL_DECLARE_CLASS(Class, Base)                                                                              \
    };
OMBREL_BUTTON_CLASS(CalendarDayThisMonth, Button)
OMBREL_BUTTON_CLASS(CalendarDayOtherMonth, Button)
OMBREL_BUTTON_CLASS(CalendarPrevYear, Button)
OMBREL_BUTTON_CLASS(CalendarNextYear, Button)
OMBREL_BUTTON_CLASS(CalendarPrevMonth, Button)
OMBREL_BUTTON_CLASS(CalendarNextMonth, Button)
OMBREL_BUTTON_CLASS(ListBoxItem, Button)
OMBREL_BUTTON_CLASS(PopupButton, Button)
OMBREL_BUTTON_CLASS(MenuItem, Button)
OMBREL_BUTTON_CLASS(FileSelectButton, Button)
OMBREL_BUTTON_CLASS(FileSubmitButton, Button)
OMBREL_BUTTON_CLASS(DateTimeInplaceButton, ButtonPart)
OMBREL_BUTTON_CLASS(ComboInplaceButton, ButtonPart)
#undef OMBREL_BUTTON_CLASS

class TWebBooleanCtrl : public TWebControl {
    OMBREL_DECLARE_CLASS(TWebBooleanCtrl, TWebControl)
public:
    std::uint8_t Checked = 0;
    // A control bound to a field shows the field's Boolean value, else Checked.
    bool GetProperty_Checked() const;
    void InitFromTemplate(TWebControl& Template) override;
};

class CheckBox : public TWebBooleanCtrl {
    OMBREL_DECLARE_CLASS(CheckBox, TWebBooleanCtrl)
public:
    CheckBox();
    std::string GetCtrlHTMLOverflowStyle() const override { return "overflow:hidden;"; }
    // The whole element on the opening call: a table with the input and the caption.
    bool RenderHTML(TWebCanvas& Canvas, bool Closing) override;
    // The box's bitmap left of the control, then the caption in the control's frame.
    bool RenderPDF(TWebCanvas& Canvas) override;
};

// Option buttons of one parent in one band line form one radio group. Not printed.
class OptionButton : public TWebBooleanCtrl {
    OMBREL_DECLARE_CLASS(OptionButton, TWebBooleanCtrl)
public:
    OptionButton();
    bool RenderHTML(TWebCanvas& Canvas, bool Closing) override;
    bool RenderPDF(TWebCanvas&) override { return false; }
};

using TWebButton = Button;
using TWebCheckBox = CheckBox;
using TWebRadioButton = OptionButton;

} // namespace ombrel
