#pragma once
// The library's owner-drawn list box. TXPListBoxStrings holds the texts; each text's object slot
// holds a TXPListItem (owned by the list) that carries the caller's object with the item's check
// state and selection, so both survive insertions and sorting. The list keeps the box's current
// item, scroll position and painting in step with every change, and sorts by the digit-aware
// natural order when the box asks. TCustomXPListBox paints every row itself in the library's
// drawing modes, embeds two of the library's scroll bars, and offers check boxes (optionally
// three-state), single, multiple and extended selection, a column layout, hot tracking,
// drag-scrolled selection, type-ahead search and an owner-draw event. The box owns its list, bars,
// panel and timer; the list never frees the callers' objects. GUI thread only.

#include <cstdint>
#include <functional>
#include <string>

#include <controls/StringList.h>
#include <controls/Timer.h>

#include "xpcontrols/XPControls.h"
#include "xpcontrols/XPScrolls.h"

namespace xpcontrols {

class TCustomXPListBox;
class TXPListBoxStrings;

enum class TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TXPListItem : public controls::TObject {
public:
    TXPListItem(TXPListBoxStrings* AStrings, controls::TObject* AObject, bool ASelected);
    // Frees the caller's object it still holds (the list clears it first).
    ~TXPListItem() override;

    controls::TObject* StdObject() const { return FStdObject; }
    void SetStdObject(controls::TObject* Value) { FStdObject = Value; }
    bool Selected() const { return FSelected; }
    // A change is stored and reported to the owning list's change event.
    void SetSelected(bool Value);
    TCheckBoxState State() const { return FState; }
    void SetState(TCheckBoxState Value) { FState = Value; }
    bool Checked() const { return FState == TCheckBoxState::cbChecked; }
    void SetChecked(bool Value) { FState = Value ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked; }

    // The text's measured width, -1 until measured; cleared when the text or the font changes.
    std::int32_t TextWidth = -1;

private:
    TXPListBoxStrings* FStrings;
    controls::TObject* FStdObject;
    TCheckBoxState FState = TCheckBoxState::cbUnchecked;
    bool FSelected;
};

class TXPListBoxStrings : public controls::TStringList {
public:
    explicit TXPListBoxStrings(TCustomXPListBox* AListBox);
    ~TXPListBoxStrings() override;

    TCustomXPListBox* ListBox() const { return FListBox; }
    bool InUpdating() const { return FInUpdating; }
    // The item record of a valid index.
    TXPListItem& Item(std::int32_t Index) const;

    std::int32_t AddObject(std::u16string_view S, controls::TObject* AObject) override;
    void Clear() override;
    void Delete(std::int32_t Index) override;
    void Exchange(std::int32_t Index1, std::int32_t Index2) override;
    void Insert(std::int32_t Index, std::u16string_view S) override;
    void Move(std::int32_t CurIndex, std::int32_t NewIndex) override;

protected:
    controls::TObject* GetObject(std::int32_t Index) const override;
    void Put(std::int32_t Index, std::u16string_view S) override;
    void PutObject(std::int32_t Index, controls::TObject* AObject) override;
    void SetUpdateState(bool Updating) override;
    int CompareStrings(std::u16string_view S1, std::u16string_view S2) const override;
    void InsertItem(std::int32_t Index, std::u16string_view S, controls::TObject* AObject) override;

private:
    friend class TXPListItem;
    // Frees every item, leaving the callers' objects alone.
    void FreeItems();
    std::u16string CurrentText() const;
    void FindCurrent(const std::u16string& Text);

    TCustomXPListBox* FListBox;
    bool FInUpdating = false;
};

enum class TXPScrollStyle { pssNone, pssHorizontal, pssVertical, pssBoth, pssAuto, pssAutoHorizontal, pssAutoVertical };
enum class TXPListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual, lbVirtualOwnerDraw };

// Owner-draw state flags.
using TOwnerDrawState = std::uint32_t;
inline constexpr TOwnerDrawState odSelected = 0x0001;
inline constexpr TOwnerDrawState odDisabled = 0x0004;
inline constexpr TOwnerDrawState odChecked = 0x0008;
inline constexpr TOwnerDrawState odFocused = 0x0010;
inline constexpr TOwnerDrawState odHotLight = 0x0200;

using TDrawItemEvent = std::function<void(controls::TComponent* Control, std::int32_t Index, const canvas::TRect& Rect,
                                          TOwnerDrawState State)>;

class TCustomXPListBox : public TXPCustomControl {
public:
    explicit TCustomXPListBox(controls::TComponent* AOwner);
    ~TCustomXPListBox() override;

