// Buttons, button parts, check boxes and option buttons.
#include <ombrel/WebButtons.h>

namespace ombrel {

OMBREL_DEFINE_CLASS(Button, Field<&Button::Default>("Default"))
OMBREL_DEFINE_CLASS(ButtonPart)
OMBREL_DEFINE_CLASS(CalendarDayThisMonth)
OMBREL_DEFINE_CLASS(CalendarDayOtherMonth)
OMBREL_DEFINE_CLASS(CalendarPrevYear)
OMBREL_DEFINE_CLASS(CalendarNextYear)
OMBREL_DEFINE_CLASS(CalendarPrevMonth)
OMBREL_DEFINE_CLASS(CalendarNextMonth)
OMBREL_DEFINE_CLASS(ListBoxItem)
OMBREL_DEFINE_CLASS(PopupButton)
OMBREL_DEFINE_CLASS(MenuItem)
OMBREL_DEFINE_CLASS(FileSelectButton)
OMBREL_DEFINE_CLASS(FileSubmitButton)
OMBREL_DEFINE_CLASS(DateTimeInplaceButton)
OMBREL_DEFINE_CLASS(ComboInplaceButton)
OMBREL_DEFINE_CLASS(TWebBooleanCtrl, Field<&TWebBooleanCtrl::Checked>("Checked"))
OMBREL_DEFINE_CLASS(CheckBox)
OMBREL_DEFINE_CLASS(OptionButton)

void ButtonBackground::InitFromTemplate(const TWebControlBackground& Source) {
    TWebControlBackground::InitFromTemplate(Source);
    // The offsets exist only in this class, so a source of another background type passes on just
    // the base values and the offsets here stay as they are.
    if (const auto* From = dynamic_cast<const ButtonBackground*>(&Source)) {
        OffsetLeft = From->OffsetLeft;
        OffsetTop = From->OffsetTop;
        OffsetRight = From->OffsetRight;
        OffsetBottom = From->OffsetBottom;
    }
}

Button::Button() {
    // Adds to the flags set by the base constructor and leaves the others alone.
    CtrlStyles |= csTextAlign | csBackgroundImg;
    // Inside the constructor this runs Button's own version, so a derived class wanting another
    // background must create it again in its own constructor.
    FControlBackground = CreateControlBackground();
}

std::unique_ptr<TWebControlBackground> Button::CreateControlBackground() {
    return std::make_unique<ButtonBackground>(*this);
}

void Button::InitFromTemplate(TWebControl& Template) {
    TWebControl::InitFromTemplate(Template);
    // Default is taken over only from a Button; with another kind of template it keeps its present
    // value.
    if (auto* From = dynamic_cast<Button*>(&Template))
        Default = From->Default;
}

void TWebBooleanCtrl::InitFromTemplate(TWebControl& Template) {
    TWebControl::InitFromTemplate(Template);
    // The same rule holds for the checked state, so check boxes and option buttons both start with
    // their template's value.
    if (auto* From = dynamic_cast<TWebBooleanCtrl*>(&Template))
        Checked = From->Checked;
}

CheckBox::CheckBox() { fTransparent = 1; }

OptionButton::OptionButton() { fTransparent = 1; }

} // namespace ombrel
