/*
 * Holds the glyph bitmaps and the standard context menu that edit controls share. Bitmaps() and
 * Menu() build their part on first use, and the public accessors return references into it. The
 * menu is not tied to one edit: each item runs its command on the component the click is reported
 * for. Start and finish drop both parts, after which earlier references are dead and the next
 * request builds anew.
 */
#include "xpcontrols/XPEdits2.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include <supplier/OleErrors.h>
#include <tessaly/HighDPI.h>

#include "UnitStarts.h"
#include "xpcontrols/ResourceBitmaps.h"
#include "xpcontrols/XPControlUtils.h"

namespace xpcontrols {

namespace {

struct TEditBitmaps {
    std::unique_ptr<canvas::TBitmap> ComboButton, XPCombo, StdCombo, Ellipsis, Directory, FileName;
};

// The item pointers are plain views into Menu and are valid only as long as it lives, so they are
// filled and reset together with it.
struct TEditMenu {
    std::unique_ptr<controls::TPopupMenu> Menu;
    controls::TMenuItem *Undo = nullptr, *Cut = nullptr, *Copy = nullptr, *Paste = nullptr, *Delete = nullptr,
                        *SelectAll = nullptr;
};

std::unique_ptr<TEditBitmaps> bitmaps;
TEditMenu menu;

std::string Upper(std::string Text) {
    // The parameter is unsigned because std::toupper is undefined for negative values other than
    // EOF.
    std::transform(Text.begin(), Text.end(), Text.begin(), [](unsigned char C) { return std::toupper(C); });
    return Text;
}

TEditBitmaps& Bitmaps() {
    if (!bitmaps) {
        // Made aside and kept only when every one loaded.
        auto Loaded = std::make_unique<TEditBitmaps>();
        // Only the last three names take the suffix; the combo bitmaps are the same at every
        // scale.
        std::string Suffix = tessaly::HighDPIResourceSuffix();
        Loaded->ComboButton = LoadBitmapResource("XPCOMBOBUTTON");
        Loaded->XPCombo = LoadBitmapResource("XPCOMBO");
        Loaded->StdCombo = LoadBitmapResource("STDCOMBO");
        Loaded->Ellipsis = LoadBitmapResource(Upper("XPELLIPSIS" + Suffix));
        Loaded->Directory = LoadBitmapResource(Upper("XPDIR" + Suffix));
        Loaded->FileName = LoadBitmapResource(Upper("XPFILENAME" + Suffix));
        bitmaps = std::move(Loaded);
    }
    return *bitmaps;
}

using TCommand = HRESULT (IXPEditCommands::*)();

// The item is created with the popup as its owner and added to its list, hence no delete here. The
// "-" captions make separators, which pass no command and so get no click handler.
controls::TMenuItem* AddItem(controls::TPopupMenu& Menu, const char16_t* Caption, TCommand Command) {
    auto* Item = new controls::TMenuItem(&Menu);
    Item->SetCaption(Caption);
    if (Command != nullptr)
        Item->OnClick = [Command](controls::TMenuItem*, controls::TComponent* Target) {
            // The target is looked up at click time; a component without IXPEditCommands makes the
            // click do nothing. OleCheck turns a failing HRESULT into an exception.
            auto* Commands = dynamic_cast<IXPEditCommands*>(Target);
            if (Commands != nullptr)
                supplier::OleCheck((Commands->*Command)());
        };
    Menu.Items().Add(Item);
    return Item;
}

TEditMenu& Menu() {
    if (!menu.Menu) {
        auto Popup = std::make_unique<controls::TPopupMenu>(nullptr);
        TEditMenu Built;
        Built.Undo = AddItem(*Popup, u"&Undo", &IXPEditCommands::Undo);
        AddItem(*Popup, u"-", nullptr);
        Built.Cut = AddItem(*Popup, u"Cu&t", &IXPEditCommands::CutToClipboard);
        Built.Copy = AddItem(*Popup, u"&Copy", &IXPEditCommands::CopyToClipboard);
        Built.Paste = AddItem(*Popup, u"&Paste", &IXPEditCommands::PasteFromClipboard);
        Built.Delete = AddItem(*Popup, u"&Delete", &IXPEditCommands::DeleteSelection);
        AddItem(*Popup, u"-", nullptr);
        Built.SelectAll = AddItem(*Popup, u"Select &All", &IXPEditCommands::SelectAll);
        // Moved last, since the calls above still use *Popup. The menu object itself stays where
        // it is, so the item pointers remain right.
        Built.Menu = std::move(Popup);
        menu = std::move(Built);
    }
    return menu;
}

} // namespace

canvas::TBitmap& TXPEditResourceManager::ComboButton() { return *Bitmaps().ComboButton; }

canvas::TBitmap& TXPEditResourceManager::ComboButtonGlyph() {
    TEditBitmaps& B = Bitmaps();
    // Themed and emulated drawing share one glyph; only classic has its own.
    return GetXPDrawMode() == TXPDrawMode::xdmClassic ? *B.StdCombo : *B.XPCombo;
}

canvas::TBitmap& TXPEditResourceManager::EllipsisGlyph() { return *Bitmaps().Ellipsis; }
canvas::TBitmap& TXPEditResourceManager::DirectoryGlyph() { return *Bitmaps().Directory; }
canvas::TBitmap& TXPEditResourceManager::FileNameGlyph() { return *Bitmaps().FileName; }

controls::TPopupMenu& TXPEditResourceManager::StandardEditPopupMenu() { return *Menu().Menu; }
// The items are shared, so an enabled state set for one edit stays for the next one; each edit has
// to set the states before the menu pops up.
controls::TMenuItem& TXPEditResourceManager::MenuItemUndo() { return *Menu().Undo; }
controls::TMenuItem& TXPEditResourceManager::MenuItemCut() { return *Menu().Cut; }
controls::TMenuItem& TXPEditResourceManager::MenuItemCopy() { return *Menu().Copy; }
controls::TMenuItem& TXPEditResourceManager::MenuItemPaste() { return *Menu().Paste; }
controls::TMenuItem& TXPEditResourceManager::MenuItemDelete() { return *Menu().Delete; }
controls::TMenuItem& TXPEditResourceManager::MenuItemSelectAll() { return *Menu().SelectAll; }

namespace detail {

void StartXPEdits2() {
    bitmaps.reset();
    menu = {};
}

void FinishXPEdits2() {
    bitmaps.reset();
    menu = {};
}

} // namespace detail

} // namespace xpcontrols
