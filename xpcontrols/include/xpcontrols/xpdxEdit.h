#pragma once
// The library's single-line edit: it keeps its own text, caret, selection and horizontal scroll
// position, draws the text itself, and offers the clipboard commands, one level of undo, word
// selection, input-method results, password masking, character case and a maximum length.
// Positions are UTF-16 unit indexes; a surrogate pair is one character to every caret step,
// deletion and cut, so the text never holds half a pair the edit made. The edit owns its text;
// the standard edit menu is shared (XPEdits2.h). GUI thread only.

#include <algorithm>
#include <cstdint>
#include <string>

#include "xpcontrols/InplaceEdit.h"
#include "xpcontrols/XPEdits2.h"

namespace xpcontrols {

enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

class TCustomXPDXEdit : public TdxInplaceEdit, public IXPEditCommands {
public:
    explicit TCustomXPDXEdit(controls::TComponent* AOwner);

    const std::u16string& Text() const { return FText; }
    // Stores the text and starts a new undo point.
    virtual void SetText(const std::u16string& Value);
    const std::u16string& DisplayText() const { return FDisplayText; }

    std::int32_t SelStart() const { return std::min(FSelBegin, FSelEnd); }
    void SetSelStart(std::int32_t Value);
    std::int32_t SelLength() const { return FSelEnd > FSelBegin ? FSelEnd - FSelBegin : FSelBegin - FSelEnd; }
    void SetSelLength(std::int32_t Value);
    std::u16string SelText() const { return FText.substr(SelStart(), SelLength()); }
    // Replaces the selection as typed text would.
    void SetSelText(const std::u16string& Value) { InsertText(Value); }
    std::int32_t CaretPos() const { return FCaretPos; }
    std::int32_t FirstChar() const { return FFirstChar; }

    bool CanUndo() const { return FCanUndo && !FReadOnly; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    std::int32_t MaxLength() const { return FMaxLength; }
    void SetMaxLength(std::int32_t Value) { FMaxLength = std::max(Value, 0); }
    char16_t PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char16_t Value);
    TEditCharCase CharCase() const { return FCharCase; }
    // Stores the held text again in the new case, without a change notification.
    void SetCharCase(TEditCharCase Value);
    // The text is kept to the characters of the OEM code page ("?" for the others).
    bool OEMConvert() const { return FOEMConvert; }
    void SetOEMConvert(bool Value) { FOEMConvert = Value; }
    // With auto-size the height follows the font; without, the edit is only kept from being lower.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    // A single border is a window frame (and a sunken edge) on an opaque edit.
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    // The text height of the font, known once the window exists.
    std::int32_t FontHeight() const { return FFontHeight; }
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool Value) { FAutoSelect = Value; }
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool Value) { FHideSelection = Value; }
    bool UseColor() const { return FUseColor; }
    void SetUseColor(bool Value);
    bool IsEditClass() const override { return true; }
    // A transparent edit draws no background of its own; a change makes the window again.
    bool Transparent() const { return FTransparent; }
    virtual void SetTransparent(bool Value);
    // Whether the pointer is over the edit.
    bool Hot() const { return FHot; }
    // A transparent edit that hot-tracks underlines its text while the pointer is over it.
    bool HotTrack() const { return FHotTrack; }
    void SetHotTrack(bool Value);

    // Selects everything and puts the caret at the end.
    HRESULT SelectAll() override;
    // Empties the text without a change notification of the window.
    virtual void Clear();
    // Removes the selected text.
    virtual void ClearSelection();
    void ClearUndo();
    // The width the whole text needs with the frame and border (the current width without a window).
    virtual std::int32_t GetAutoWidth();
    // A transparent edit first has what lies behind it repainted.
    void Invalidate() override;

    // Draws a cell that is not being edited for a host; false when the active editor draws it.
    static bool DrawClientArea(canvas::TCanvas& Canvas, TdxViewData& ViewData);

    HRESULT Undo() override;
    HRESULT CutToClipboard() override;
    HRESULT CopyToClipboard() override;
    HRESULT PasteFromClipboard() override;
    HRESULT DeleteSelection() override;

    // The standard edit menu, its commands pointed at this edit and enabled for its state,
    // unless the edit has a menu of its own.
    controls::TPopupMenu* GetPopupMenu() override;

    controls::TNotifyEvent OnChange;

