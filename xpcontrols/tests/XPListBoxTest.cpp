// The list box and its items, driven through the input driver on the manual clock: the current
// item kept through changes of the items, layout and scroll bars, keyboard, wheel, mouse
// selection in the three selection modes, type-ahead, check-box cycles, text messages, bad
// indexes, and the rows and check boxes painted in each drawing mode.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include <canvas/Bitmap32.h>
#include <controls/Painting.h>

#include "XPControlsFixture.h"
#include "xpcontrols/XPControlUtils.h"
#include "xpcontrols/XPLists.h"

namespace xpcontrols {
namespace {

using controls::TMouseButton;

// An object that reports its destruction.
class TCounted : public controls::TObject {
public:
    // Keeps a reference, so the counter has to outlive the object; the tests declare it first.
    explicit TCounted(int& Freed) : FFreed(Freed) {}
    ~TCounted() override { ++FFreed; }

private:
    int& FFreed;
};

class XPListBoxTest : public testing::XPStartedFixture {
protected:
    // A list box with Rows full rows of 16 pixels in its items area, on a shown form.
    TXPListBox* NewList(std::int32_t Rows = 10, std::int32_t Width = 150) {
        controls::TCustomForm* Form = NewForm(Width + 60, Rows * 16 + 80);
        auto* List = new TXPListBox(Form);
        List->SetStyle(TXPListBoxStyle::lbOwnerDrawFixed);
        List->SetBounds(10, 10, Width, Rows * 16 + 4);
        List->SetParent(Form);
        List->HandleNeeded();
        // The height set before only guesses a frame of 4 pixels. Now that the window exists, its
        // real frame is Height less ClientHeight, and adding Rows * 16 to it gives an items area
        // of exactly 160 pixels for 10 rows.
        List->SetHeight(List->Height() - List->ClientHeight() + Rows * 16);
        // Both handlers count into the fixture, so the lists of one test share the counters and a
        // test sets them to zero before the part it measures.
        List->OnClick = [this](controls::TComponent*) { ++Clicks; };
        List->OnSelectionChanged = [this](controls::TComponent*) { ++SelectionChanges; };
        controls::ProcessMessages();
        return List;
    }
    // Adds the items inside an update bracket, so the list reacts once at the end and not after
    // each item; one test adds 100000 this way.
    static void Fill(TXPListBox* List, int N, const char16_t* Prefix = u"Item ") {
        List->Items().BeginUpdate();
        for (int I = 0; I < N; ++I)
            List->Items().Add(Prefix + NumberText(I));
        List->Items().EndUpdate();
    }
    // Decimal digits and the minus sign are ASCII, so each char can be widened by itself.
    static std::u16string NumberText(int N) {
        std::string S = std::to_string(N);
        return std::u16string(S.begin(), S.end());
    }
    // The middle of a row in screen coordinates, counted from the top row: with row 5 on top and
    // rows of 16, row 12 is at 7 * 16 + 8 = 120. It assumes a single column. X is 40 by default,
    // to the right of a check box; a small X such as 3 hits the box.
    canvas::TPoint RowPoint(TXPListBox* List, std::int32_t Row, std::int32_t X = 40) {
        return List->ClientToScreen(
            {X, (Row - List->TopIndex()) * List->UsedItemHeight() + List->UsedItemHeight() / 2});
    }
    // Holds the key down around the whole click; a Modifier of 0 means no key.
    void ClickRow(TXPListBox* List, std::int32_t Row, int Modifier = 0) {
        if (Modifier)
            Driver.KeyDown(Modifier);
        Driver.Click(RowPoint(List, Row));
        if (Modifier)
            Driver.KeyUp(Modifier);
    }
    // Asks row by row and so works in single selection too, where SelCount gives -1 and not a
    // number.
    static std::vector<std::int32_t> SelectedRows(TXPListBox* List) {
        std::vector<std::int32_t> Out;
        for (std::int32_t I = 0; I < List->Count(); ++I)
            if (List->Selected(I))
                Out.push_back(I);
        return Out;
    }

