#pragma once
// The library's combo box: the button edit with a drop-down button, an optional second button
// and a drop-down list. TXPDXPopupListBox is that list: an XP list box shown as a top-level,
// topmost window under the combo; while it is open it takes the combo's keyboard (through the
// combo's replaced window procedure), closes on any left click outside it and on application
// deactivation (a mouse hook and a main-window hook), and gives its current item's text back
// when it closes successfully. The combo owns its list, whose items are the combo's items, and
// its second button; destroying an open combo closes the list first, so no hook or replaced
// window procedure outlives it. One list is open at a time. GUI thread only.

#include <cstdint>
#include <functional>
#include <string>

#include "xpcontrols/XPLists.h"
#include "xpcontrols/xpdxButtonEdit.h"

namespace xpcontrols {

// csSimple is kept as csDropDown; the list styles (csDropDownList and the owner-draw ones) hold
// only texts of items.
enum class TXPComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TXPDXCustomComboBox;

class TXPDXPopupListBox : public TXPListBox {
public:
    explicit TXPDXPopupListBox(TXPDXCustomComboBox* ACombo);
    ~TXPDXPopupListBox() override;

    // Shows the list with its top-left corner at the screen point, kept on that point's monitor.
    void Popup(std::int32_t X, std::int32_t Y);
    // Hides the list and removes its hooks; Success hands the current item's text to the combo,
    // otherwise the current item follows the combo's text.
    void Close(bool Success);
    bool IsOpen() const { return FMouseHook != 0; }
    // The first item after Start whose text begins with Text (ignoring case), wrapping; -1 for none.
    std::int32_t FindPrefix(const std::u16string& Text, std::int32_t Start) const {
        return SearchPrefix(Text, Start, false);
    }
    void SetItemIndexSilently(std::int32_t Value) { SetItemIndexQuietly(Value); }

protected:
    void CreateParams(controls::TCreateParams& Params) override;
    void DestroyWnd() override;
    void Dispatch(controls::TMessage& Message) override;
    void KeyDown(int& Key, controls::TShiftState Shift) override;
    void MouseDown(controls::TMouseButton Button, controls::TShiftState Shift, std::int32_t X, std::int32_t Y) override;
    void MouseMove(controls::TShiftState Shift, std::int32_t X, std::int32_t Y) override;
    void MouseUp(controls::TMouseButton Button, controls::TShiftState Shift, std::int32_t X, std::int32_t Y) override;
    void Click() override;

private:
    // The combo's window procedure while the list is open: keyboard messages to the list.
    void ComboWindowProc(controls::TMessage& Message);
    void PassToCombo(controls::TMessage& Message);
    bool MouseHook(controls::UINT Msg, canvas::TPoint Screen, controls::HWND Target);
    void RemoveHooks();
    bool OnScrollBars(std::int32_t X, std::int32_t Y);

    TXPDXCustomComboBox* FCombo;
    std::function<void(controls::TMessage&)> fOldWindProc;
    int fParentHook = 0;
    int FMouseHook = 0;
};

class TXPDXCustomComboBox : public TXPDXCustomButtonEdit {
public:
    explicit TXPDXCustomComboBox(controls::TComponent* AOwner);
    ~TXPDXCustomComboBox() override;

