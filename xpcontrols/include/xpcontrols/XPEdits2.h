#pragma once
// The XP edits' shared resources: the bitmaps of their embedded buttons and one popup menu with
// the standard edit commands. Bitmaps load together on the first call of any glyph accessor (a
// failed load keeps nothing and the next call tries again); the menu is built on the first call
// of a menu accessor. Each command item acts on its target, an edit that supports
// IXPEditCommands; the target is held through the free notification, so a destroyed edit
// leaves none. The manager owns everything until the library finishes. GUI thread only.

#include <canvas/Bitmap.h>
#include <controls/Menus.h>
#include <ole/hresult.h>

namespace xpcontrols {

// The edit commands an XP edit offers its menu; each answers S_OK, or a failure result (an
// exception inside becomes one).
class IXPEditCommands {
public:
    virtual ~IXPEditCommands() = default;
    virtual HRESULT Undo() = 0;
    virtual HRESULT CutToClipboard() = 0;
    virtual HRESULT CopyToClipboard() = 0;
    virtual HRESULT PasteFromClipboard() = 0;
    virtual HRESULT DeleteSelection() = 0;
    virtual HRESULT SelectAll() = 0;
};

class TXPEditResourceManager {
public:
    static canvas::TBitmap& ComboButton();
    // "XPCOMBO" unless the drawing mode is classic ("STDCOMBO"), decided at each call.
    static canvas::TBitmap& ComboButtonGlyph();
    // These three have double-size variants, chosen by the resolution when the bitmaps load.
    static canvas::TBitmap& EllipsisGlyph();
    static canvas::TBitmap& DirectoryGlyph();
    static canvas::TBitmap& FileNameGlyph();

    static controls::TPopupMenu& StandardEditPopupMenu();
    static controls::TMenuItem& MenuItemUndo();
    static controls::TMenuItem& MenuItemCut();
    static controls::TMenuItem& MenuItemCopy();
    static controls::TMenuItem& MenuItemPaste();
    static controls::TMenuItem& MenuItemDelete();
    static controls::TMenuItem& MenuItemSelectAll();
};

} // namespace xpcontrols
