// The gallery's pictures: each control on a form of its own, put into a state through the input
// driver or its properties, captured from the screen and written as PNG.
#include "Gallery.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>

#include <canvas/ImageCodecs.h>
#include <controls/Forms.h>
#include <controls/Input.h>
#include <controls/Metrics.h>
#include <controls/Painting.h>
#include <tessaly/HighDPI.h>

#include "xpcontrols/XPControlUtils.h"
#include "xpcontrols/XPControlsLibrary.h"
#include "xpcontrols/XPLists.h"
#include "xpcontrols/XPScrolls.h"
#include "xpcontrols/xpdxButtonEdit.h"
#include "xpcontrols/xpdxCombo.h"
#include "xpcontrols/xpdxEdit.h"

namespace xpcontrols::gallery {

namespace {

using canvas::TPoint;
using controls::TMouseButton;

// Draws the pictures in one pass over resolutions and modes. Run sets the screen up for a
// combination and then calls the method for each control; these take a fresh form from NewForm,
// bring a control into its state and hand it to Shoot, or to Write when the picture is put
// together by WithList. FPpi and FMode carry the current combination to the scaling and the file
// names, and FForm holds the one form in use. WriteGallery is the way in: it checks the folder and
// keeps a TSession alive around the whole run, because the controls need the library started.
class TGallery {
public:
    explicit TGallery(std::filesystem::path Folder) : FFolder(std::move(Folder)) {}

    std::vector<TGalleryPicture> Run() {
        // The classic pass writes 30 pictures (8 scroll bars, 7 list boxes, 5 edits, 5 button
        // edits, 4 combo boxes, 1 form) and the emulated pass 26, having only 4 scroll bars. Over
        // two resolutions that makes 112.
        for (const int Ppi : {96, 144})
            for (const bool Emulated : {false, true}) {
                FPpi = Ppi;
                FMode = Emulated ? "emulated" : "classic";
                // Version 5.0 stands for the emulated mode and 10.0 for the classic one. Version
                // and resolution are both set before InitXPMetrics and before a control is made;
                // TSession's destructor keeps the same order.
                controls::SetOSVersion(Emulated ? controls::TOSVersion{5, 0} : controls::TOSVersion{10, 0});
                tessaly::SetScreenPixelsPerInch(Ppi);
                InitXPMetrics();
                ScrollBars(Emulated);
                ListBoxes();
                Edits();
                ButtonEdits();
                ComboBoxes();
                WholeForm();
            }
        return FPictures;
    }

private:
    // Scales a length given at 96 pixels per inch, cutting off fractions: S(160) is 240 at 144,
    // and S(17) is 25, from 25.5. GalleryTest works out its expected sizes with the same integer
    // division.
    std::int32_t S(std::int32_t V) const { return V * FPpi / 96; }

    // A fresh form at the screen's origin, its font at the resolution.
    controls::TCustomForm& NewForm() {
        // The driver is reset while the previous form still exists. The assignment below then
        // builds the new form before it destroys the old one, so references to the old form and
        // its controls are invalid once NewForm returns.
        FDriver.Reset();
        FForm = std::make_unique<controls::TCustomForm>(nullptr);
        FForm->SetBounds(0, 0, S(400), S(300));
        canvas::TFont F = FForm->Font();
        // Gives -11 at 96 and -16 at 144, as S cuts 16.5 to 16 before the sign is applied.
        F.Height = -S(11);
        FForm->SetFont(F);
        FForm->Show();
        controls::ProcessMessages();
        return *FForm;
    }

    // Builds names such as scrollbar-hot-classic-96.png. Control, state, mode and resolution must
    // together be unique, since a second picture of the same name would replace the first file and
    // still be listed twice.
    void Write(const std::string& Control, const std::string& State, const std::string& Mode,
               const canvas::TBitmap32& Picture) {
        const std::string Name = Control + "-" + State + "-" + Mode + "-" + std::to_string(FPpi) + ".png";
        std::ofstream Out(FFolder / Name, std::ios::binary);
        const std::string Bytes = canvas::EncodePng(Picture, false);
        Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
        // A failed open or write leaves its mark on the stream, so this one check covers all three
        // steps. A picture enters the list only after it has passed.
        if (!Out.flush())
            throw std::runtime_error("cannot write " + (FFolder / Name).string());
        FPictures.push_back({Name, Picture.Width(), Picture.Height()});
    }