    TXPDXPopupListBox& PopupList() { return *FPopupListBox; }
    TXPListBoxStrings& Items() { return FPopupListBox->Items(); }
    TXPComboBoxStyle Style() const { return FStyle; }
    void SetStyle(TXPComboBoxStyle Value);
    std::int32_t ItemHeight() const { return FPopupListBox->ItemHeight(); }
    void SetItemHeight(std::int32_t Value) { FPopupListBox->SetItemHeight(Value); }
    bool Sorted() const { return FPopupListBox->Sorted(); }
    void SetSorted(bool Value) { FPopupListBox->SetSorted(Value); }
    bool AlphaNumericSorting() const { return FPopupListBox->AlphaNumericSorting(); }
    void SetAlphaNumericSorting(bool Value) { FPopupListBox->SetAlphaNumericSorting(Value); }
    std::int32_t ItemIndex() const { return FPopupListBox->ItemIndex(); }
    // The list's current item (clamped there); the text becomes its string (empty for none).
    void SetItemIndex(std::int32_t Value);
    std::int32_t DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(std::int32_t Value) { FDropDownCount = Value <= 0 ? 1 : Value; }
    bool AutoComplete() const { return FAutoComplete; }
    void SetAutoComplete(bool Value) { FAutoComplete = Value; }
    bool AutoDropDown() const { return FAutoDropDown; }
    void SetAutoDropDown(bool Value) { FAutoDropDown = Value; }
    bool AutoDropWidth() const { return FAutoDropWidth; }
    void SetAutoDropWidth(bool Value) { FAutoDropWidth = Value; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value);
    bool ShowButton2() const { return FShowButton2; }
    void SetShowButton2(bool Value);
    TXPDXEditButton& Button2() { return *FButton2; }
    bool DroppedDown() const { return FDroppedDown; }
    void SetDroppedDown(bool Value);

    void SetText(const std::u16string& Value) override;
    HRESULT SelectAll() override;
    void Clear() override;
    void ClearSelection() override;
    controls::TPopupMenu* GetPopupMenu() override;
    // Clicks the second button (Ctrl+Enter).
    void ClickButton() override;
    void Invalidate() override;
    std::int32_t GetAutoWidth() override;
    bool ListStyle() const { return FStyle != TXPComboBoxStyle::csDropDown; }

    controls::TNotifyEvent OnButton2Click;
    controls::TNotifyEvent OnDropDown;
    controls::TNotifyEvent OnCloseUp;
    controls::TNotifyEvent OnSelect;

protected:
    friend class TXPDXPopupListBox;

    virtual void DoButton2Click();
    virtual void DropDown();
    virtual void CloseUp();
    virtual void Select();
    // Completes Text from the first item that begins with it; true when one does.
    bool AutoCompleteText(const std::u16string& Text);

    void CreateHandle() override;
    void DoButtonClick() override;
    void UpdateButton() override;
    canvas::TBitmap& GetButtonGlyph(TXPDXEditButton& Button) override;
    void DrawButton(TXPDXEditButton& Button) override;
    canvas::TRect GetButtonRect() override;
    canvas::TRect GetTextRect() override;
    void MoveCaretTo(std::int32_t Pos) override;
    void CreateEditCaret() override;
    void HotChanged(bool Hot) override;
    void DrawEditText(const canvas::TRect& Rect, canvas::TColor BackColor, canvas::TColor TextColor,
                      canvas::TColor SelBackColor, canvas::TColor SelTextColor) override;
    void Dispatch(controls::TMessage& Message) override;
    void KeyDown(int& Key, controls::TShiftState Shift) override;
    void KeyPress(char16_t& Key) override;
    void MouseMove(controls::TShiftState Shift, std::int32_t X, std::int32_t Y) override;
    void DblClick() override;
    void Click() override;
    bool DoMouseWheel(controls::TShiftState Shift, int WheelDelta, canvas::TPoint MousePos) override;

private:
    void Button2Clicked(controls::TComponent* Sender);
    // Sets the list's current item with its click (text, Change and Select follow).
    void StepItemIndex(std::int32_t Value);
    void HandleSetText(controls::TMessage& Message);

    std::int32_t FIgnoreSetText = 0;
    TXPDXPopupListBox* FPopupListBox;
    TXPComboBoxStyle FStyle = TXPComboBoxStyle::csDropDown;
    std::int32_t FDropDownCount = 8;
    bool FDroppedDown = false;
    bool Flag1 = false; // the click that closed the list fell on the combo
    bool Flag2 = false; // the next request to open the list is ignored
    bool FAutoDropWidth = true;
    bool FAutoComplete = true;
    std::u16string FFilter;
    std::uint32_t FLastTime = 0;
    bool FShowButton2 = false;
    bool FAutoDropDown = false;
    bool FCaseSensitive = true;
    TXPDXEditButton* FButton2;
};

class TXPDXCombobox : public TXPDXCustomComboBox {
public:
    using TXPDXCustomComboBox::TXPDXCustomComboBox;
};

} // namespace xpcontrols
