// The standard control set: each class with its base, the registration order and categories, the
// names templates use for it (its own, with "TWeb" in front, the older ones), its construction
// defaults and CSS groups, and its published fields read from a template.
#include "controls/StandardControls.h"
#include "documents/WebBands.h"
#include "controls/WebButtons.h"
#include "controls/WebCalendars.h"
#include "controls/WebContainers.h"
#include <ombrel/documents/WebControlFactory.h>
#include <ombrel/documents/WebDocument.h>
#include "controls/WebEdits.h"
#include "controls/WebImages.h"
#include <ombrel/documents/WebLabels.h>
#include "controls/WebLists.h"
#include "controls/WebMenus.h"
#include "documents/WebSubDocuments.h"
#include "controls/WebTabs.h"
#include "controls/WebUploader.h"
#include "controls/WebWidgets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ombrel {
namespace {

// The constants below are flag sets compared for equality with a control's CtrlStyles, so a flag
// too many fails a row just as one too few does. All but Embedding build on this set, and a change
// to the library's default moves them along with it.
constexpr TCtrlStyles D = cDefaultCtrlStyles;
// The csFont mask applies after the flags are joined, so no csFont from the default set survives.
// The calendar containers put it back as Boxed | csFont.
constexpr TCtrlStyles Boxed = (D | csOverflow | csBackgroundImg) & ~csFont; // containers and bands
constexpr TCtrlStyles Clicked = D | csTextAlign | csBackgroundImg;          // buttons
// Written out as a number and not derived from D, so a change of the default styles leaves it as
// it is. SubReport expects the whole set, SubForm the same set without csColor.
constexpr TCtrlStyles Embedding = 0x27D;                                    // sub-documents' own set
constexpr TCtrlStyles Edited = D | csOverflow | csTextAlign | csBackgroundImg;
constexpr TCtrlStyles Labelled = Edited | csWordWrap;
// Must differ from 0, because 0 is a real category here: Band and TabSheet are registered with it
// and so take up a place in the factory's list.
constexpr int NotRegistered = -1;
// The tests below name their loop variable R as well. Inside those loops R is the row, and the
// ccReport constant is hidden.
constexpr int F = ccForm, R = ccReport, FR = ccForm | ccReport;

// What is expected of one class. The first test checks all five fields; the container test reads
// only Class, so a new row is picked up by both.
struct Row {
    TClass Class;
    TClass Base;
    // Also decides whether the row takes part in the order check: a row with NotRegistered is
    // skipped when rows are matched with the factory's list.
    int Category; // NotRegistered: created only by code
    TCtrlStyles Styles;
    bool Transparent;
};

// Registered classes in registration order, then the ones only code creates.
const std::vector<Row>& Classes() {
    // Built at the first call, while a test runs, so no StaticClass() is called from here during
    // static initialisation. The position of a registered row counts, as it is compared with the
    // same position in CtrlList. The order does not follow inheritance: MenuBar stands before
    // SubMenuBar, its own base. A newly registered class therefore needs its row at the place
    // where it is registered.
    static const std::vector<Row> Rows = {
        {Band::StaticClass(), TAbstractWebBand::StaticClass(), 0, Boxed, false},
        {Button::StaticClass(), TWebControl::StaticClass(), F, Clicked, false},
        {CheckBox::StaticClass(), TWebBooleanCtrl::StaticClass(), FR, D, true},
        {ComboBox::StaticClass(), ButtonEditor::StaticClass(), F, D | csBackgroundImg, false},
        {DateTimeEdit::StaticClass(), ButtonEditor::StaticClass(), F, D | csBackgroundImg, false},
        {TextEdit::StaticClass(), TWebControl::StaticClass(), F, Edited, false},
        {MaskEdit::StaticClass(), TextEdit::StaticClass(), F, Edited, false},
        {Flash::StaticClass(), TWebControl::StaticClass(), F, D, false},
        {Image::StaticClass(), TWebControl::StaticClass(), FR, Boxed, false},
        {TextLabel::StaticClass(), TWebControl::StaticClass(), FR, Labelled, true},
        {ListBox::StaticClass(), TWebControl::StaticClass(), F, D | csOverflow | csBackgroundImg, false},
        {PageBreak::StaticClass(), TWebControl::StaticClass(), R, D, false},
        {PaintBox::StaticClass(), TWebControl::StaticClass(), FR, D | csOverflow, false},
        {Container::StaticClass(), TWebControlContainer::StaticClass(), FR, Boxed, false},
        {OptionButton::StaticClass(), TWebBooleanCtrl::StaticClass(), FR, D, true},
        {Rectangle::StaticClass(), TWebControl::StaticClass(), FR, D | csOverflow | csBackgroundImg, false},
        {SubForm::StaticClass(), TWebSubDocument::StaticClass(), F, Embedding & ~csColor, false},
        {SubReport::StaticClass(), TWebSubDocument::StaticClass(), R, Embedding, false},
        {TabSheet::StaticClass(), TWebControlContainer::StaticClass(), 0, D | csBackgroundImg, false},
        {TabControl::StaticClass(), TWebControlContainer::StaticClass(), F, D & ~csBorder, true},
        {TabButton::StaticClass(), Button::StaticClass(), F, Clicked, false},
        {DateTimeInplaceButton::StaticClass(), ButtonPart::StaticClass(), F, Clicked, false},
        {DateTimeInplaceEdit::StaticClass(), TextEditPart::StaticClass(), F, Edited, false},
        {Calendar::StaticClass(), Container::StaticClass(), F, Boxed | csFont, false},
        {CalendarHeader::StaticClass(), Container::StaticClass(), F, Boxed | csFont, false},
        {CalendarDayThisMonth::StaticClass(), Button::StaticClass(), F, Clicked, false},
        {CalendarDayOtherMonth::StaticClass(), Button::StaticClass(), F, Clicked, false},
        {CalendarDayNames::StaticClass(), Container::StaticClass(), F, Boxed | csFont, false},
        {CalendarDayToday::StaticClass(), Container::StaticClass(), F, Boxed | csFont, false},
        {CalendarPrevYear::StaticClass(), Button::StaticClass(), F, Clicked, false},
        {CalendarNextYear::StaticClass(), Button::StaticClass(), F, Clicked, false},
        {CalendarPrevMonth::StaticClass(), Button::StaticClass(), F, Clicked, false},
        {CalendarNextMonth::StaticClass(), Button::StaticClass(), F, Clicked, false},
        {PopupCalendar::StaticClass(), Calendar::StaticClass(), F, Boxed | csFont, false},
        {ComboInplaceButton::StaticClass(), ButtonPart::StaticClass(), F, Clicked, false},
        {ComboInplaceEdit::StaticClass(), TextEditPart::StaticClass(), F, Edited, false},
        {PopupListbox::StaticClass(), ListBox::StaticClass(), F, D | csOverflow | csBackgroundImg, false},
        {PopupWindow::StaticClass(), Container::StaticClass(), F, Boxed, false},
        {PopupHeader::StaticClass(), Container::StaticClass(), F, Boxed, false},
        {PopupWindowContainer::StaticClass(), Container::StaticClass(), F, Boxed, false},
        {PopupLabel::StaticClass(), TextLabel::StaticClass(), F, Labelled, true},
        {PopupButton::StaticClass(), Button::StaticClass(), F, Clicked, false},
        {ListBoxItem::StaticClass(), Button::StaticClass(), F, Clicked, false},
        {ProgressBar::StaticClass(), Container::StaticClass(), F, Boxed, false},
        {ProgressBarProgress::StaticClass(), Container::StaticClass(), F, Boxed, false},
        {ProgressBarStatusLabel::StaticClass(), TextLabel::StaticClass(), F, Labelled, true},
        {DropDown::StaticClass(), Container::StaticClass(), F, Boxed, false},
        {DropContainer::StaticClass(), Container::StaticClass(), F, Boxed, false},
        {DropButton::StaticClass(), ButtonPart::StaticClass(), F, Clicked, false},
        {SplitButton::StaticClass(), ButtonPart::StaticClass(), F, Clicked, false},
        {PopupContainer::StaticClass(), DropDown::StaticClass(), F, Boxed, false},
        {MenuBar::StaticClass(), SubMenuBar::StaticClass(), F, Boxed, false},
        {Menu::StaticClass(), SubMenu::StaticClass(), F, Boxed, false},
        {SubMenu::StaticClass(), DropDown::StaticClass(), F, Boxed, false},
        {SubMenuButton::StaticClass(), DropButton::StaticClass(), F, Clicked, false},
        {SplitMenuButton::StaticClass(), SplitButton::StaticClass(), F, Clicked, false},
        {MenuItem::StaticClass(), Button::StaticClass(), F, Clicked, false},
        {MenuSeparator::StaticClass(), Rectangle::StaticClass(), F, D | csOverflow | csBackgroundImg, false},
        {SubMenuBar::StaticClass(), DropContainer::StaticClass(), F, Boxed, false},
        {Widget::StaticClass(), Container::StaticClass(), F, Boxed, false},
        {Repeater::StaticClass(), Container::StaticClass(), FR, Boxed, false},
        {FileUploader::StaticClass(), Container::StaticClass(), F, Boxed, false},
        {FileSelectButton::StaticClass(), Button::StaticClass(), F, Clicked, false},
        {FileSubmitButton::StaticClass(), Button::StaticClass(), F, Clicked, false},
        {FileEdit::StaticClass(), TextEdit::StaticClass(), F, Edited, false},
        {ContainerSet::StaticClass(), TWebControlContainer::StaticClass(), F, D | csOverflow, false},
        {ContainerSetRibbon::StaticClass(), Container::StaticClass(), F, Boxed, false},
        {ContainerSetPage::StaticClass(), Container::StaticClass(), F, Boxed, false},
        {TCustomControl::StaticClass(), Container::StaticClass(), NotRegistered, Boxed, false},
        {TRepeaterBand::StaticClass(), Band::StaticClass(), NotRegistered, Boxed, false},
        {ButtonPart::StaticClass(), Button::StaticClass(), NotRegistered, Clicked, false},
        {TWebBooleanCtrl::StaticClass(), TWebControl::StaticClass(), NotRegistered, D, false},
        {ButtonEditor::StaticClass(), TWebControlContainer::StaticClass(), NotRegistered, D | csBackgroundImg, false},
        {TextEditPart::StaticClass(), TextEdit::StaticClass(), NotRegistered, Edited, false},
        {NavImage::StaticClass(), Image::StaticClass(), NotRegistered, Boxed, false},
        {RepeaterForm::StaticClass(), Form::StaticClass(), NotRegistered, D, false},
    };
    return Rows;
}

// The factory's list is shared by the whole process, not held by the fixture. Tests here therefore
// see one set of registrations, and none of them may leave the list changed.
struct StandardControls : ::testing::Test {
    static void SetUpTestSuite() {
        // Registers only into an empty list, so classes that something else in the same process
        // registered first are left alone. It runs once, before the first test of the suite.
        if (WebControlFactory().CtrlList.empty())
            RegisterStandardControls();
    }
};

TEST_F(StandardControls, EveryClassHasItsBaseRegistrationDefaultsAndStyles) {
    // Doubles as the index of the next entry expected in CtrlList and as the count of registered
    // rows met so far.
    std::size_t Registered = 0;
    for (const Row& R : Classes()) {
        const std::string Name(R.Class->Name);
        SCOPED_TRACE(Name);
        // Compares the class record's direct parent, so a class that gained a step in between,
        // such as ButtonPart between Button and DropButton, fails until its row says so.
        EXPECT_EQ(R.Class->Parent, R.Base);
        if (R.Category != NotRegistered) {
            // An assertion and not an expectation, because the next line indexes the list: with
            // fewer entries than rows it would read past the end.
            ASSERT_LT(Registered, WebControlFactory().CtrlList.size());
            // The index moves only for registered rows, so the rows for classes made by code could
            // stand anywhere without shifting the comparison. After one class registered out of
            // place, the rows that follow fail too, and the first failure shows where to look.
            const TWebControlInfo& Info = WebControlFactory().CtrlList[Registered++];
            EXPECT_EQ(Info.CtrlClass, R.Class) << "registration order";
            EXPECT_EQ(Info.Category, R.Category);
            // The bare name and the prefixed one must lead to the same class: for Button, both
            // "Button" and "TWebButton" give a control whose ClassType() is Button.
            for (const std::string& TemplateName : {Name, "TWeb" + Name}) {
                TOwned<TWebControl> Made = WebControlFactory().CreateWebControl(TemplateName);
                ASSERT_TRUE(Made) << TemplateName;
                EXPECT_EQ(Made->ClassType(), R.Class) << TemplateName;
            }
        } else {
            // A template that names such a class gets nothing from the factory. The class itself
            // can still be created, as the next step does.
            EXPECT_FALSE(WebControlFactory().GetWebControlInfo(Name));
        }
        // Made from the class and not by name, so that unregistered rows have their construction
        // defaults checked in the same way as the others.
        TOwned<TWebControl> Control = CreateAs<TWebControl>(R.Class);
        EXPECT_EQ(Control->CtrlStyles, R.Styles);
        EXPECT_EQ(Control->fTransparent != 0, R.Transparent);
    }
    // The loop looks at no more entries than there are registered rows. A class registered after
    // the last of them would go unnoticed without this comparison of the two counts.
    EXPECT_EQ(Registered, WebControlFactory().CtrlList.size()) << "a class registered that the set does not hold";
    // A second call must add nothing. Only the length is compared, against the count from before
    // the call.
    RegisterStandardControls();
    EXPECT_EQ(Registered, WebControlFactory().CtrlList.size()) << "registered twice";
}

// Goes through the table again, so a container class added there is covered without a change here.
// It catches a class whose InitFromTemplate does not pass on to its container base: the layout set
// on the template would then not reach the clone.
TEST_F(StandardControls, ClonesOfContainersKeepWhatTheirContainerBaseHolds) {
    std::size_t Containers = 0;
    for (const Row& R : Classes()) {
        TOwned<TWebControl> Template = CreateAs<TWebControl>(R.Class);
        // Tests the C++ type and not the row's Base, which would find only direct descendants.
        // Calendar, which comes to TWebControlContainer through Container, is included this way.
        if (!dynamic_cast<TWebControlContainer*>(Template.get()))
            continue;
        SCOPED_TRACE(R.Class->Name);
        ++Containers;
        // The check at the end of the loop proves something only while lHorzFlow differs from the
        // layout a new container starts with. If that default ever becomes lHorzFlow, another
        // value is needed here.
        Template->SetProperty_Layout(TLayout::lHorzFlow);
        TOwned<TWebControl> Clone = CreateAs<TWebControl>(R.Class);
        Clone->InitFromTemplate(*Template);
        EXPECT_EQ(Clone->GetProperty_Layout(), TLayout::lHorzFlow);
    }
    // Without this the test would pass with nothing checked if the cast above stopped matching.
    EXPECT_GT(Containers, 0u);
}

// The names must resolve in one step. "tweblabel" shows that case is ignored, while
// "TWebTWebLabel" shows that the prefix cannot be put in front of a name that has it already.
// "TWeb" leaves no name behind the prefix. Background and builder names, and a class that only
// code creates, give no control either.
TEST_F(StandardControls, OlderNamesAndUnknownNames) {
    const struct {
        const char* Name;
        // Null means that the factory must create nothing for the name.
        TClass Class;
    } Cases[] = {
        {"TWebPanel", TWebPanel::StaticClass()},
        {"TWebBand", TWebBand::StaticClass()},
        {"TWebButton", TWebButton::StaticClass()},
        {"TWebCheckBox", TWebCheckBox::StaticClass()},
        {"TWebListBox", TWebListBox::StaticClass()},
        {"TWebComboBox", TWebComboBox::StaticClass()},
        {"TWebDateTimeEdit", TWebDateTimeEdit::StaticClass()},
        {"TWebEdit", TWebEdit::StaticClass()},
        {"TWebFlash", TWebFlash::StaticClass()},
        {"TWebImage", TWebImage::StaticClass()},
        {"TWebLabel", TWebLabel::StaticClass()},
        {"TWebPageBreak", TWebPageBreak::StaticClass()},
        {"TWebPaintBox", TWebPaintBox::StaticClass()},
        {"TWebRadioButton", TWebRadioButton::StaticClass()},
        {"TWebRectangle", TWebRectangle::StaticClass()},
        {"TWebSubForm", TWebSubForm::StaticClass()},
        {"TWebSubReport", TWebSubReport::StaticClass()},
        {"TWebPageControl", TWebPageControl::StaticClass()},
        {"TWebTabSheet", TWebTabSheet::StaticClass()},
        {"tweblabel", TextLabel::StaticClass()},
        {"TWebTWebLabel", nullptr},
        {"WebLabel", nullptr},
        {"ContainerBackground", nullptr},
        {"TNavigationBarBuilder", nullptr},
        {"NavImage", nullptr},
        {"TWeb", nullptr},
        {"", nullptr},
    };
    for (const auto& C : Cases) {
        TOwned<TWebControl> Made = WebControlFactory().CreateWebControl(C.Name);
        // An empty result is compared as a null class, so one line covers both outcomes: a control
        // made where none is expected fails as a class against null.
        EXPECT_EQ(Made ? Made->ClassType() : nullptr, C.Class) << C.Name;
    }
    // The cases above compare the name "TWebPanel" with TWebPanel's own class, which would also
    // hold if that were a class apart. These two lines tie the older types to the current ones.
    EXPECT_EQ(TWebPanel::StaticClass(), Container::StaticClass());
    EXPECT_EQ(TWebRadioButton::StaticClass(), OptionButton::StaticClass());
}

// Several checks come in pairs of a class and its base, such as FileEdit and TextEdit or Widget
// and Container. The pair shows that the derived class changes the value itself and that the base
// keeps its own.
TEST_F(StandardControls, ConstructionDefaultsBeyondTheBase) {
    EXPECT_EQ(ProgressBarProgress().fCanGrow, TCanGrow::Yes);
    EXPECT_EQ(ProgressBar().fCanGrow, TCanGrow::No);
    EXPECT_TRUE(Widget().CanHandleEvents);
    EXPECT_FALSE(Container().CanHandleEvents);
    PageBreak Break;
    // Both values are in place straight after construction, with no template loaded, so a page
    // break that code creates already has them.
    EXPECT_TRUE(Break.IsFixed);
    EXPECT_EQ(Break.BreakPage, 1);
    TextEdit Edit;
    // The template test below relies on this value: a MaxLength that cannot be read as a number
    // leaves -1 in place.
    EXPECT_EQ(Edit.MaxLength, -1);
    // One space, not an empty string. The mask has a character of its own, checked on the next
    // line.
    EXPECT_EQ(Edit.EmptyChar, " ");
    EXPECT_EQ(Edit.MaskEmptyChar, "_");
    EXPECT_EQ(Edit.CharCase, TCharCase::ccNoChange);
    // Base of the edits placed inside the date and combo editors, DateTimeInplaceEdit and
    // ComboInplaceEdit in the table. It draws no border and no colour of its own, and a change
    // here reaches both.
    TextEditPart Part;
    EXPECT_EQ(Part.fBorderWidth, 0);
    EXPECT_EQ(Part.fBorderStyle, TBorderStyle::bsNone);
    EXPECT_EQ(Part.fColor, clNone);
    EXPECT_EQ(FileEdit().fReadOnly, 1);
    EXPECT_EQ(TextEdit().fReadOnly, 0);
    EXPECT_EQ(Button().GetDefaultHTMLAlignment(), TAlignment::taCenter);
    // Backgrounds: sliced for containers, rectangles and bands; framed for buttons.
    EXPECT_TRUE(dynamic_cast<ContainerBackground*>(&Container().ControlBackground()));
    // Widget gets the same kind of background as its base. In these lines the cast is finished and
    // turned into a bool before the temporary control is destroyed; a reference kept for a later
    // statement could point to a background that died with its control.
    EXPECT_TRUE(dynamic_cast<ContainerBackground*>(&Widget().ControlBackground()));
    EXPECT_TRUE(dynamic_cast<RectangleBackground*>(&Rectangle().ControlBackground()));
    EXPECT_TRUE(dynamic_cast<BandBackground*>(&Band().ControlBackground()));
    EXPECT_TRUE(dynamic_cast<ButtonBackground*>(&TabButton().ControlBackground()));
    // The counter-example: were this cast to succeed for a label as well, the positive checks on
    // containers would say little.
    EXPECT_FALSE(dynamic_cast<ContainerBackground*>(&TextLabel().ControlBackground()));
    EXPECT_TRUE(DropContainer().FDropBackground);
}

TEST_F(StandardControls, TemplatesSetThePublishedFieldsAndClonesKeepThem) {
    TOwned<TWebDocument> Doc = New<TWebDocument>();
    Doc->DocumentName = "Doc";
    // Set before loading, because Button is registered for forms only. Loading one into a report
    // shows that the category does not stop the loader from making it.
    Doc->IsReport = true;
    Doc->LoadFromXMLDocument(
        nullptr, "<?xml version=\"1.0\"?>\n<yrq:object>"
                 "<c yrq:class=\"TWebButton\" yrq:name=\"Go\" Default=\"True\"/>"
                 "<c yrq:class=\"TextEdit\" yrq:name=\"Code\" Text=\"A-B\" MaxLength=\"20\" MultiLine=\"True\""
                 " IsPassword=\"False\" Mask=\"999\" CharCase=\"ccUpperCase\" EmptyChar=\"*\" MaskEmptyChar=\"#\""
                 " RichTextFormat=\"rtf\"/>"
                 "<c yrq:class=\"TWebEdit\" yrq:name=\"Odd\" CharCase=\"ccTitleCase\" MaxLength=\"many\"/>"
                 "<c yrq:class=\"TextLabel\" yrq:name=\"Title\" EncodeHTMLEntities=\"True\" RichTextFormat=\"x\"/>"
                 "<c yrq:class=\"CheckBox\" yrq:name=\"Ok\" Checked=\"True\"/>"
                 "<c yrq:class=\"ComboBox\" yrq:name=\"Pick\" Style=\"csDropDownList\" LookupMaxRecords=\"7\"/>"
                 "<c yrq:class=\"SubReport\" yrq:name=\"Sub\" Report=\"Lines\"/>"
                 "</yrq:object>");
    // The indexes below follow the order of the elements in the text, so an element added in the
    // middle shifts those after it. The assertion also keeps GetItems within the list.
    ASSERT_EQ(Doc->ChildObjects->Count(), 7);
    auto* Go = dynamic_cast<Button*>(Doc->ChildObjects->GetItems(0));
    ASSERT_TRUE(Go) << "a form-only class is made in a report too";
    // Boolean attributes arrive in integer fields: "True" is read as 1 and "False", as for
    // IsPassword below, as 0.
    EXPECT_EQ(Go->Default, 1);
    auto* Code = dynamic_cast<TextEdit*>(Doc->ChildObjects->GetItems(1));
    ASSERT_TRUE(Code);
    // The Text attribute of an edit ends up as the caption in its design record, and the clone
    // check further down reads it from there too.
    EXPECT_EQ(Code->Design().fCaption, "A-B");
    EXPECT_EQ(Code->MaxLength, 20);
    EXPECT_EQ(Code->MultiLine, 1);
    EXPECT_EQ(Code->IsPassword, 0);
    EXPECT_EQ(Code->Mask, "999");
    EXPECT_EQ(Code->CharCase, TCharCase::ccUpperCase);
    EXPECT_EQ(Code->EmptyChar, "*");
    EXPECT_EQ(Code->MaskEmptyChar, "#");
    EXPECT_EQ(Code->RichTextFormat, "rtf");
    // Values the fields cannot hold are skipped; the defaults stay.
    auto* Odd = dynamic_cast<TextEdit*>(Doc->ChildObjects->GetItems(2));
    // Only the unreadable attributes are dropped. The control itself is still made and counts
    // among the seven.
    ASSERT_TRUE(Odd);
    EXPECT_EQ(Odd->CharCase, TCharCase::ccNoChange);
    EXPECT_EQ(Odd->MaxLength, -1);
    auto* Title = dynamic_cast<TextLabel*>(Doc->ChildObjects->GetItems(3));
    ASSERT_TRUE(Title);
    EXPECT_EQ(Title->EncodeHTMLEntities, 1);
    auto* Ok = dynamic_cast<CheckBox*>(Doc->ChildObjects->GetItems(4));
    ASSERT_TRUE(Ok);
    EXPECT_EQ(Ok->Checked, 1);
    auto* Pick = dynamic_cast<ComboBox*>(Doc->ChildObjects->GetItems(5));
    ASSERT_TRUE(Pick);
    EXPECT_EQ(Pick->Style, TComboStyle::csDropDownList);
    EXPECT_EQ(Pick->LookupMaxRecords, 7);
    auto* Sub = dynamic_cast<SubReport*>(Doc->ChildObjects->GetItems(6));
    ASSERT_TRUE(Sub);
    EXPECT_EQ(Sub->fReport, "Lines");

    // A clone per request carries the added fields.
    struct Clone {
        // Points into Doc, which owns the control. Doc is declared before the vector and so is
        // destroyed after it.
        TWebControl* Source;
        TOwned<TWebControl> Copy;
    };
    std::vector<Clone> Clones;
    // The casts give the braced list one element type, which it needs to be deduced. The order
    // fixes the indexes used below: 0 is Go, 1 is Code, 2 is Title and 3 is Ok.
    for (TWebControl* Source : {static_cast<TWebControl*>(Go), static_cast<TWebControl*>(Code),
                                static_cast<TWebControl*>(Title), static_cast<TWebControl*>(Ok)}) {
        // Creating from the source's own class gives a copy of the same type. The unchecked
        // static_casts below depend on that.
        TOwned<TWebControl> Copy = CreateAs<TWebControl>(Source->ClassType());
        Copy->InitFromTemplate(*Source);
        Clones.push_back({Source, std::move(Copy)});
    }
    EXPECT_EQ(static_cast<Button&>(*Clones[0].Copy).Default, 1);
    auto& CodeCopy = static_cast<TextEdit&>(*Clones[1].Copy);
    EXPECT_EQ(CodeCopy.Design().fCaption, "A-B");
    EXPECT_EQ(CodeCopy.MaxLength, 20);
    EXPECT_EQ(CodeCopy.MultiLine, 1);
    EXPECT_EQ(CodeCopy.CharCase, TCharCase::ccUpperCase);
    EXPECT_EQ(CodeCopy.MaskEmptyChar, "#");
    EXPECT_EQ(CodeCopy.RichTextFormat, "rtf");
    EXPECT_EQ(static_cast<TextLabel&>(*Clones[2].Copy).EncodeHTMLEntities, 1);
    // The source's RichTextFormat was not looked at above, so this line covers both reading it
    // from the template and copying it.
    EXPECT_EQ(static_cast<TextLabel&>(*Clones[2].Copy).RichTextFormat, "x");
    EXPECT_EQ(static_cast<CheckBox&>(*Clones[3].Copy).Checked, 1);
}

// Clones a whole document and not a single control, then finds the label by name in the copy.
TEST_F(StandardControls, LabelClonesShareTheirTemplatesCaption) {
    TOwned<TWebDocument> Doc = New<TWebDocument>();
    Doc->DocumentName = "Doc";
    Doc->LoadFromXMLDocument(nullptr, "<?xml version=\"1.0\"?>\n<yrq:object>"
                                      "<c yrq:class=\"TextLabel\" yrq:name=\"Title\" Caption=\"Parts in stock\"/>"
                                      "</yrq:object>");
    ASSERT_EQ(Doc->ChildObjects->Count(), 1);
    const TWebControl* Title = Doc->ChildObjects->GetItems(0);
    TOwned<TWebDocument> Copy = New<TWebDocument>();
    Copy->InitFromTemplate(*Doc);
    const TWebControl* Made = Copy->ControlByName("Title");
    // Stops before the pointer is used if the copy has no control of that name.
    ASSERT_NE(Made, nullptr);
    EXPECT_EQ(Made->Design().fCaption, "Parts in stock");
    // Equal captions would also be found in a design that had been copied. Only the same address
    // shows that clone and template still share one record, which is why Doc has to stay alive
    // while Copy is in use.
    EXPECT_EQ(&Made->Design(), &Title->Design()); // loading the clone changed nothing
}

} // namespace
} // namespace ombrel