    // Handles the waiting messages before the capture, so that the changes just made to the
    // control can reach the screen. The mode in the file name is whatever FMode holds at this
    // moment.
    void Shoot(controls::TWinControl& Control, const std::string& Name, const std::string& State) {
        controls::ProcessMessages();
        Write(Name, State, FMode, controls::CaptureWindow(Control));
    }

    // Takes a rectangle in the control's client coordinates and gives its centre on the screen,
    // which is what the input driver is fed with. For a client area of 160 by 17 that is the point
    // (80, 8) of the control.
    TPoint Middle(controls::TControl& Control, canvas::TRect R) {
        return Control.ClientToScreen({(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
    }

    void ScrollBars(bool Emulated) {
        struct Look {
            const char* Name;
            TXPLookAndFeel Feel;
        };
        // The custom look is drawn in the classic pass only. Its file names carry no trace of the
        // pass, so drawing it in the emulated one as well would overwrite the first pictures.
        std::vector<Look> Looks{{Emulated ? "emulated" : "classic", TXPLookAndFeel::xlfNative}};
        if (!Emulated)
            Looks.push_back({"custom", TXPLookAndFeel::xlfCustom});
        for (const Look& L : Looks)
            for (const char* State : {"normal", "hot", "pressed", "disabled"}) {
                controls::TCustomForm& Form = NewForm();
                // The control is handed to the form on construction and not deleted here; the same
                // goes for the controls in the methods below.
                auto* Bar = new TCustomXPScrollBar(&Form);
                Bar->SetBounds(S(10), S(10), S(160), S(17));
                Bar->SetParent(&Form);
                Bar->SetLookAndFeel(L.Feel);
                Bar->SetParams(30, 0, 100);
                Bar->SetPageSize(20);
                controls::ProcessMessages();
                const std::string St = State;
                // The two mouse states use different parts: hot points at the thumb, pressed holds
                // the end button down.
                if (St == "hot")
                    FDriver.MouseMove(Middle(*Bar, Bar->ThumbRect()));
                else if (St == "pressed")
                    FDriver.MouseDown(TMouseButton::mbLeft, Middle(*Bar, Bar->EndButtonRect()));
                else if (St == "disabled")
                    Bar->SetEnabled(false);
                // Lends Shoot the look's name for this file and puts the pass's mode back right
                // after it, as the later methods name their files by it.
                FMode = L.Name;
                Shoot(*Bar, "scrollbar", State);
                FMode = Emulated ? "emulated" : "classic";
                // The button is held during the capture and let go only now, so that it is not
                // still down when the next form appears.
                if (St == "pressed")
                    FDriver.MouseUp(TMouseButton::mbLeft, Middle(*Bar, Bar->EndButtonRect()));
            }
    }

    void ListBoxes() {
        for (const char* State : {"normal", "focused", "disabled", "checked", "grayed", "columns", "selection"}) {
            controls::TCustomForm& Form = NewForm();
            auto* List = new TXPListBox(&Form);
            List->SetBounds(S(10), S(10), S(160), S(100));
            List->SetParent(&Form);
            // Twelve items, from "Item A" for I = 1 to "Item L" for I = 12.
            for (int I = 1; I <= 12; ++I)
                List->Items().Add(u"Item " + std::u16string(1, static_cast<char16_t>(u'A' + I - 1)));
            const std::string St = State;
            // Every picture has the first item checked and the third as the current one; only the
            // columns picture has its check boxes off.
            List->SetUseCheckBoxes(St != "columns");
            List->SetChecked(0, true);
            List->SetItemIndex(2);
            if (St == "focused")
                List->SetFocus();
            else if (St == "disabled")
                List->SetEnabled(false);
            else if (St == "checked")
                for (int I = 0; I < 5; ++I)
                    List->SetChecked(I, true);
            else if (St == "grayed") {
                // Gray is allowed before it is set. The same five rows are used as in the checked
                // state, so the two pictures show the same rows with a different mark.
                List->SetAllowGrayed(true);
                for (int I = 0; I < 5; ++I)
                    List->SetState(I, TCheckBoxState::cbGrayed);
            } else if (St == "columns")
                List->SetColumns(2);
            else if (St == "selection") {
                List->SetMultiSelect(true);
                // One row by itself and two neighbouring ones, to show both a gap and a joined
                // selection.
                for (int I : {1, 3, 4})
                    List->SetSelected(I, true);
            }
            Shoot(*List, "listbox", State);
        }
    }

    void Edits() {
        for (const char* State : {"normal", "focused", "password", "readonly", "disabled"}) {
            controls::TCustomForm& Form = NewForm();
            auto* Edit = new TXPDXEdit(&Form);
            Edit->SetBounds(S(10), S(10), S(160), S(21));
            Edit->SetParent(&Form);
            Edit->SetText(u"Gallery text");
            const std::string St = State;
            if (St == "focused") {
                Edit->SetFocus();
                // Selects the seven letters of "Gallery". Coming after SetFocus, it settles the
                // selection whatever taking the focus has done to it.
                Edit->SetSelStart(0);
                Edit->SetSelLength(7);
            } else if (St == "password") {
                Edit->SetPasswordChar(u'*');
            } else if (St == "readonly") {
                Edit->SetReadOnly(true);
                Edit->SetFocus();
            } else if (St == "disabled") {
                Edit->SetEnabled(false);
            }
            Shoot(*Edit, "edit", State);
        }
    }

    void ButtonEdits() {
        for (const char* State : {"normal", "focused", "hot", "pressed", "disabled"}) {
            controls::TCustomForm& Form = NewForm();
            auto* Edit = new TXPDXButtonEdit(&Form);
            Edit->SetBounds(S(10), S(10), S(160), S(21));
            Edit->SetParent(&Form);
            Edit->SetText(u"C:\\Catalogue");
            Edit->OnButtonClick = [](controls::TComponent*) {};
            // Lets the layout settle before the button's place is read below.
            controls::ProcessMessages();
            const std::string St = State;
            const TPoint Button = Middle(Edit->Button(), Edit->Button().ClientRect());
            if (St == "focused")
                Edit->SetFocus();
            else if (St == "hot")
                FDriver.MouseMove(Button);
            else if (St == "pressed")
                FDriver.MouseDown(TMouseButton::mbLeft, Button);
            else if (St == "disabled")
                Edit->SetEnabled(false);
            Shoot(*Edit, "buttonedit", State);
            // Lets go near the lower left corner of the form and not over the button, unlike
            // ScrollBars, which releases where it pressed.
            if (St == "pressed")
                FDriver.MouseUp(TMouseButton::mbLeft, {0, S(290)});
        }
    }

    void ComboBoxes() {
        for (const char* State : {"normal", "focused", "disabled", "open"}) {
            controls::TCustomForm& Form = NewForm();
            auto* Combo = new TXPDXCombobox(&Form);
            Combo->SetBounds(S(10), S(10), S(160), S(21));
            Combo->SetParent(&Form);
            for (const char16_t* T : {u"Apple", u"Banana", u"Cherry", u"Damson", u"Elderberry"})
                Combo->Items().Add(T);
            const std::string St = State;
            // The focused picture also differs from the others in style: it is the one drawn as a
            // pure drop-down list.
            Combo->SetStyle(St == "focused" ? TXPComboBoxStyle::csDropDownList : TXPComboBoxStyle::csDropDown);
            Combo->SetItemIndex(1);
            if (St == "focused") {
                Combo->SetFocus();
            } else if (St == "disabled") {
                Combo->SetEnabled(false);
            } else if (St == "open") {
                Combo->SetDroppedDown(true);
                controls::ProcessMessages();
                // The open list is a window of its own, which a capture of the combo alone does
                // not contain; WithList joins the two.
                Write("combobox", State, FMode, WithList(*Combo, *Combo));
                Combo->SetDroppedDown(false);
                // Skips Shoot, which would write the same file name again, this time without the
                // list.
                continue;
            }
            Shoot(*Combo, "combobox", State);
        }
    }

    // A list box with check boxes, an edit, a button edit and a combo box with its list open.
    void WholeForm() {
        controls::TCustomForm& Form = NewForm();
        auto* List = new TXPListBox(&Form);
        List->SetBounds(S(10), S(10), S(160), S(100));
        List->SetParent(&Form);
        List->SetUseCheckBoxes(true);
        for (const char16_t* T : {u"Bolts", u"Nuts", u"Washers", u"Screws"})
            List->Items().Add(T);
        List->SetChecked(1, true);
        auto* Edit = new TXPDXEdit(&Form);
        Edit->SetBounds(S(190), S(10), S(160), S(21));
        Edit->SetParent(&Form);
        Edit->SetText(u"Supplier");
        auto* ButtonEdit = new TXPDXButtonEdit(&Form);
        ButtonEdit->SetBounds(S(190), S(50), S(160), S(21));
        ButtonEdit->SetParent(&Form);
        ButtonEdit->SetText(u"C:\\Catalogue");
        auto* Combo = new TXPDXCombobox(&Form);
        Combo->SetBounds(S(190), S(90), S(160), S(21));
        Combo->SetParent(&Form);
        for (const char16_t* T : {u"Steel", u"Brass", u"Nylon"})
            Combo->Items().Add(T);
        Combo->SetItemIndex(0);
        Combo->SetDroppedDown(true);
        controls::ProcessMessages();
        // Must come before the list is closed, as WithList captures it from the screen.
        Write("form", "open", FMode, WithList(Form, *Combo));
        Combo->SetDroppedDown(false);
    }

    // A window's picture with the combo's open list at its place, on white.
    canvas::TBitmap32 WithList(controls::TWinControl& Window, TXPDXCombobox& Combo) {
        const canvas::TBitmap32 Edit = controls::CaptureWindow(Window);
        const canvas::TBitmap32 List = controls::CaptureWindow(Combo.PopupList());
        // A child's Left and Top count from its parent and have to be converted; a form without a
        // parent already has screen coordinates, as the popup list does.
        const TPoint ComboAt = Window.Parent() != nullptr
                                   ? Window.Parent()->ClientToScreen({Window.Left(), Window.Top()})
                                   : TPoint{Window.Left(), Window.Top()};
        const TPoint ListAt{Combo.PopupList().Left(), Combo.PopupList().Top()};
        // The picture is the smallest rectangle around both windows. A combo of 160 by 21 at (10,
        // 10) with a list of 160 by 70 at (10, 31) gives the corners (10, 10) and (170, 101), so
        // 160 by 91 pixels.
        const std::int32_t Left = std::min(ComboAt.X, ListAt.X);
        const std::int32_t Top = std::min(ComboAt.Y, ListAt.Y);
        const std::int32_t Right = std::max(ComboAt.X + Edit.Width(), ListAt.X + List.Width());
        const std::int32_t Bottom = std::max(ComboAt.Y + Edit.Height(), ListAt.Y + List.Height());
        canvas::TBitmap32 Out(Right - Left, Bottom - Top, canvas::RgbToPixel(canvas::clWhite));
        // Copies row by row without clipping. That holds because Left, Top, Right and Bottom
        // enclose both pictures, so no offset is negative and no row runs past the edge.
        auto Put = [&](const canvas::TBitmap32& From, TPoint At) {
            for (std::int32_t Y = 0; Y < From.Height(); ++Y)
                std::copy_n(From.ScanLine(Y), From.Width(), Out.ScanLine(At.Y - Top + Y) + (At.X - Left));
        };
        Put(Edit, ComboAt);
        // Comes second so that the list covers the window where they overlap, as in WholeForm.
        Put(List, ListAt);
        return Out;
    }

    std::filesystem::path FFolder;
    int FPpi = 96;
    std::string FMode;
    // Declared before FForm and therefore destroyed after it: the driver outlives the last form.
    controls::TInputDriver FDriver;
    std::unique_ptr<controls::TCustomForm> FForm;
    std::vector<TGalleryPicture> FPictures;
};

// Finishes the library and brings the screen settings back, however the drawing ends.
class TSession {
public:
    TSession() {
        StartXPControls();
        SetUseLunaPreference(true);
    }
    ~TSession() {
        FinishXPControls();
        // Uses a driver of its own, because the gallery and its driver are already gone when the
        // session ends.
        controls::TInputDriver().Reset();
        controls::SetOSVersion({});
        tessaly::SetScreenPixelsPerInch(96);
        InitXPMetrics();
    }
    // A copy would finish the library a second time when destroyed.
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;
};

} // namespace

std::vector<TGalleryPicture> WriteGallery(const std::filesystem::path& Folder) {
    std::error_code Error;
    std::filesystem::create_directories(Folder, Error);
    // The error_code form does not throw, so both a failure and a path that is no folder end in
    // the one exception below. This happens before the session starts, so a bad folder leaves the
    // library and the screen settings untouched.
    if (Error || !std::filesystem::is_directory(Folder))
        throw std::runtime_error("cannot make the folder " + Folder.string());
    TSession Session;
    // The gallery is a temporary, destroyed with its last form at the end of this statement,
    // before Session finishes the library.
    return TGallery(Folder).Run();
}

} // namespace xpcontrols::gallery