protected:
    virtual void MoveCaretTo(std::int32_t Pos);
    virtual void CreateEditCaret();
    virtual void DestroyEditCaret();
    virtual void HotChanged(bool Hot);
    virtual canvas::TRect GetButtonRect();
    virtual void CancelMouseSelect();
    virtual canvas::TRect GetTextRect();
    virtual void PaintEdit();
    virtual void DrawEditText(const canvas::TRect& Rect, canvas::TColor BackColor, canvas::TColor TextColor,
                              canvas::TColor SelBackColor, canvas::TColor SelTextColor);

    std::u16string GetEditingText() override { return FText; }
    void SetEditingTextValue(const std::u16string& Value) override { SetUnicodeText(Value); }
    void Change();
    // Inserts S in place of the selection (read-only: nothing).
    void InsertText(std::u16string S);
    void SetUnicodeText(const std::u16string& Value);
    void SetEditText(std::u16string S);
    // What the edit does with a typed character after the key-press event.
    void TypeCharacter(char16_t& Key);
    void DeleteBefore();
    std::int32_t PriorStep(std::int32_t Pos) const;

    void Paint() override;
    void CreateParams(controls::TCreateParams& Params) override;
    void CreateWnd() override;
    void Dispatch(controls::TMessage& Message) override;
    void KeyDown(int& Key, controls::TShiftState Shift) override;
    void KeyPress(char16_t& Key) override;
    void MouseDown(controls::TMouseButton Button, controls::TShiftState Shift, std::int32_t X, std::int32_t Y) override;
    void MouseMove(controls::TShiftState Shift, std::int32_t X, std::int32_t Y) override;
    void MouseUp(controls::TMouseButton Button, controls::TShiftState Shift, std::int32_t X, std::int32_t Y) override;
    void DblClick() override;

private:
    // Runs a command; a failure raised from the keyboard or the menu.
    HRESULT Guarded(void (TCustomXPDXEdit::*Action)());
    void DoCopy();
    void DoCut();
    void DoPaste();
    void DoDeleteSelection();
    // Deletes Count units from From and leaves the caret there.
    void RemoveText(std::int32_t From, std::int32_t Count);
    void DeleteAfter();
    void TextChanged();
    void SetCaret(std::int32_t Pos);
    void SetFirstChar(std::int32_t Value);
    void ScrollCaretToRightEdge();
    void PlaceScreenCaret();
    std::int32_t TextWidth(std::int32_t From, std::int32_t To);
    std::int32_t CharAt(std::int32_t X);
    std::int32_t NextStep(std::int32_t Pos) const;
    std::int32_t Length() const { return static_cast<std::int32_t>(FDisplayText.size()); }
    void SelectWordAt(std::int32_t Pos);
    // The font's height and the height the edit needs for it.
    void FontChanged();
    void RedrawBehind();

    bool FAutoSize = true;
    std::int32_t FCaretPos = 0;
    std::int32_t FFontHeight = 0;
    std::int32_t FFirstChar = 0;
    bool FMouseSelect = false;
    std::int32_t FSelBegin = 0;
    std::int32_t FSelEnd = 0;
    bool FReadOnly = false;
    bool FOEMConvert = false;
    char16_t FPasswordChar = 0;
    std::u16string FDisplayText;
    std::int32_t FMaxLength = 0;
    bool FAutoSelect = true;
    bool FHideSelection = true;
    TEditCharCase FCharCase = TEditCharCase::ecNormal;
    std::u16string FText;
    bool FCanUndo = false;
    std::int32_t FImeCount = 0;
    std::u16string FImeStr;
    char16_t FPendingHigh = 0;
    bool FTransparent = false;
    bool FHotTrack = false;
    bool FHot = false;

protected:
    std::int32_t FBorderSize = 1;
    // While above 0: no change event, and typed characters are not inserted by the edit.
    std::int32_t FSuppressChange = 0;
    std::int32_t FSuppressKeyPress = 0;

private:
    TBorderStyle FBorderStyle = TBorderStyle::bsNone;
    bool FUseColor = false;
    bool FNeedSaveUndo = true;
    std::u16string FUndoText;
    bool FInTextChanging = false;
};

class TXPDXEdit : public TCustomXPDXEdit {
public:
    using TCustomXPDXEdit::TCustomXPDXEdit;
};

} // namespace xpcontrols