    TXPListBoxStrings& Items() { return *FItems; }
    // Replaces the items by the given texts and objects.
    void SetItems(const controls::TStringList& Value);
    std::int32_t Count() const { return FItems->Count(); }
    void Clear() { FItems->Clear(); }
    // Single selection: no current item; multiple: every item unselected.
    void ClearSelection();
    // Multiple selection only.
    void SelectAll();

    std::int32_t ItemIndex() const { return FItemIndex; }
    void SetItemIndex(std::int32_t Value);
    std::int32_t TopIndex() const { return FTopIndex; }
    void SetTopIndex(std::int32_t Value);
    // The item at a client point; outside the rows only when Existing is false (see HitTest).
    std::int32_t ItemAtPos(canvas::TPoint Pos, bool Existing);
    // The text area of a valid item (its row without the check-box column); else empty.
    canvas::TRect ItemRect(std::int32_t Index);
    // Selected items in multiple selection, -1 otherwise.
    std::int32_t SelCount() const;

    // An invalid index reads false or unchecked and writes nothing.
    bool Selected(std::int32_t Index) const;
    void SetSelected(std::int32_t Index, bool Value);
    bool Checked(std::int32_t Index) const;
    void SetChecked(std::int32_t Index, bool Value);
    TCheckBoxState State(std::int32_t Index) const;
    void SetState(std::int32_t Index, TCheckBoxState Value);

    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
    bool AlphaNumericSorting() const { return FAlphaNumericSorting; }
    void SetAlphaNumericSorting(bool Value);
    bool AutoComplete() const { return FAutoComplete; }
    void SetAutoComplete(bool Value) { FAutoComplete = Value; }
    std::uint32_t AutoCompleteDelay() const { return FAutoCompleteDelay; }
    void SetAutoCompleteDelay(std::uint32_t Value) { FAutoCompleteDelay = Value; }
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    std::uint32_t Columns() const { return FColumns; }
    void SetColumns(std::uint32_t Value);
    bool ExtendedSelect() const { return FExtendedSelect; }
    void SetExtendedSelect(bool Value) { FExtendedSelect = Value; }
    std::int32_t ItemHeight() const { return FItemHeight; }
    void SetItemHeight(std::int32_t Value);
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool Value);
    TXPScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TXPScrollStyle Value);
    bool Sorted() const { return FItems->Sorted(); }
    void SetSorted(bool Value);
    TXPListBoxStyle Style() const { return FStyle; }
    void SetStyle(TXPListBoxStyle Value);
    bool UseCheckBoxes() const { return FUseCheckBoxes; }
    void SetUseCheckBoxes(bool Value);

    // Layout as computed: the row height used, rows that fit (columns x rows in column mode),
    // rows per column (0 outside column mode), the width of one item and of the widest text.
    std::int32_t UsedItemHeight() const { return FUsedItemHeight; }
    std::int32_t VisibleCount() const { return FVisibleCount; }
    std::int32_t ColumnCount() const { return FColumnCount; }
    std::int32_t ItemWidth() const;
    std::int32_t ItemsAreaWidth() const { return FItemsAreaWidth; }
    std::int32_t HorzDelta() const { return FHorzDelta; }
    std::int32_t HotIndex() const { return FHotIndex; }
    std::int32_t LightedIndex() const { return FLightedIndex; }
    std::int32_t PressedIndex() const { return FPressedIndex; }
    TCustomXPScrollBar& HorzScrollBar() { return *FHorzScrollBar; }
    TCustomXPScrollBar& VertScrollBar() { return *FVertScrollBar; }
    bool DragTimerEnabled() const { return FScrollTimer->Enabled(); }
    std::uint32_t DragTimerInterval() const { return FScrollTimer->Interval(); }

    void ChangeScale(std::int32_t M, std::int32_t D) override;

    controls::TNotifyEvent OnClickCheck;
    TDrawItemEvent OnDrawItem;
    controls::TNotifyEvent OnSelectionChanged;

