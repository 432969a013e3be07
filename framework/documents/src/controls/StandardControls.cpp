// The standard control set, registered in the order and with the categories templates and
// designers have always seen.
#include "StandardControls.h"

#include "documents/WebBands.h"
#include "WebButtons.h"
#include "WebCalendars.h"
#include "WebContainers.h"
#include <ombrel/documents/WebControlFactory.h>
#include "WebEdits.h"
#include "WebImages.h"
#include <ombrel/documents/WebLabels.h>
#include "WebLists.h"
#include "WebMenus.h"
#include "documents/WebSubDocuments.h"
#include "WebTabs.h"
#include "WebUploader.h"
#include "WebWidgets.h"

namespace ombrel {

// Fills the control factory with the standard classes and their categories, from one table read
// top to bottom. The factory's own list records whether this has been done: if Band is found
// there, the call ends without adding anything. That makes Band the marker for the whole set, so
// it has to stay in the table, and registering it elsewhere beforehand would keep all the other
// classes out. The check and the registration are separate steps, so calls must not overlap.
void RegisterStandardControls() {
    // Once, however often the documents start.
    for (const TWebControlInfo& Info : WebControlFactory().CtrlList)
        if (Info.CtrlClass == Band::StaticClass())
            return;
    // Categories are bit flags, so Both is the two bits together and a test for either one finds
    // the control. None sets no bit: Band and TabSheet are registered with it, so the factory has
    // their classes although they belong to neither forms nor reports.
    constexpr TWebControlCategory None = 0, Form = ccForm, Report = ccReport, Both = ccForm | ccReport;
    // The order of the rows is the order of registration, so moving a row changes what users of
    // the factory's list see. The class values come from calls, so the table is built when the
    // function runs, and only after the check above has passed. A new standard control needs a row
    // here as well as its header.
    const struct {
        TClass Class;
        TWebControlCategory Category;
    } Controls[] = {
        {Band::StaticClass(), None},
        {Button::StaticClass(), Form},
        {CheckBox::StaticClass(), Both},
        {ComboBox::StaticClass(), Form},
        {DateTimeEdit::StaticClass(), Form},
        {TextEdit::StaticClass(), Form},
        {MaskEdit::StaticClass(), Form},
        {Flash::StaticClass(), Form},
        {Image::StaticClass(), Both},
        {TextLabel::StaticClass(), Both},
        {ListBox::StaticClass(), Form},
        {PageBreak::StaticClass(), Report},
        {PaintBox::StaticClass(), Both},
        {Container::StaticClass(), Both},
        {OptionButton::StaticClass(), Both},
        {Rectangle::StaticClass(), Both},
        {SubForm::StaticClass(), Form},
        {SubReport::StaticClass(), Report},
        {TabSheet::StaticClass(), None},
        {TabControl::StaticClass(), Form},
        {TabButton::StaticClass(), Form},
        {DateTimeInplaceButton::StaticClass(), Form},
        {DateTimeInplaceEdit::StaticClass(), Form},
        {Calendar::StaticClass(), Form},
        {CalendarHeader::StaticClass(), Form},
        {CalendarDayThisMonth::StaticClass(), Form},
        {CalendarDayOtherMonth::StaticClass(), Form},
        {CalendarDayNames::StaticClass(), Form},
        {CalendarDayToday::StaticClass(), Form},
        {CalendarPrevYear::StaticClass(), Form},
        {CalendarNextYear::StaticClass(), Form},
        {CalendarPrevMonth::StaticClass(), Form},
        {CalendarNextMonth::StaticClass(), Form},
        {PopupCalendar::StaticClass(), Form},
        {ComboInplaceButton::StaticClass(), Form},
        {ComboInplaceEdit::StaticClass(), Form},
        {PopupListbox::StaticClass(), Form},
        {PopupWindow::StaticClass(), Form},
        {PopupHeader::StaticClass(), Form},
        {PopupWindowContainer::StaticClass(), Form},
        {PopupLabel::StaticClass(), Form},
        {PopupButton::StaticClass(), Form},
        {ListBoxItem::StaticClass(), Form},
        {ProgressBar::StaticClass(), Form},
        {ProgressBarProgress::StaticClass(), Form},
        {ProgressBarStatusLabel::StaticClass(), Form},
        {DropDown::StaticClass(), Form},
        {DropContainer::StaticClass(), Form},
        {DropButton::StaticClass(), Form},
        {SplitButton::StaticClass(), Form},
        {PopupContainer::StaticClass(), Form},
        {MenuBar::StaticClass(), Form},
        {Menu::StaticClass(), Form},
        {SubMenu::StaticClass(), Form},
        {SubMenuButton::StaticClass(), Form},
        {SplitMenuButton::StaticClass(), Form},
        {MenuItem::StaticClass(), Form},
        {MenuSeparator::StaticClass(), Form},
        {SubMenuBar::StaticClass(), Form},
        {Widget::StaticClass(), Form},
        {Repeater::StaticClass(), Both},
        {FileUploader::StaticClass(), Form},
        {FileSelectButton::StaticClass(), Form},
        {FileSubmitButton::StaticClass(), Form},
        {FileEdit::StaticClass(), Form},
        {ContainerSet::StaticClass(), Form},
        {ContainerSetRibbon::StaticClass(), Form},
        {ContainerSetPage::StaticClass(), Form},
    };
    // Classes go in one at a time with Band first, so a later call finds the marker at once.
    for (const auto& C : Controls)
        WebControlFactory().RegisterWebControl(C.Class, C.Category);
}

} // namespace ombrel
