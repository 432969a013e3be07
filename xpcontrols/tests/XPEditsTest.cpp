// The edits' shared bitmaps (by drawing mode and resolution, a failed load and its retry) and
// the standard edit menu's commands and targets.
#include <gtest/gtest.h>

#include <supplier/OleErrors.h>

#include "XPControlsFixture.h"
#include "xpcontrols/ResourceBitmaps.h"
#include "xpcontrols/XPControlsLibrary.h"
#include "xpcontrols/XPEdits2.h"

namespace xpcontrols {
namespace {

class XPEditsTest : public testing::XPStartedFixture {
protected:
    // Restarts the library so the bitmaps load again.
    static void Restart() {
        FinishXPControls();
        StartXPControls();
    }
    // Loads the named resource again on its own and compares the images, so a test can tell which
    // resource a shared bitmap was made from without holding any pixels itself.
    static bool Same(canvas::TBitmap& Bitmap, const char* Resource) {
        return Bitmap.Image() == LoadBitmapResource(Resource)->Image();
    }
};

// The four cases cross the drawing mode with the resolution. The combo glyph depends only on the
// mode (STDCOMBO or XPCOMBO), the ellipsis, directory and file name glyphs only on the resolution
// (the _X2 names at 144), and the combo button on neither.
TEST_F(XPEditsTest, GlyphsByDrawingModeAndResolution) {
    struct Case {
        const char* Name;
        int PixelsPerInch;
        bool Emulated;
        const char *Combo, *Ellipsis, *Directory, *FileName;
    };
    const Case Cases[] = {{"classic-96", 96, false, "STDCOMBO", "XPELLIPSIS", "XPDIR", "XPFILENAME"},
                          {"emulated-96", 96, true, "XPCOMBO", "XPELLIPSIS", "XPDIR", "XPFILENAME"},
                          {"classic-144", 144, false, "STDCOMBO", "XPELLIPSIS_X2", "XPDIR_X2", "XPFILENAME_X2"},
                          {"emulated-144", 144, true, "XPCOMBO", "XPELLIPSIS_X2", "XPDIR_X2", "XPFILENAME_X2"}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        tessaly::SetScreenPixelsPerInch(C.PixelsPerInch);
        controls::SetOSVersion(C.Emulated ? controls::TOSVersion{5, 0} : controls::TOSVersion{10, 0});
        // Must come after the resolution is set: the _X2 suffix is chosen when the bitmaps load,
        // so without a restart the 144 cases would still see the glyphs loaded at 96.
        Restart();
        // Turned on in the classic cases too. With version 10.0 they still expect STDCOMBO, so the
        // preference alone does not switch the emulation on.
        SetUseLunaPreference(true);
        EXPECT_TRUE(Same(TXPEditResourceManager::ComboButtonGlyph(), C.Combo));
        EXPECT_TRUE(Same(TXPEditResourceManager::ComboButton(), "XPCOMBOBUTTON"));
        EXPECT_TRUE(Same(TXPEditResourceManager::EllipsisGlyph(), C.Ellipsis));
        EXPECT_TRUE(Same(TXPEditResourceManager::DirectoryGlyph(), C.Directory));
        EXPECT_TRUE(Same(TXPEditResourceManager::FileNameGlyph(), C.FileName));
    }
}

TEST_F(XPEditsTest, ComboGlyphFollowsTheModeWithoutReloadingAndTheSuffixIsTakenAtLoad) {
    // Addresses are kept, not pixels: the test has to show that the same objects come back, which
    // equal images would not prove.
    canvas::TBitmap* Classic = &TXPEditResourceManager::ComboButtonGlyph();
    canvas::TBitmap* Ellipsis = &TXPEditResourceManager::EllipsisGlyph();
    SetUseLunaPreference(true);
    controls::SetOSVersion({5, 0});
    canvas::TBitmap* Emulated = &TXPEditResourceManager::ComboButtonGlyph();
    EXPECT_NE(Classic, Emulated);
    EXPECT_TRUE(Same(*Emulated, "XPCOMBO"));
    controls::SetOSVersion({10, 0});
    // Back at version 10.0 the first object is returned although the preference is still on. Both
    // combo glyphs stay loaded and the accessor picks one on each call.
    EXPECT_EQ(&TXPEditResourceManager::ComboButtonGlyph(), Classic);
    // No restart here, so the ellipsis keeps the object and the width of 12 it had before the
    // resolution changed.
    tessaly::SetScreenPixelsPerInch(144);
    EXPECT_EQ(&TXPEditResourceManager::EllipsisGlyph(), Ellipsis);
    EXPECT_EQ(Ellipsis->Width(), 12);
}

// A resource finder that hides XPDIR and passes other names on. The name is matched exactly, so
// XPDIR_X2 would still be found: the failing test depends on the set without the suffix being the
// one that loads.
const TModuleResource* WithoutDirectory(std::string_view Name, std::string_view Type) {
    return Name == "XPDIR" ? nullptr : FindModuleResource(Name, Type);
}

// A failed load keeps nothing; the next call loads the whole set again.
TEST_F(XPEditsTest, FailedLoadRaisesAndTheNextCallTriesAgain) {
    // Has to be in place before the first accessor call, because that call loads the bitmaps; a
    // set already loaded would not ask the finder again.
    SetResourceFinder(&WithoutDirectory);
    EXPECT_THROW(
        {
            try {
                // The combo button's own resource is present, yet the call raises for XPDIR: one
                // missing bitmap fails the whole set.
                TXPEditResourceManager::ComboButton();
            } catch (const EResNotFound& E) {
                EXPECT_STREQ(E.what(), "Resource XPDIR not found");
                // Thrown again so that the outer EXPECT_THROW still sees it; the inner handler
                // only reads the message.
                throw;
            }
        },
        EResNotFound);
    EXPECT_THROW(TXPEditResourceManager::EllipsisGlyph(), EResNotFound);
    SetResourceFinder(nullptr);
    EXPECT_TRUE(Same(TXPEditResourceManager::DirectoryGlyph(), "XPDIR"));
    EXPECT_TRUE(Same(TXPEditResourceManager::ComboButton(), "XPCOMBOBUTTON"));
}

// An edit as the menu sees it: records the commands and answers a set result.
class TFakeEdit : public controls::TComponent, public IXPEditCommands {
public:
    using TComponent::TComponent;
    std::vector<std::string> Calls;
    // Returned by each of the six commands; a test sets it to a failure code to see how the menu
    // reacts.
    HRESULT Answer = S_OK;
    HRESULT Undo() override { return Record("Undo"); }
    HRESULT CutToClipboard() override { return Record("Cut"); }
    HRESULT CopyToClipboard() override { return Record("Copy"); }
    HRESULT PasteFromClipboard() override { return Record("Paste"); }
    HRESULT DeleteSelection() override { return Record("Delete"); }
    HRESULT SelectAll() override { return Record("SelectAll"); }

private:
    // Notes the call before answering, so a command that fails is still found in Calls.
    HRESULT Record(const char* Name) {
        Calls.emplace_back(Name);
        return Answer;
    }
};

// Gives all eight items the same target, separators included. The menu is shared, so a target set
// here stays after the call until it is replaced or destroyed.
void PointMenuAt(controls::TComponent* Target) {
    for (controls::TMenuItem* Item : TXPEditResourceManager::StandardEditPopupMenu().Items().Items())
        Item->SetTarget(Target);
}

TEST_F(XPEditsTest, MenuItemsInOrderRunTheirCommandOnTheTarget) {
    controls::TPopupMenu& Menu = TXPEditResourceManager::StandardEditPopupMenu();
    std::vector<std::u16string> Captions;
    for (controls::TMenuItem* Item : Menu.Items().Items())
        Captions.push_back(Item->Caption());
    EXPECT_EQ(Captions, (std::vector<std::u16string>{u"&Undo", u"-", u"Cu&t", u"&Copy", u"&Paste", u"&Delete", u"-",
                                                     u"Select &All"}));
    TFakeEdit Edit(nullptr);
    PointMenuAt(&Edit);
    struct Case {
        // Held by reference because the item is later looked up in the menu by its address.
        controls::TMenuItem& Item;
        const char* Command;
    };
    const Case Cases[] = {{TXPEditResourceManager::MenuItemUndo(), "Undo"},
                          {TXPEditResourceManager::MenuItemCut(), "Cut"},
                          {TXPEditResourceManager::MenuItemCopy(), "Copy"},
                          {TXPEditResourceManager::MenuItemPaste(), "Paste"},
                          {TXPEditResourceManager::MenuItemDelete(), "Delete"},
                          {TXPEditResourceManager::MenuItemSelectAll(), "SelectAll"}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Command);
        Edit.Calls.clear();
        // Opened again for each command, as the click below acts on an open menu.
        Menu.Popup(0, 0);
        // The position counts the separators: Undo is 0, the first separator 1, Cut 2, Copy 3,
        // Paste 4, Delete 5, the second separator 6 and Select All 7.
        int Index = static_cast<int>(std::find(Menu.Items().Items().begin(), Menu.Items().Items().end(), &C.Item) -
                                     Menu.Items().Items().begin());
        EXPECT_TRUE(controls::ClickOpenMenuItem(Index));
        EXPECT_EQ(Edit.Calls, std::vector<std::string>{C.Command});
    }
    PointMenuAt(nullptr);
}

TEST_F(XPEditsTest, MenuWithoutUsableTargetDoesNothingAndAFailedCommandRaises) {
    controls::TMenuItem& Copy = TXPEditResourceManager::MenuItemCopy();
    EXPECT_NO_THROW(Copy.Click()) << "no target";
    // A component that does not implement IXPEditCommands: the click has to find that out and do
    // nothing.
    controls::TComponent NotAnEdit(nullptr);
    Copy.SetTarget(&NotAnEdit);
    EXPECT_NO_THROW(Copy.Click());
    TFakeEdit Edit(nullptr);
    Edit.Answer = E_FAIL;
    Copy.SetTarget(&Edit);
    // Clicked directly, the failure code comes back to the caller as an exception; the command
    // itself reports it only through its HRESULT.
    EXPECT_THROW(Copy.Click(), supplier::EOleSysError);
    // Through the open menu the failure reaches the application's handler.
    int Errors = 0;
    controls::Application().OnException = [&](std::exception_ptr) { ++Errors; };
    TXPEditResourceManager::StandardEditPopupMenu().Popup(0, 0);
    // Position 3 is Copy, the one item given the failing edit as its target in this test.
    controls::ClickOpenMenuItem(3);
    EXPECT_EQ(Errors, 1);
    Copy.SetTarget(nullptr);
}

// The edit that showed the menu is destroyed while the menu is open: the click finds no target
// instead of the freed edit.
TEST_F(XPEditsTest, DestroyedEditLeavesNoTargetBehind) {
    // Created without an owner, so that the test can delete it while the menu is open.
    auto* Edit = new TFakeEdit(nullptr);
    PointMenuAt(Edit);
    TXPEditResourceManager::StandardEditPopupMenu().Popup(0, 0);
    delete Edit;
    EXPECT_EQ(TXPEditResourceManager::MenuItemPaste().Target(), nullptr);
    // Position 4 is Paste. The click still counts as made, though no target is left to run the
    // command.
    EXPECT_TRUE(controls::ClickOpenMenuItem(4));
}

} // namespace
} // namespace xpcontrols