protected:
    friend class TXPListBoxStrings;

    virtual void DoClickCheck();
    virtual std::int32_t GetCheckBoxAreaWidth();
    virtual canvas::TColor GetBackgroundColor();
    virtual std::int32_t GetPriorItemIndex();
    virtual std::int32_t GetNextItemIndex();
    virtual void AdjustNonClientRect(canvas::TRect& Rect);
    virtual bool PaintXPBorder();
    virtual void UpdateItemsAreaWidth();
    virtual void AdjustItemHeight(std::int32_t& Height);
    virtual void PaintBackground();
    virtual void DrawCheckBox(std::int32_t Index);
    virtual void DrawItem(std::int32_t Index);
    virtual void DoDrawItem(std::int32_t Index);
    virtual void DrawItemText(std::int32_t Index, const canvas::TRect& Rect);
    virtual canvas::TRect GetItemsRect();
    virtual canvas::TSize GetCheckBoxSize();
    virtual std::int32_t GetItemTextWidth(std::int32_t Index);
    virtual std::int32_t GetTextHeight();
    virtual void SelectionChanged();

    void CreateParams(controls::TCreateParams& Params) override;
    void CreateHandle() override;
    void Paint() override;
    void WndProc(controls::TMessage& Message) override;
    void Dispatch(controls::TMessage& Message) override;
    void KeyDown(int& Key, controls::TShiftState Shift) override;
    void KeyPress(char16_t& Key) override;
    void MouseDown(controls::TMouseButton Button, controls::TShiftState Shift, std::int32_t X, std::int32_t Y) override;
    void MouseMove(controls::TShiftState Shift, std::int32_t X, std::int32_t Y) override;
    void MouseUp(controls::TMouseButton Button, controls::TShiftState Shift, std::int32_t X, std::int32_t Y) override;
    bool DoMouseWheel(controls::TShiftState Shift, int WheelDelta, canvas::TPoint MousePos) override;

    // Layout steps; all wait for the window.
    void UpdateItemHeight();
    void UpdateVisibleCount();
    void UpdateVisibleHeight();
    void UpdateVisibleWidth();
    void ItemsChanged();
    void UpdateVertScrollBarVisible();
    void UpdateHorzScrollBarVisible();
    void UpdateVertScrollBarRange();
    void UpdateHorzScrollBarRange();
    // Scroll bars, widths and a repaint from the top row, as after a change of the items.
    void RefreshAll(std::int32_t RepaintFrom);
    void SetHorzDelta(std::int32_t Value);
    std::int32_t ColumnsNeeded() const;
    bool ColumnMode() const { return FColumns != 0; }
    canvas::TPoint ItemOrigin(std::int32_t Index);
    std::int32_t HitTest(std::int32_t X, std::int32_t Y, bool AllowOutside);
    void InvalidateItem(std::int32_t Index);
    void InvalidateFrom(std::int32_t Index);
    void PaintItem(std::int32_t Index);
    // Sets the current item with no click event.
    void SetItemIndexQuietly(std::int32_t Value);
    void SetHotIndex(std::int32_t Value);
    // Keeps the widest text's width up to date after one added item (measuring only that one);
    // anything else that changes texts or the font forgets it, and the next layout scans again.
    void NoteItemAdded(std::int32_t Index);
    void ForgetWidestText() { FWidestText = -1; }
    void DragSelect(std::int32_t Row);
    // The first item after Start whose text begins with Prefix (ignoring case), wrapping; with
    // Shorten a shorter prefix when none does; -1 for none at all.
    std::int32_t SearchPrefix(std::u16string Prefix, std::int32_t Start, bool Shorten = true) const;
    bool OnCheckBoxColumn(std::int32_t X);
    void ToggleCheckState(std::int32_t Index);

    TXPListBoxStrings* FItems;
    std::int32_t FItemIndex = -1;
    std::int32_t FTopIndex = 0;
    std::int32_t FVisibleCount = 0;
    std::int32_t FColumnCount = 1;
    TCustomXPScrollBar* FHorzScrollBar;
    TCustomXPScrollBar* FVertScrollBar;
    TXPNonScaledControl* FBottomPanel;
    TXPNonScaledControl* FCorner;
    TXPScrollStyle FScrollBars = TXPScrollStyle::pssAuto;
    std::int32_t FItemHeight = 16;
    std::int32_t FUsedItemHeight = 16;
    std::int32_t FHotIndex = -1;
    std::int32_t FLightedIndex = -1;
    std::int32_t FPressedIndex = -1;
    bool FAlphaNumericSorting = true;
    controls::TTimer* FScrollTimer;
    bool FUseCheckBoxes = false;
    TXPListBoxStyle FStyle = TXPListBoxStyle::lbStandard;
    std::uint32_t FColumns = 0;
    bool FAutoComplete = true;
    std::uint32_t FAutoCompleteDelay = 500;
    std::u16string FFilter;
    std::uint32_t FLastTime = 0;
    bool FAllowGrayed = false;
    TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
    std::u16string FText;
    std::int32_t FHorzDelta = 0;
    std::int32_t FItemsAreaWidth = 0;
    std::int32_t FWidestText = -1;
    bool FExtendedSelect = true;
    bool FMultiSelect = false;
    std::int32_t FSelStartIndex = -1;
    std::int32_t FPredIndex = -1;
    bool FSelState = true;
    bool FItemIndexByMouse = false;
    bool FMouseDown = false;
    canvas::TSize FVisibleAreaSize;
    std::int32_t FSuppressChange = 0;
};

class TXPListBox : public TCustomXPListBox {
public:
    using TCustomXPListBox::TCustomXPListBox;
};

} // namespace xpcontrols