    int Clicks = 0;
    int SelectionChanges = 0;
};

TEST_F(XPListBoxTest, CurrentItemFollowsAdditionsDeletionsAndBrackets) {
    TXPListBox* List = NewList();
    List->Items().Add(u"alpha");
    EXPECT_EQ(List->ItemIndex(), 0) << "the first string becomes current";
    EXPECT_EQ(Clicks, 0) << "without a click event";
    List->Items().Add(u"beta");
    // Unlike the first string becoming current, setting the index from code does raise the click
    // event.
    List->SetItemIndex(1);
    EXPECT_EQ(Clicks, 1);
    List->Items().Insert(0, u"zero");
    EXPECT_EQ(List->ItemIndex(), 2) << "the same text stays current";
    EXPECT_EQ(List->Items().Strings(List->ItemIndex()), u"beta");
    // The list is now zero, alpha, beta, so index 2 is both the current item and the last.
    List->Items().Delete(2);
    EXPECT_EQ(List->ItemIndex(), 1) << "deleting the current last item makes the new last current";
    List->Clear();
    EXPECT_EQ(List->ItemIndex(), -1);
    EXPECT_EQ(List->TopIndex(), 0);
    List->Items().BeginUpdate();
    for (int I = 0; I < 50; ++I)
        List->Items().Add(u"n" + NumberText(I));
    // Outside a bracket the first Add already made its string current; here the choice waits for
    // the end of the update.
    EXPECT_EQ(List->ItemIndex(), -1) << "nothing happens inside the bracket";
    List->Items().EndUpdate();
    EXPECT_EQ(List->ItemIndex(), 0);
    EXPECT_EQ(Clicks, 1) << "the bracket's end raises no click";
    EXPECT_TRUE(List->VertScrollBar().Visible());
    // The bar runs over item indexes from 0, so 50 items give 49.
    EXPECT_EQ(List->VertScrollBar().Max(), 49);
}

TEST_F(XPListBoxTest, NaturalOrItsPlainSortingAndMovesLoseTheirCheckMark) {
    TXPListBox* List = NewList();
    List->SetSorted(true);
    for (const char16_t* S : {u"Item 10", u"Item 2", u"item 1"})
        List->Items().Add(S);
    // Natural order compares the numbers as 1, 2, 10, and case is ignored, since "item 1" comes
    // before "Item 2". Plain order goes character by character, so "Item 10" comes before "Item
    // 2".
    EXPECT_EQ(List->Items().Strings(0), u"item 1");
    EXPECT_EQ(List->Items().Strings(1), u"Item 2");
    EXPECT_EQ(List->Items().Strings(2), u"Item 10");
    List->SetAlphaNumericSorting(false);
    EXPECT_EQ(List->Items().Strings(1), u"Item 10");
    EXPECT_EQ(List->Items().Strings(2), u"Item 2");

    // Sorting goes off before the move, which is to leave the string where it is put, at index 2.
    List->SetSorted(false);
    List->SetChecked(0, true);
    List->SetSelected(0, true);
    List->Items().Move(0, 2);
    EXPECT_EQ(List->Items().Strings(2), u"item 1");
    EXPECT_FALSE(List->Checked(2)) << "a moved item gets a fresh record";
    EXPECT_FALSE(List->Selected(2));
}

TEST_F(XPListBoxTest, TheListNeverFreesTheCallersObjectsButAnItemAloneDoes) {
    int Freed = 0;
    TCounted A(Freed), B(Freed), C(Freed);
    {
        TXPListBox* List = NewList();
        List->Items().AddObject(u"a", &A);
        List->Items().AddObject(u"b", &B);
        List->Items().AddObject(u"c", &C);
        EXPECT_EQ(List->Items().Objects(1), &B);
        // The second and third entries now share one object, which would be counted twice if the
        // list freed what it holds.
        List->Items().SetObjects(1, &C);
        EXPECT_EQ(List->Items().Objects(1), &C);
        List->Items().Delete(0);
        List->Items().Move(0, 1);
        EXPECT_EQ(List->Items().Objects(1), &C);
        // Destroys the form and the list with it while A, B and C are still alive on the stack, so
        // a list that freed its objects would show up in the counter.
        Forms.clear();
    }
    EXPECT_EQ(Freed, 0);
    { TXPListItem Alone(nullptr, new TCounted(Freed), false); }
    // An item made without a list destroys its object when it goes itself.
    EXPECT_EQ(Freed, 1);
}

TEST_F(XPListBoxTest, KeysMoveTheCurrentItemAndScroll) {
    TXPListBox* List = NewList(10);
    Fill(List, 100);
    List->SetFocus();
    // The steps below are worked out for ten visible rows, so any other number ends the test here.
    ASSERT_EQ(List->VisibleCount(), 10);
    struct Step {
        int Key;
        std::int32_t Item, Top;
    };
    // Page Down first goes to the last visible row, 9, then on by nine rows to 18, so one row of
    // the old page stays in view. Down to 19 scrolls by just one row, Page Up goes to the top row
    // 10, and End puts 99 last with 90 on top. At either end the keys change nothing, nor do Left
    // and Right at item 0.
    const Step Steps[] = {{controls::VK_NEXT, 9, 0},    {controls::VK_NEXT, 18, 9}, {controls::VK_DOWN, 19, 10},
                          {controls::VK_PRIOR, 10, 10}, {controls::VK_UP, 9, 9},    {controls::VK_END, 99, 90},
                          {controls::VK_DOWN, 99, 90},  {controls::VK_HOME, 0, 0},  {controls::VK_UP, 0, 0},
                          {controls::VK_LEFT, 0, 0},    {controls::VK_RIGHT, 0, 0}};
    for (const Step& S : Steps) {
        SCOPED_TRACE(S.Key);
        Driver.PressKey(S.Key);
        EXPECT_EQ(List->ItemIndex(), S.Item);
        EXPECT_EQ(List->TopIndex(), S.Top);
        EXPECT_EQ(SelectedRows(List), std::vector<std::int32_t>{S.Item});
    }
    EXPECT_EQ(List->VertScrollBar().Position(), 0);
}

TEST_F(XPListBoxTest, IndexesFarOutOfRangeAreClampedOrIgnored) {
    TXPListBox* List = NewList(10);
    Fill(List, 30);
    struct Case {
        std::int32_t Set, Item;
    };
    // An index past the end becomes the last item, 29, while any negative one means no current
    // item.
    for (const Case& C : {Case{-5, -1}, Case{INT32_MAX, 29}, Case{INT32_MIN, -1}, Case{12, 12}}) {
        List->SetItemIndex(C.Set);
        EXPECT_EQ(List->ItemIndex(), C.Item) << C.Set;
    }
    // The highest top row is 30 - 10 = 20, which keeps the last page full; negative values go to
    // 0.
    for (const Case& C : {Case{INT32_MAX, 20}, Case{INT32_MIN, 0}, Case{-1, 0}, Case{7, 7}}) {
        List->SetTopIndex(C.Set);
        EXPECT_EQ(List->TopIndex(), C.Item) << C.Set;
    }
    for (std::int32_t Bad : {-1, 30, INT32_MAX, INT32_MIN}) {
        // With a bad index the setters do nothing and the getters below answer as for an item that
        // is not selected and not checked. 30 is the first index past the end.
        List->SetSelected(Bad, true);
        List->SetChecked(Bad, true);
        List->SetState(Bad, TCheckBoxState::cbGrayed);
        EXPECT_FALSE(List->Selected(Bad));
        EXPECT_FALSE(List->Checked(Bad));
        EXPECT_EQ(List->State(Bad), TCheckBoxState::cbUnchecked);
        EXPECT_TRUE(List->ItemRect(Bad).IsEmpty());
    }
    // A negative index while the button is held in the list means the first item.
    std::int32_t During = 99;
    List->OnMouseMove = [&](controls::TComponent*, controls::TShiftState, std::int32_t, std::int32_t) {
        // The same call with -5 cleared the current item above; only the held button makes it
        // choose item 0.
        List->SetItemIndex(-5);
        During = List->ItemIndex();
    };
    Driver.MouseDown(TMouseButton::mbLeft, RowPoint(List, 12));
    Driver.MouseMove(RowPoint(List, 13));
    Driver.MouseUp(TMouseButton::mbLeft, RowPoint(List, 13));
    EXPECT_EQ(During, 0);
}

TEST_F(XPListBoxTest, HitTestAndItemRects) {
    TXPListBox* List = NewList(10);
    Fill(List, 30);
    List->SetTopIndex(5);
    const std::int32_t H = List->UsedItemHeight();
    // The row is found by rounding down: -1 divided by the height has to give -1, hence 5 - 1 = 4.
    // Cutting off towards zero would give row 5.
    EXPECT_EQ(List->ItemAtPos({10, -1}, true), 4) << "above the first row: the row before the top";
    EXPECT_EQ(List->ItemAtPos({10, 0}, true), 5);
    EXPECT_EQ(List->ItemAtPos({10, 3 * H + 1}, true), 8);
    // Item 16 exists, but its row lies below the ten visible ones, so with the first row inside
    // and the flag set nothing is hit.
    EXPECT_EQ(List->ItemAtPos({10, 11 * H}, true), -1);
    // Gives 5 + 40 = 45 although there are only 30 items: without the flag the index is not
    // checked, and a caller has to do that itself.
    EXPECT_EQ(List->ItemAtPos({10, 40 * H}, false), 45) << "outside allowed";
    EXPECT_EQ(List->ItemRect(6), (canvas::TRect{0, H, List->ItemWidth(), 2 * H}));
    List->SetUseCheckBoxes(true);
    // With check boxes the item's rectangle starts to the right of the mark and a gap of 2 pixels.
    EXPECT_EQ(List->ItemRect(6).Left, GetCheckMarkSize() + 2);
}

TEST_F(XPListBoxTest, WheelScrollsByLinesOrByAPageLessOneWithCtrl) {
    TXPListBox* List = NewList(10);
    Fill(List, 100);
    const canvas::TPoint P = RowPoint(List, 2);
    Driver.Wheel(P, -120);
    // One notch is 120 units and scrolls three rows, so the next turn of 240 goes on by six to 9.
    EXPECT_EQ(List->TopIndex(), 3);
    Driver.Wheel(P, -240);
    EXPECT_EQ(List->TopIndex(), 9);
    Driver.Wheel(P, 60);
    EXPECT_EQ(List->TopIndex(), 9) << "less than a notch";
    Driver.KeyDown(controls::VK_CONTROL);
    Driver.Wheel(P, -120);
    Driver.KeyUp(controls::VK_CONTROL);
    // With Ctrl one notch scrolls by the ten visible rows less one, from 9 to 18.
    EXPECT_EQ(List->TopIndex(), 18);
    // A hundred notches up ask for far more rows than there are above, and the list stops at 0.
    Driver.Wheel(P, 120 * 100);
    EXPECT_EQ(List->TopIndex(), 0);
}

TEST_F(XPListBoxTest, ClicksSelectInEachSelectionMode) {
    struct Case {
        const char* Name;
        bool Multi, Extended;
        std::vector<std::int32_t> AfterCtrl, AfterShift, AfterPlain;
    };
    // The lists hold the selected rows after a plain click on 2 followed by a Ctrl click on 4,
    // then a Shift click on 6, then a plain click on 1. In single selection the extended flag has
    // no effect and the last row clicked wins.
    const Case Cases[] = {
        {"single", false, true, {4}, {6}, {1}},
        // Without extended selection every click toggles its item.
        {"multiple", true, false, {2, 4}, {2, 4, 6}, {1, 2, 4, 6}},
        // A Ctrl click moves the anchor: Shift then selects from there.
        {"extended", true, true, {2, 4}, {4, 5, 6}, {1}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TXPListBox* List = NewList(10);
        List->SetMultiSelect(C.Multi);
        List->SetExtendedSelect(C.Extended);
        // Filling makes item 0 current, yet 0 is missing from the expected rows of the multiple
        // mode: there an item can be current without being selected.
        Fill(List, 10);
        ClickRow(List, 2);
        EXPECT_EQ(List->ItemIndex(), 2);
        ClickRow(List, 4, controls::VK_CONTROL);
        EXPECT_EQ(SelectedRows(List), C.AfterCtrl);
        ClickRow(List, 6, controls::VK_SHIFT);
        EXPECT_EQ(SelectedRows(List), C.AfterShift);
        // A count is only given with multiple selection; otherwise it is -1.
        EXPECT_EQ(List->SelCount(), C.Multi ? static_cast<std::int32_t>(C.AfterShift.size()) : -1);
        ClickRow(List, 1);
        EXPECT_EQ(SelectedRows(List), C.AfterPlain);
        EXPECT_EQ(List->ItemIndex(), 1);
    }
}

TEST_F(XPListBoxTest, ShiftKeysExtendTheSelectionAndRaiseOneClick) {
    TXPListBox* List = NewList(10);
    Fill(List, 20);
    List->SetMultiSelect(true);
    List->SetFocus();
    ClickRow(List, 3);
    // The click on row 3 raised an event as well and must not be counted with the keys.
    Clicks = 0;
    Driver.KeyDown(controls::VK_SHIFT);
    Driver.PressKey(controls::VK_DOWN);
    Driver.PressKey(controls::VK_DOWN);
    Driver.PressKey(controls::VK_UP);
    Driver.KeyUp(controls::VK_SHIFT);
    // Row 3 stays the anchor while the current item goes to 4, 5 and back to 4, so row 5 drops out
    // again.
    EXPECT_EQ(SelectedRows(List), (std::vector<std::int32_t>{3, 4}));
    EXPECT_EQ(Clicks, 3);
    Driver.PressKey(controls::VK_END);
    // Shift has been released, so End selects its item alone and the range is given up.
    EXPECT_EQ(SelectedRows(List), std::vector<std::int32_t>{19});
    List->SelectAll();
    EXPECT_EQ(List->SelCount(), 20);
    List->ClearSelection();
    EXPECT_EQ(List->SelCount(), 0);
    List->SetMultiSelect(false);
    // Item 19 has stayed current through SelectAll and ClearSelection, and it becomes the selected
    // one as soon as multiple selection is off.
    EXPECT_EQ(List->SelCount(), -1);
    EXPECT_EQ(SelectedRows(List), std::vector<std::int32_t>{19}) << "only the current item stays selected";
}

TEST_F(XPListBoxTest, TypeAheadFindsPrefixesWithinTheDelay) {
    TXPListBox* List = NewList(10);
    for (const char16_t* S : {u"apple", u"Banana", u"berry", u"Beet", u"cherry", u"blue", u"\U0001F600 smile"})
        List->Items().Add(S);
    List->SetFocus();
    struct Step {
        const char16_t* Typed;
        std::uint32_t WaitBefore;
        std::int32_t Item;
    };
    // The indexes are apple 0, Banana 1, berry 2, Beet 3, cherry 4, blue 5 and the smile 6. A wait
    // of 100 keeps the typed prefix, 600 drops it. The steps build on each other, since the search
    // for a new letter starts after the current item.
    const Step Steps[] = {
        {u"b", 0, 1},            // next after 0 beginning with b
        {u"e", 100, 2},          // "be" within the delay: berry
        {u"e", 100, 3},          // "bee": Beet
        {u"b", 600, 5},          // a pause starts afresh: the next b after Beet
        {u"x", 100, 1},          // "bx" matches nothing: the next b after blue wraps to Banana
        {u"\U0001F600", 600, 6}, // a pair typed as two units is one character
        {u"\b", 100, 0},         // Backspace empties the filter: the first item
    };
    for (const Step& S : Steps) {
        // Narrowing the units spoils the characters outside ASCII, which does no harm in a label.
        SCOPED_TRACE(std::string(S.Typed, S.Typed + std::char_traits<char16_t>::length(S.Typed)));
        Driver.Wait(S.WaitBefore);
        Clicks = 0;
        Driver.Type(S.Typed);
        EXPECT_EQ(List->ItemIndex(), S.Item);
        // One event per step, also for the character that arrives as two units: its first half
        // alone must not raise a click.
        EXPECT_EQ(Clicks, 1);
    }
    List->SetAutoComplete(false);
    Driver.Wait(600);
    Driver.Type(u"c");
    // With the search switched off, c no longer finds cherry and apple stays current.
    EXPECT_EQ(List->ItemIndex(), 0);
}

TEST_F(XPListBoxTest, CheckBoxesCycleOnClicksAndSpace) {
    for (bool Grayed : {false, true}) {
        SCOPED_TRACE(Grayed);
        TXPListBox* List = NewList(10);
        Fill(List, 5);
        List->SetUseCheckBoxes(true);
        List->SetAllowGrayed(Grayed);
        int ClickChecks = 0;
        List->OnClickCheck = [&](controls::TComponent*) { ++ClickChecks; };
        std::vector<TCheckBoxState> Seen;
        for (int I = 0; I < 3; ++I) {
            // X is 3 here, which is inside the check box and not on the text.
            Driver.Click(RowPoint(List, 2, 3));
            Seen.push_back(List->State(2));
        }
        // With the grayed state allowed, an unchecked box goes first to grayed and then to
        // checked; without it the two states just alternate.
        const std::vector<TCheckBoxState> Want =
            Grayed ? std::vector{TCheckBoxState::cbGrayed, TCheckBoxState::cbChecked, TCheckBoxState::cbUnchecked}
                   : std::vector{TCheckBoxState::cbChecked, TCheckBoxState::cbUnchecked, TCheckBoxState::cbChecked};
        EXPECT_EQ(Seen, Want);
        EXPECT_EQ(ClickChecks, 3);
        EXPECT_EQ(List->ItemIndex(), 0) << "a click on the check box does not move the current item";
        List->SetFocus();
        Driver.PressKey(controls::VK_SPACE);
        // Space acts on the current item, 0, which the clicks on row 2 have left alone. One press
        // has to make Checked true in both passes, also where a click's first step gives cbGrayed.
        EXPECT_TRUE(List->Checked(0));
        EXPECT_EQ(ClickChecks, 4);
    }
}

TEST_F(XPListBoxTest, ColumnModeShowsTheHorizontalBarForMissingColumns) {
    TXPListBox* List = NewList(10, 200);
    Fill(List, 25);
    // Makes room for the horizontal bar beforehand, so that ten full rows remain once the columns
    // bring it up.
    List->SetHeight(List->Height() + List->HorzScrollBar().Height());
    List->SetColumns(2);
    // ColumnCount is the number of rows in one column, not the number of columns: 10, and with two
    // columns 20 visible items.
    ASSERT_EQ(List->ColumnCount(), 10);
    EXPECT_EQ(List->VisibleCount(), 20);
    EXPECT_TRUE(List->HorzScrollBar().Visible());
    EXPECT_FALSE(List->VertScrollBar().Visible());
    EXPECT_EQ(List->HorzScrollBar().Min(), 0);
    // The bar counts columns: 25 items at 10 to a column need three, so it runs from 0 to 2 and
    // shows two at a time.
    EXPECT_EQ(List->HorzScrollBar().Max(), 2);
    EXPECT_EQ(List->HorzScrollBar().PageSize(), 2);
    // The bar shortens the columns: rows are counted again over the remaining height.
    EXPECT_EQ(List->ItemAtPos({List->ItemWidth() + 3, 1}, true), List->ColumnCount());
    List->SetItemIndex(24);
    // In column mode the list scrolls by whole columns, so the top item is a multiple of the rows
    // in a column.
    EXPECT_EQ(List->TopIndex() % List->ColumnCount(), 0);
    EXPECT_GT(List->TopIndex(), 0);
    List->SetFocus();
    Driver.PressKey(controls::VK_HOME);
    Driver.PressKey(controls::VK_RIGHT);
    // Right moves by a whole column, from item 0 to the item beside it.
    EXPECT_EQ(List->ItemIndex(), List->ColumnCount());
}

// Row heights and widths that used to reach zero: hit tests, visible counts and painting stay
// sound.
TEST_F(XPListBoxTest, ZeroItemHeightAndZeroItemWidthHitNothing) {
    TXPListBox* List = NewList(10, 150);
    Fill(List, 40);
    List->SetItemHeight(0);
    // Rows are found by dividing by this height, so zero and negative settings are raised to 1. A
    // point at Y = 5 is then on item 5.
    EXPECT_EQ(List->UsedItemHeight(), 1);
    EXPECT_GT(List->VisibleCount(), 0);
    EXPECT_EQ(List->ItemAtPos({5, 5}, true), 5);
    List->SetItemHeight(-30);
    EXPECT_EQ(List->UsedItemHeight(), 1);
    List->SetItemHeight(16);
    // A width of about 150 pixels shared by 1000 columns comes to 0 in whole numbers, and a width
    // of 0 cannot be divided by when looking for a column.
    List->SetColumns(1000);
    EXPECT_EQ(List->ItemWidth(), 0);
    EXPECT_EQ(List->ItemAtPos({5, 5}, true), -1);
    // Even with positions outside allowed, no item can be worked out here, so the answer is -1 in
    // both forms.
    EXPECT_EQ(List->ItemAtPos({5, 5}, false), -1);
    List->SetUseCheckBoxes(true);
    // A click and a repaint take the same sums through the mouse and the painting code; both must
    // come through, and the click must not tick a box.
    Driver.Click(List->ClientToScreen({5, 5}));
    List->Invalidate();
    controls::ProcessMessages();
    EXPECT_EQ(List->State(0), TCheckBoxState::cbUnchecked);
}

TEST_F(XPListBoxTest, TextMessagesCopyWithinTheBufferAndSetTheCurrentItem) {
    TXPListBox* List = NewList();
    List->Items().Add(u"first");
    List->Items().Add(u"second");
    List->SetItemIndex(1);
    EXPECT_EQ(List->Perform(controls::WM_GETTEXTLENGTH, 0, 0), 6);
    struct Case {
        // Signed, so that -1 can be listed; the cast to WPARAM turns it into a huge unsigned
        // number, and the message must still leave the buffer alone.
        std::int64_t Size;
        controls::LRESULT Copied;
        std::u16string Buffer;
    };
    // Size counts the closing zero, Copied does not: 4 gives "sec" and a zero, 1 gives the zero
    // alone, 0 writes nothing. The expected texts pass their length of 9 because they would
    // otherwise end at the zero inside.
    const Case Cases[] = {{-1, 0, u"#########"},
                          {0, 0, u"#########"},
                          {1, 0, std::u16string(u"\0########", 9)},
                          {4, 3, std::u16string(u"sec\0#####", 9)},
                          {7, 6, std::u16string(u"second\0##", 9)},
                          {9, 6, std::u16string(u"second\0##", 9)}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Size);
        // Filled with a mark so that any unit written past the closing zero can be seen.
        std::u16string Buffer(9, u'#');
        EXPECT_EQ(List->Perform(controls::WM_GETTEXT, static_cast<controls::WPARAM>(C.Size),
                                reinterpret_cast<controls::LPARAM>(Buffer.data())),
                  C.Copied);
        EXPECT_EQ(Buffer, C.Buffer);
    }
    EXPECT_EQ(List->Perform(controls::WM_SETTEXT, 0, reinterpret_cast<controls::LPARAM>(u"FIRST")), 1);
    // The text is looked for without regard to case, so "FIRST" finds "first".
    EXPECT_EQ(List->ItemIndex(), 0);
    EXPECT_EQ(List->Perform(controls::WM_SETTEXT, 0, reinterpret_cast<controls::LPARAM>(u"none")), 1);
    // A text that is not in the list clears the current item, although the message still answers
    // 1.
    EXPECT_EQ(List->ItemIndex(), -1);
    EXPECT_EQ(List->Perform(controls::WM_GETTEXTLENGTH, 0, 0), 0);
    // The mask leaves other bits free; only the requests for arrows and characters are checked.
    EXPECT_EQ(List->Perform(controls::WM_GETDLGCODE, 0, 0) & (controls::DLGC_WANTARROWS | controls::DLGC_WANTCHARS),
              controls::DLGC_WANTARROWS | controls::DLGC_WANTCHARS);
}

// The widest text is remembered between additions; every other change measures again.
TEST_F(XPListBoxTest, ItemsAreaWidthFollowsEveryChangeOfTheTexts) {
    TXPListBox* List = NewList(10);
    List->Items().Add(u"short");
    // The width for "short" alone, against which the later steps are measured.
    const std::int32_t Short = List->ItemsAreaWidth();
    struct Step {
        const char* Name;
        std::function<void()> Act;
        bool Wider;
    };
    // The steps share one list and run in this order: each one that adds or puts a long text is
    // followed by one that removes it, so a width that was kept too long shows in the next step.
    const Step Steps[] = {
        {"long-added", [&] { List->Items().Add(std::u16string(60, u'W')); }, true},
        {"long-deleted", [&] { List->Items().Delete(1); }, false},
        {"text-put", [&] { List->Items().SetStrings(0, std::u16string(60, u'W')); }, true},
        {"text-put-back", [&] { List->Items().SetStrings(0, u"short"); }, false},
        {"bracket",
         [&] {
             List->Items().BeginUpdate();
             List->Items().Add(std::u16string(60, u'W'));
             List->Items().EndUpdate();
         },
         true},
        {"cleared-and-refilled",
         [&] {
             List->Clear();
             List->Items().Add(u"short");
         },
         false},
    };
    for (const Step& S : Steps) {
        SCOPED_TRACE(S.Name);
        S.Act();
        if (S.Wider)
            EXPECT_GT(List->ItemsAreaWidth(), Short);
        else
            EXPECT_EQ(List->ItemsAreaWidth(), Short);
    }
    // The text is the same as at the start, so only the font can make the area wider.
    canvas::TFont Big = List->Font();
    Big.SetSize(Big.Size() * 3);
    List->SetFont(Big);
    EXPECT_GT(List->ItemsAreaWidth(), Short) << "a new font measures again";
}

TEST_F(XPListBoxTest, HoldsManyItemsAndVeryLongTexts) {
    TXPListBox* List = NewList(10);
    Fill(List, 100000);
    List->Items().Add(std::u16string(5000, u'w'));
    List->Items().Add(u"");
    EXPECT_EQ(List->Count(), 100002);
    EXPECT_TRUE(List->HorzScrollBar().Visible());
    // Each w is more than a pixel wide, so 5000 of them pass this limit in any readable font.
    EXPECT_GT(List->ItemsAreaWidth(), 5000);
    // The horizontal bar takes a row's room.
    ASSERT_EQ(List->VisibleCount(), (10 * 16 - List->HorzScrollBar().Height()) / 16);
    List->SetItemIndex(99999);
    // Item 99999 comes to stand on the last visible row, so the top is 99999 less the visible
    // rows, plus 1.
    EXPECT_EQ(List->TopIndex(), 100000 - List->VisibleCount());
    List->SetFocus();
    // End goes to the empty text at index 100001, the last of 100002 items.
    Driver.PressKey(controls::VK_END);
    EXPECT_EQ(List->TopIndex(), 100002 - List->VisibleCount());
    // Lets the pending painting run with the scrolled list before it is emptied.
    controls::ProcessMessages();
    List->Clear();
    EXPECT_FALSE(List->VertScrollBar().Visible());
}

TEST_F(XPListBoxTest, RowsCheckBoxesAndFocusArePaintedInEachMode) {
    for (bool Emulated : {false, true}) {
        SCOPED_TRACE(Emulated);
        controls::SetOSVersion(Emulated ? controls::TOSVersion{5, 0} : controls::TOSVersion{10, 0});
        InitXPMetrics();
        TXPListBox* List = NewList(6);
        // Four items in a list of six rows leave two rows of bare background to look at below
        // them.
        Fill(List, 4);
        List->SetStyle(TXPListBoxStyle::lbStandard);
        List->SetUseCheckBoxes(true);
        List->SetChecked(1, true);
        // Item 2 is made current so that rows 0 and 1, whose check boxes are compared, are both
        // unselected.
        List->SetItemIndex(2);
        controls::ProcessMessages();
        const canvas::TBitmap32 Shot = controls::CaptureWindow(*List);
        // The picture takes in the window's frame, so positions in the client area are moved by
        // this offset before a pixel is read.
        const canvas::TPoint O = List->ClientOffset();
        const std::int32_t H = List->UsedItemHeight();
        auto At = [&](std::int32_t X, std::int32_t Y) { return canvas::PixelToColor(Shot.Pixel(O.X + X, O.Y + Y)); };
        const canvas::TRect Selected = List->ItemRect(2);
        // Read near the right edge, away from the short text, where only the row's background can
        // be.
        EXPECT_EQ(At(Selected.Right - 3, Selected.Top + 1), canvas::ColorToRGB(XPSelectionColor()));
        EXPECT_EQ(At(Selected.Right - 3, H / 2), canvas::ColorToRGB(XPWindowColor()));
        // The check boxes of a checked and an unchecked row differ.
        bool Differs = false;
        // Compares row 0, unchecked, with the same spot one row down in row 1, checked. It stays
        // left of the items' text, so the different texts cannot make the difference.
        for (std::int32_t Y = 0; Y < H && !Differs; ++Y)
            for (std::int32_t X = 0; X < Selected.Left && !Differs; ++X)
                Differs = At(X, Y) != At(X, H + Y);
        EXPECT_TRUE(Differs);
        const canvas::TRect Below{0, 4 * H, List->ClientWidth(), List->ClientHeight()};
        EXPECT_EQ(At(Below.Left + 5, Below.Top + 3), canvas::ColorToRGB(XPWindowColor()));
        // Removes this pass's form, so that the next drawing mode begins with a new list.
        Forms.clear();
    }
}

// At 144 pixels per inch the emulated check box keeps the cells of its image and only draws them
// larger: the middle of a checked glyph looks like the middle of the checked glyph at 96.
TEST_F(XPListBoxTest, EmulatedCheckBoxKeepsItsCellsAtHighResolution) {
    controls::SetOSVersion({5, 0});
    std::vector<canvas::TColor> Middles;
    for (int Ppi : {96, 144}) {
        SCOPED_TRACE(Ppi);
        tessaly::SetScreenPixelsPerInch(Ppi);
        InitXPMetrics();
        TXPListBox* List = NewList(6);
        Fill(List, 2);
        List->SetStyle(TXPListBoxStyle::lbStandard);
        List->SetUseCheckBoxes(true);
        List->SetChecked(0, true);
        // Moves the current item off row 0, so the selection does not touch the row of the checked
        // box.
        List->SetItemIndex(1);
        controls::ProcessMessages();
        const canvas::TBitmap32 Shot = controls::CaptureWindow(*List);
        const canvas::TPoint O = List->ClientOffset();
        const std::int32_t Side = GetCheckMarkSize();
        // The box is centred in the row's height, so half of what remains lies above it.
        const std::int32_t Top = (List->UsedItemHeight() - Side) / 2;
        Middles.push_back(canvas::PixelToColor(Shot.Pixel(O.X + Side / 2, O.Y + Top + Side / 2)));
        const canvas::TColor Unchecked =
            canvas::PixelToColor(Shot.Pixel(O.X + Side / 2, O.Y + List->UsedItemHeight() + Top + Side / 2));
        // The middle must tell checked from unchecked; otherwise the comparison of the two
        // resolutions would only match backgrounds.
        EXPECT_NE(Middles.back(), Unchecked);
        Forms.clear();
    }
    auto Channel = [](canvas::TColor C, int Shift) { return static_cast<int>((C >> Shift) & 0xFF); };
    // Each colour channel may differ by up to 60 of 255: the two glyphs must look alike in the
    // middle, not match exactly, since one is drawn enlarged.
    for (int Shift : {0, 8, 16})
        EXPECT_NEAR(Channel(Middles[0], Shift), Channel(Middles[1], Shift), 60);
}

} // namespace
} // namespace xpcontrols
