// The combo box driven through the input driver: type-ahead and completion, opening and closing
// by the button, keys, clicks outside and deactivation, the list's size and monitor placement,
// read-only and list-only rules, text messages, events, the wheel, painting, and a combo freed
// while its list is open.
#include <gtest/gtest.h>

#include <controls/Application.h>
#include <controls/Painting.h>

#include "XPControlsFixture.h"
#include "xpcontrols/XPControlUtils.h"
#include "xpcontrols/XPEdits2.h"
#include "xpcontrols/XPUtils.h"
#include "xpcontrols/xpdxCombo.h"

namespace xpcontrols {
namespace {

using controls::VK_DOWN;
using controls::VK_END;
using controls::VK_ESCAPE;
using controls::VK_HOME;
using controls::VK_LEFT;
using controls::VK_RETURN;
using controls::VK_RIGHT;
using controls::VK_UP;

// Each test gets its combo from NewCombo and acts on it mostly through the input driver. The point
// helpers turn parts of the combo and its list into screen positions for the mouse.
class XPDXComboTest : public testing::XPStartedFixture {
protected:
    // Drops the monitor layout that a test may have set, so that it cannot affect the placement of
    // lists in later tests.
    void TearDown() override {
        controls::SetMonitors({});
        XPStartedFixture::TearDown();
    }
    // Returns a focused combo without a current item and with an empty event record. The event
    // handlers are attached before the focus is set, so the record is cleared last to drop
    // anything the set-up itself caused. Form and Other are overwritten by each call and then
    // refer to the newest form.
    TXPDXCombobox* NewCombo(TXPComboBoxStyle Style, std::initializer_list<const char16_t*> Texts,
                            std::int32_t Left = 10, std::int32_t Top = 10) {
        Form = NewForm(400, 300);
        auto* Combo = new TXPDXCombobox(Form);
        Combo->SetBounds(Left, Top, 145, 21);
        Combo->SetParent(Form);
        for (const char16_t* T : Texts)
            Combo->Items().Add(T);
        Combo->SetStyle(Style);
        Combo->SetItemIndex(-1);
        Other = new TXPDXEdit(Form);
        Other->SetBounds(10, 200, 80, 21);
        Other->SetParent(Form);
        Combo->OnChange = [this](controls::TComponent*) { Events.push_back("change"); };
        Combo->OnSelect = [this](controls::TComponent*) { Events.push_back("select"); };
        Combo->OnDropDown = [this](controls::TComponent*) { Events.push_back("dropdown"); };
        Combo->OnCloseUp = [this](controls::TComponent*) { Events.push_back("closeup"); };
        Combo->SetFocus();
        controls::ProcessMessages();
        Events.clear();
        return Combo;
    }
    canvas::TPoint ButtonPoint(TXPDXCombobox* Combo) {
        const canvas::TRect B = Combo->Button().BoundsRect();
        return Combo->ClientToScreen({(B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2});
    }
    canvas::TPoint TextPoint(TXPDXCombobox* Combo) { return Combo->ClientToScreen({10, 8}); }
    // Needs an open list: the row's rectangle is in the list's client coordinates and depends on
    // its current size and scroll position.
    canvas::TPoint ItemPoint(TXPDXCombobox* Combo, std::int32_t Index) {
        TXPDXPopupListBox& List = Combo->PopupList();
        const canvas::TRect R = List.ItemRect(Index);
        return List.ClientToScreen({(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
    }

    controls::TCustomForm* Form = nullptr;
    TXPDXEdit* Other = nullptr;
    // The names of the events in the order they fired, which lets a test compare order and number
    // in one go.
    std::vector<std::string> Events;
};

// From no item, "b" finds beta at 1. With "e" following soon after, the search is for "be" and
// continues past beta to bell at 2. After the long wait the search is for "e" alone and goes on
// from bell, so it finds echo at 3 and not Eagle at 5.
TEST_F(XPDXComboTest, ListOnlyTypeAheadSearchesWithinThePauseAndStartsAgainAfterIt) {
    TXPDXCombobox* Combo =
        NewCombo(TXPComboBoxStyle::csDropDownList, {u"alpha", u"beta", u"bell", u"echo", u"best", u"Eagle"});
    Driver.Type(u"b");
    EXPECT_EQ(Combo->ItemIndex(), 1);
    Driver.Wait(100);
    Driver.Type(u"e");
    EXPECT_EQ(Combo->ItemIndex(), 2) << "the first item after the current one beginning with \"be\"";
    EXPECT_EQ(Combo->Text(), u"bell");
    // Waiting 100 continued the search above and 600 ends it, so the limit lies between the two.
    Driver.Wait(600);
    Driver.Type(u"e");
    EXPECT_EQ(Combo->ItemIndex(), 3) << "after a pause \"e\" starts a new search";
    EXPECT_EQ(Combo->Text(), u"echo");
    Driver.Wait(100);
    Driver.Type(u"x");
    EXPECT_EQ(Combo->ItemIndex(), 3) << "no item begins with \"ex\": nothing typed, nothing moved";
    EXPECT_EQ(Combo->Text(), u"echo");
    EXPECT_FALSE(Combo->DroppedDown()) << "typing opens the list only with auto drop-down";
}

// The typed letters stay as typed and the rest of the item is added as the selection, so that
// further typing replaces it. For "ap" the item Apple gives the text "apple" with the caret part
// at 2 and "ple", 3 long, selected.
TEST_F(XPDXComboTest, EditStyleCompletesTheTypedTextAndSelectsTheRest) {
    struct Case {
        const char* Name;
        std::u16string Typed, Text;
        std::int32_t SelStart, SelLength, Index;
    };
    const Case Cases[] = {
        {"completes-keeping-the-typed-case", u"ap", u"apple", 2, 3, 0},
        {"second-item", u"ban", u"banana", 3, 3, 1},
        {"no-item-types-plainly", u"xy", u"xy", 2, 0, -1},
        {"whole-item", u"cherry", u"cherry", 6, 0, 2},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TXPDXCombobox* Combo = NewCombo(TXPComboBoxStyle::csDropDown, {u"Apple", u"Banana", u"cherry"});
        // The typing goes to the combo because NewCombo leaves it focused.
        Driver.Type(C.Typed);
        EXPECT_EQ(Combo->Text(), C.Text);
        EXPECT_EQ(Combo->SelStart(), C.SelStart);
        EXPECT_EQ(Combo->SelLength(), C.SelLength);
        EXPECT_EQ(Combo->ItemIndex(), C.Index);
        Forms.clear();
    }
}

// Backspace must not complete again, or the removed rest would come straight back and the user
// could never shorten the text. The second item holds a character outside the basic plane, which
// takes two UTF-16 units.
TEST_F(XPDXComboTest, BackspaceRemovesTheCompletionThenWholeCharacters) {
    const std::u16string Smile = u"\U0001F600";
    const std::u16string Paired = u"x" + Smile + u"y";
    TXPDXCombobox* Combo = NewCombo(TXPComboBoxStyle::csDropDown, {u"Apple", Paired.c_str()});
    Driver.Type(u"ap");
    Driver.Type(u"\b");
    EXPECT_EQ(Combo->Text(), u"ap") << "the completed rest goes first";
    // The shortened text is no longer an item, so the current item goes as well.
    EXPECT_EQ(Combo->ItemIndex(), -1);
    Driver.Type(u"\b");
    EXPECT_EQ(Combo->Text(), u"a");
    Combo->SetText(u"");
    Driver.Type(u"x" + Smile);
    EXPECT_EQ(Combo->Text(), u"x" + Smile + u"y") << "a pair typed as two messages completes as one character";
    // One unit for "x" and two for the pair; the selection covers only the "y".
    EXPECT_EQ(Combo->SelStart(), 3);
    // The first backspace removes the selected "y", the second both units of the pair.
    Driver.Type(u"\b\b");
    EXPECT_EQ(Combo->Text(), u"x") << "backspace never leaves half a pair";
}

TEST_F(XPDXComboTest, TheButtonOpensAndClosesAndAClickThatClosedTheListOpensNothing) {
    TXPDXCombobox* Combo = NewCombo(TXPComboBoxStyle::csDropDown, {u"one", u"two", u"three"});
    Driver.Click(ButtonPoint(Combo));
    ASSERT_TRUE(Combo->DroppedDown());
    EXPECT_TRUE(Combo->PopupList().Visible());
    // The press outside the list already closes it. The rest of the same click then lands on the
    // button and must not open the list again.
    Driver.Click(ButtonPoint(Combo));
    EXPECT_FALSE(Combo->DroppedDown()) << "the button of an open combo closes it and leaves it closed";
    EXPECT_FALSE(Combo->PopupList().Visible());
    Driver.Click(ButtonPoint(Combo));
    EXPECT_TRUE(Combo->DroppedDown()) << "the next click opens again";

    // A click on the combo's text closes the list; the button still opens it afterwards.
    Driver.Click(TextPoint(Combo));
    EXPECT_FALSE(Combo->DroppedDown());
    Driver.Click(ButtonPoint(Combo));
    EXPECT_TRUE(Combo->DroppedDown()) << "the closing click spares only its own button click";

    // The form starts at 100, 100, so this screen point lies outside it.
    Driver.Click({5, 5});
    EXPECT_FALSE(Combo->DroppedDown()) << "a click outside every window closes the list";
    EXPECT_EQ(Combo->Text(), u"");
    Driver.Click(ButtonPoint(Combo));
    ASSERT_TRUE(Combo->DroppedDown());
    Driver.Click(ItemPoint(Combo, 1));
    EXPECT_FALSE(Combo->DroppedDown());
    EXPECT_EQ(Combo->Text(), u"two") << "a click on an item takes it";
    // All three letters of "two" are selected after taking the item.
    EXPECT_EQ(Combo->SelLength(), 3);
}

TEST_F(XPDXComboTest, KeysOfTheOpenListAndOfTheClosedCombo) {
    // One key press, with Alt held if asked, and the state expected right after it: list open or
    // not, current item and text.
    struct Step {
        int Key;
        bool Alt;
        bool Open;
        std::int32_t Index;
        std::u16string Text;
    };
    struct Case {
        const char* Name;
        TXPComboBoxStyle Style;
        std::vector<Step> Steps;
    };
    // In the closed combo the keys move the item directly and stop at both ends: Down at 3 stays
    // at 3 and Left at 0 stays at 0. With Alt, Up and Down only open or close the list and leave
    // the item alone. In the open list, Escape after End closes it with "d" at 3 still current.
    const Case Cases[] = {
        {"list-only-closed",
         TXPComboBoxStyle::csDropDownList,
         {{VK_DOWN, false, false, 0, u"a"},
          {VK_RIGHT, false, false, 1, u"b"},
          {VK_END, false, false, 3, u"d"},
          {VK_DOWN, false, false, 3, u"d"},
          {VK_UP, false, false, 2, u"c"},
          {VK_HOME, false, false, 0, u"a"},
          {VK_LEFT, false, false, 0, u"a"}}},
        {"edit-closed",
         TXPComboBoxStyle::csDropDown,
         {{VK_DOWN, false, false, 0, u"a"}, {VK_DOWN, false, false, 1, u"b"}, {VK_UP, false, false, 0, u"a"}}},
        {"open-enter-takes",
         TXPComboBoxStyle::csDropDown,
         {{VK_DOWN, true, true, -1, u""},
          {VK_DOWN, false, true, 0, u"a"},
          {VK_DOWN, false, true, 1, u"b"},
          {VK_RETURN, false, false, 1, u"b"}}},
        {"open-escape-restores",
         TXPComboBoxStyle::csDropDownList,
         {{VK_DOWN, false, false, 0, u"a"},
          {VK_UP, true, true, 0, u"a"},
          {VK_END, false, true, 3, u"d"},
          {VK_ESCAPE, false, false, 3, u"d"}}},
        {"open-alt-closes-with-success",
         TXPComboBoxStyle::csDropDownList,
         {{VK_DOWN, true, true, -1, u""}, {VK_DOWN, false, true, 0, u"a"}, {VK_UP, true, false, 0, u"a"}}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TXPDXCombobox* Combo = NewCombo(C.Style, {u"a", u"b", u"c", u"d"});
        // Numbers the steps in the failure trace, since several steps of one case can expect the
        // same values.
        int N = 0;
        for (const Step& S : C.Steps) {
            SCOPED_TRACE(N++);
            // Alt is held only around this one key, so the next step starts without it.
            if (S.Alt)
                Driver.KeyDown(controls::VK_MENU);
            Driver.PressKey(S.Key);
            if (S.Alt)
                Driver.KeyUp(controls::VK_MENU);
            EXPECT_EQ(Combo->DroppedDown(), S.Open);
            EXPECT_EQ(Combo->ItemIndex(), S.Index);
            EXPECT_EQ(Combo->Text(), S.Text);
        }
        Forms.clear();
    }
}

// Two ways of closing that are not a choice by the user. Down twice moves from "a" to "c", and
// closing then must not report a selection.
TEST_F(XPDXComboTest, EscapeAndDeactivationCloseWithoutTakingTheItem) {
    for (const bool Deactivate : {false, true}) {
        SCOPED_TRACE(Deactivate ? "deactivation" : "escape");
        TXPDXCombobox* Combo = NewCombo(TXPComboBoxStyle::csDropDown, {u"a", u"b", u"c"});
        Combo->SetItemIndex(0);
        Driver.Click(ButtonPoint(Combo));
        ASSERT_TRUE(Combo->DroppedDown());
        Driver.PressKey(VK_DOWN);
        Driver.PressKey(VK_DOWN);
        EXPECT_EQ(Combo->Text(), u"c") << "moving in the open list shows the item";
        // Forgets the events of opening and moving, so that only those of closing are compared.
        Events.clear();
        if (Deactivate) {
            Driver.DeactivateApplication();
            Driver.ActivateApplication();
        } else {
            Driver.PressKey(VK_ESCAPE);
        }
        EXPECT_FALSE(Combo->DroppedDown());
        // Compares the index with a fresh lookup of the text instead of a fixed number: what
        // counts is that the two agree.
        EXPECT_EQ(Combo->ItemIndex(), Combo->Items().IndexOf(Combo->Text())) << "the list follows the text";
        EXPECT_EQ(Events, std::vector<std::string>{"closeup"});
        // No item begins with "z", so nothing is completed and the typed letter must end up last
        // in the text.
        Driver.Type(u"z");
        EXPECT_EQ(Combo->Text().back(), u'z') << "the combo has its own window procedure back";
        Forms.clear();
    }
}

// The record is compared once after both keys, so it fixes the order and number of events, not
// which key fired which. Neither change nor select may come twice.
TEST_F(XPDXComboTest, EventsOfOpeningMovingAndTaking) {
    TXPDXCombobox* Combo = NewCombo(TXPComboBoxStyle::csDropDownList, {u"a", u"b"});
    Driver.Click(TextPoint(Combo));
    EXPECT_TRUE(Combo->DroppedDown()) << "a click on a list-only combo opens the list";
    Driver.PressKey(VK_DOWN);
    Driver.PressKey(VK_RETURN);
    EXPECT_EQ(Events, (std::vector<std::string>{"dropdown", "change", "select", "closeup"}));
    EXPECT_EQ(Combo->Text(), u"a");
}

// The height is the number of rows shown plus 2 for the frame. The width is the widest item with
// room for the scroll bar and margins, capped at 400, raised to at least the combo's width and
// then widened by 8.
TEST_F(XPDXComboTest, ListSizeFollowsTheDropDownCountAndTheWidestItem) {
    TXPDXCombobox* Combo = NewCombo(TXPComboBoxStyle::csDropDown, {});
    for (int I = 0; I < 20; ++I)
        Combo->Items().Add(u"item " + std::u16string(static_cast<std::size_t>(I + 1), u'w'));
    Combo->SetDropDownCount(8);
    Combo->SetDroppedDown(true);
    TXPDXPopupListBox& List = Combo->PopupList();
    ASSERT_TRUE(List.Visible());
    EXPECT_EQ(List.Height(), 8 * List.UsedItemHeight() + 2);
    canvas::TCanvas& C = List.Canvas();
    // The canvas must have the list's own font before measuring, or the expected width would be
    // that of another font.
    C.Font() = List.Font();
    // Each item has one more "w" than the one before, so the last of the twenty is the widest.
    const std::int32_t Widest = C.TextWidth(Combo->Items().Strings(19));
    EXPECT_EQ(List.Width(), std::max(std::min(Widest + GetScrollBarSize() + 2 + 4, 400), Combo->Width()) + 8);
    // The combo's rectangle on the screen, because the list is positioned in screen coordinates.
    const canvas::TRect Frame = canvas::Bounds(Combo->ClientToScreen({0, 0}).X, Combo->ClientToScreen({0, 0}).Y,
                                               Combo->Width(), Combo->Height());
    EXPECT_EQ(List.Left(), Frame.Left);
    // The list overlaps the combo's lower edge by 3 pixels.
    EXPECT_EQ(List.Top(), Frame.Bottom - 3);
    Combo->SetDroppedDown(false);

    struct Case {
        std::int32_t Count, DropDownCount, Rows;
    };
    // The rows are the smaller of the item count and the drop-down count, but at least one: an
    // empty list and a drop-down count of 0 or -4 still show a single row.
    for (const Case& K : {Case{0, 8, 1}, Case{3, 8, 3}, Case{5, 0, 1}, Case{5, -4, 1}}) {
        Combo->Items().Clear();
        for (int I = 0; I < K.Count; ++I)
            Combo->Items().Add(u"x");
        Combo->SetDropDownCount(K.DropDownCount);
        Combo->SetDroppedDown(true);
        EXPECT_EQ(List.Height(), K.Rows * List.UsedItemHeight() + 2) << K.Count << " items, count " << K.DropDownCount;
        // For the combo of 145 pixels that gives 153.
        EXPECT_EQ(List.Width(), Combo->Width() + 8) << "narrow items: the combo's width";
        Combo->SetDroppedDown(false);
    }
}

// The list must stay on the monitor that holds the combo's top left corner. At left 700 a combo of
// 150 needs a list of at least 158, which would pass the first monitor's edge at 800 even though
// the second monitor has room.
TEST_F(XPDXComboTest, AListPastTheMonitorEdgeMovesBack) {
    controls::SetMonitors(
        {{{0, 0, 800, 600}, {0, 0, 800, 600}, true}, {{800, 0, 1600, 600}, {800, 0, 1600, 600}, false}});
    struct Case {
        const char* Name;
        std::int32_t Left, Top;
        bool MovedLeft, MovedUp;
    };
    const Case Cases[] = {
        {"fits", 10, 10, false, false},
        {"bottom", 10, 540, false, true},
        {"right-of-first-monitor", 700, 10, true, false},
        {"second-monitor-corner", 1500, 560, true, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Form = NewForm(1600, 600);
        // NewForm places the form at 100, 100; moving it to the origin keeps the combo positions
        // in the table close to screen positions.
        Form->SetBounds(0, 0, 1600, 600);
        auto* Combo = new TXPDXCombobox(Form);
        Combo->SetBounds(C.Left, C.Top, 150, 21);
        Combo->SetParent(Form);
        for (int I = 0; I < 12; ++I)
            Combo->Items().Add(u"entry");
        controls::ProcessMessages();
        Combo->SetDroppedDown(true);
        TXPDXPopupListBox& List = Combo->PopupList();
        const canvas::TPoint Origin = Combo->ClientToScreen({0, 0});
        const canvas::TRect Monitor = controls::MonitorFromPoint(Origin).BoundsRect;
        EXPECT_LE(List.Left() + List.Width(), Monitor.Right);
        EXPECT_LE(List.Top() + List.Height(), Monitor.Bottom);
        EXPECT_EQ(List.Left() < Origin.X, C.MovedLeft);
        // The same 3 pixel overlap as in the size test gives the normal top, so anything above it
        // means that the list was moved.
        EXPECT_EQ(List.Top() < Origin.Y + Combo->Height() - 3, C.MovedUp);
        if (C.MovedUp) {
            EXPECT_EQ(List.Top() + List.Height(), Monitor.Bottom) << "moved up by the overflow only";
        }
        Forms.clear();
    }
}

// In a list-only combo the text and the current item must not drift apart. SetText with an unknown
// string clears both, while the window message with an unknown string leaves both as they were.
TEST_F(XPDXComboTest, ListOnlyTextIsAlwaysAnItem) {
    TXPDXCombobox* Combo = NewCombo(TXPComboBoxStyle::csDropDownList, {u"red", u"green"});
    Combo->SetText(u"green");
    EXPECT_EQ(Combo->ItemIndex(), 1);
    Combo->SetText(u"blue");
    EXPECT_EQ(Combo->ItemIndex(), -1) << "a string that is not an item leaves no current item";
    EXPECT_EQ(Combo->Text(), u"");
    Combo->SetItemIndex(0);
    // Kept in a variable because the message carries only a pointer, which must stay valid during
    // the call.
    const std::u16string Blue = u"blue";
    // The answer is 1 even though the text is refused, so the result does not tell a caller
    // whether the text changed.
    EXPECT_EQ(Combo->Perform(controls::WM_SETTEXT, 0, reinterpret_cast<controls::LPARAM>(Blue.c_str())), 1);
    EXPECT_EQ(Combo->Text(), u"red") << "WM_SETTEXT of a non-item is refused";
    EXPECT_EQ(Combo->ItemIndex(), 0);
    const std::u16string Green = u"GREEN";
    Combo->Perform(controls::WM_SETTEXT, 0, reinterpret_cast<controls::LPARAM>(Green.c_str()));
    EXPECT_EQ(Combo->Text(), u"green") << "an item's text, found without regard to case";
    EXPECT_EQ(Combo->ItemIndex(), 1);
    // A null pointer counts as an empty text and is accepted, unlike an unknown string.
    Combo->Perform(controls::WM_SETTEXT, 0, 0);
    EXPECT_EQ(Combo->Text(), u"");

    struct Case {
        std::int32_t Set, Index;
        std::u16string Text;
    };
    // Indexes past the end become the last item, 1, and negative ones become -1. The two extreme
    // values make sure that the limiting does not overflow on the way.
    for (const Case& C : {Case{1, 1, u"green"}, Case{1000000000, 1, u"green"}, Case{-7, -1, u""},
                          Case{INT32_MAX, 1, u"green"}, Case{INT32_MIN, -1, u""}}) {
        Combo->SetItemIndex(C.Set);
        EXPECT_EQ(Combo->ItemIndex(), C.Index) << C.Set;
        EXPECT_EQ(Combo->Text(), C.Text) << C.Set;
    }
    // The edit style accepts a text that is no item, which sets up the conflict that the change
    // back to list-only has to resolve.
    Combo->SetStyle(TXPComboBoxStyle::csDropDown);
    Combo->SetText(u"violet");
    Combo->SetStyle(TXPComboBoxStyle::csDropDownList);
    EXPECT_EQ(Combo->Text(), u"") << "turning list-only clears a text that is no item";
}

// Removing 2 letters from position 1 of "beta" leaves "ba", which is no item, so the index becomes
// -1. Clear goes further and empties the item list together with the text.
TEST_F(XPDXComboTest, ClearSelectionRemovesTheSelectedTextAndTheCurrentItem) {
    TXPDXCombobox* Combo = NewCombo(TXPComboBoxStyle::csDropDown, {u"alpha", u"beta"});
    Combo->SetItemIndex(1);
    Combo->SetSelStart(1);
    Combo->SetSelLength(2);
    Combo->ClearSelection();
    EXPECT_EQ(Combo->Text(), u"ba");
    EXPECT_EQ(Combo->ItemIndex(), -1);
    Combo->Clear();
    EXPECT_EQ(Combo->Text(), u"");
    EXPECT_EQ(Combo->Items().Count(), 0);
}

// Tries the ways a user could change the value or open the list: typing, an arrow key, Alt with an
// arrow key, the wheel and the button. The checks come after all of them, so a failure does not
// name the culprit.
TEST_F(XPDXComboTest, ReadOnlyComboKeepsItsTextAndItsList) {
    for (const TXPComboBoxStyle Style : {TXPComboBoxStyle::csDropDown, TXPComboBoxStyle::csDropDownList}) {
        TXPDXCombobox* Combo = NewCombo(Style, {u"alpha", u"beta"});
        Combo->SetItemIndex(0);
        Combo->SetReadOnly(true);
        Driver.Type(u"b\b\t");
        Driver.PressKey(VK_DOWN);
        Driver.KeyDown(controls::VK_MENU);
        Driver.PressKey(VK_DOWN);
        Driver.KeyUp(controls::VK_MENU);
        Driver.Wheel(Combo->ClientToScreen({5, 5}), -120);
        Driver.Click(ButtonPoint(Combo));
        EXPECT_EQ(Combo->Text(), u"alpha");
        EXPECT_EQ(Combo->ItemIndex(), 0);
        EXPECT_FALSE(Combo->DroppedDown());
        Forms.clear();
    }
}

// One notch of the wheel is 120, negative towards the user. While closed, two notches down go from
// -1 over 0 to 1, and two up go to 0 and stop there.
TEST_F(XPDXComboTest, WheelMovesTheItemOrScrollsTheOpenList) {
    TXPDXCombobox* Combo = NewCombo(TXPComboBoxStyle::csDropDown, {});
    for (int I = 0; I < 30; ++I)
        Combo->Items().Add(u"n" + std::u16string(1, static_cast<char16_t>(u'A' + I)));
    Combo->SetItemIndex(-1);
    const canvas::TPoint P = Combo->ClientToScreen({5, 5});
    Driver.Wheel(P, -120);
    Driver.Wheel(P, -120);
    EXPECT_EQ(Combo->ItemIndex(), 1);
    EXPECT_EQ(Combo->SelLength(), 2) << "the text is selected";
    Driver.Wheel(P, 120);
    Driver.Wheel(P, 120);
    EXPECT_EQ(Combo->ItemIndex(), 0) << "never above the first item";
    Combo->SetDroppedDown(true);
    Driver.Wheel(P, -120);
    // With the list open the same notch moves only the visible part, and the current item stays at
    // 0.
    EXPECT_GT(Combo->PopupList().TopIndex(), 0) << "the open list scrolls";
    EXPECT_EQ(Combo->ItemIndex(), 0);
}

// An open list depends on hooks into the mouse, the application and the keyboard focus. Destroying
// the combo must release them all, or the following input would reach a freed object.
TEST_F(XPDXComboTest, ComboFreedWhileItsListIsOpenLeavesNothingBehind) {
    TXPDXCombobox* Combo = NewCombo(TXPComboBoxStyle::csDropDown, {u"a", u"b"});
    Driver.Click(ButtonPoint(Combo));
    ASSERT_TRUE(Combo->DroppedDown());
    // Copied before the combo is deleted, since the list cannot be asked afterwards.
    const canvas::TRect ListRect = Combo->PopupList().BoundsRect();
    delete Combo;
    controls::ProcessMessages();
    // The hooks are gone: clicks anywhere, deactivation and keys reach a live window or none.
    Driver.Click({ListRect.Left + 5, ListRect.Top + 5});
    Driver.Click({5, 5});
    Driver.DeactivateApplication();
    Driver.ActivateApplication();
    Other->SetFocus();
    Driver.Type(u"ok");
    EXPECT_EQ(Other->Text(), u"ok");
    // Where the list was, the form must be the window found again.
    EXPECT_EQ(controls::WindowFromPoint({ListRect.Left + 5, ListRect.Top + 5}), Form->Handle());

    // A second combo opening while the first is open closes the first.
    TXPDXCombobox* First = NewCombo(TXPComboBoxStyle::csDropDown, {u"a"});
    // Placed at 200, clear of the first combo, which ends at 155.
    auto* Second = new TXPDXCombobox(Form);
    Second->SetBounds(200, 10, 145, 21);
    Second->SetParent(Form);
    Second->Items().Add(u"b");
    First->SetDroppedDown(true);
    Second->SetDroppedDown(true);
    EXPECT_FALSE(First->DroppedDown());
    EXPECT_FALSE(First->PopupList().Visible());
    EXPECT_TRUE(Second->DroppedDown());
}

// The pixel at 3, 4 lies in the text area beside the letters, so it shows the background colour
// there. It must be the selection colour only in a list-only combo that has the focus.
TEST_F(XPDXComboTest, FocusedListOnlyComboPaintsItsTextAsASelectedItem) {
    TXPDXCombobox* Combo = NewCombo(TXPComboBoxStyle::csDropDownList, {u"MMMM"});
    Combo->SetItemIndex(0);
    // Pending messages are handled before the capture, so that the repaint after a change of focus
    // or style is in the picture.
    auto Pixels = [&] {
        controls::ProcessMessages();
        return controls::CaptureWindow(*Combo);
    };
    const canvas::TBitmap32 Focused = Pixels();
    Other->SetFocus();
    const canvas::TBitmap32 Idle = Pixels();
    const canvas::TPixel Selection = canvas::RgbToPixel(canvas::ColorToRGB(XPSelectionColor()));
    EXPECT_EQ(Focused.Pixel(3, 4), Selection) << "the text sits on the selection colour";
    EXPECT_NE(Idle.Pixel(3, 4), Selection);
    Combo->SetStyle(TXPComboBoxStyle::csDropDown);
    Combo->SetFocus();
    // Without this, text selected by the edit itself could show the same colour and make the next
    // check fail for the wrong reason.
    Combo->SetSelLength(0);
    EXPECT_NE(Pixels().Pixel(3, 4), Selection) << "the edit style paints as the edit";
    // The drop-down button: a triangle of the button-text colour in its middle.
    const canvas::TRect B = Combo->Button().BoundsRect();
    const canvas::TBitmap32 Shot = Pixels();
    const canvas::TPoint Off = Combo->ClientOffset();
    // One pixel of the colour anywhere in the button is enough; neither the shape nor the position
    // of the triangle is checked.
    bool Triangle = false;
    for (std::int32_t Y = B.Top; Y < B.Bottom; ++Y)
        for (std::int32_t X = B.Left; X < B.Right; ++X)
            Triangle |= Shot.Pixel(X + Off.X, Y + Off.Y) ==
                        canvas::RgbToPixel(canvas::ColorToRGB(canvas::SysColor(canvas::COLOR_BTNTEXT)));
    EXPECT_TRUE(Triangle);
}

// The second button is off at first and adds its width, that of a scroll bar, only when shown.
TEST_F(XPDXComboTest, SecondButtonTakesCtrlEnterAndWidensTheCombo) {
    TXPDXCombobox* Combo = NewCombo(TXPComboBoxStyle::csDropDown, {u"a"});
    std::vector<controls::TComponent*> Clicked;
    Combo->OnButton2Click = [&](controls::TComponent* Sender) { Clicked.push_back(Sender); };
    Combo->SetText(u"some text");
    // The baseline includes the drop-down button; hiding that one or adding the second is measured
    // against it.
    const std::int32_t Without = Combo->GetAutoWidth();
    Combo->SetShowButton(false);
    EXPECT_EQ(Combo->GetAutoWidth(), Without - Combo->Button().Width()) << "a hidden button takes no room";
    Combo->SetShowButton(true);
    EXPECT_FALSE(Combo->Button2().Visible());
    Combo->SetShowButton2(true);
    controls::ProcessMessages();
    ASSERT_TRUE(Combo->Button2().Visible());
    EXPECT_EQ(Combo->Button2().Width(), GetScrollBarSize());
    EXPECT_EQ(Combo->GetAutoWidth(), Without + Combo->Button2().Width());
    EXPECT_LT(Combo->Button2().Left(), Combo->Button().Left() + Combo->Button().Width());
    Combo->SetFocus();
    Driver.KeyDown(controls::VK_CONTROL);
    Driver.PressKey(VK_RETURN);
    Driver.KeyUp(controls::VK_CONTROL);
    ASSERT_EQ(Clicked.size(), 1u);
    // As with the button edit, the sender is the button and not the combo.
    EXPECT_EQ(Clicked[0], &Combo->Button2());
    EXPECT_FALSE(Combo->DroppedDown()) << "Ctrl+Enter is the second button's";
    Combo->SetEnabled(false);
    EXPECT_FALSE(Combo->Button2().Enabled()) << "the second button follows the drop-down button";
}

// Uses 100002 items: the repeated short ones, one of 20000 letters at index 100000 and an empty
// one at 100001.
TEST_F(XPDXComboTest, ManyItemsAndVeryLongTexts) {
    TXPDXCombobox* Combo = NewCombo(TXPComboBoxStyle::csDropDown, {});
    // Holds back the list's change handling while the items are added, which matters with this
    // many.
    Combo->Items().BeginUpdate();
    for (int I = 0; I < 100000; ++I)
        Combo->Items().Add(u"Part " + std::u16string(1, static_cast<char16_t>(u'a' + I % 26)));
    Combo->Items().Add(std::u16string(20000, u'W'));
    Combo->Items().Add(u"");
    Combo->Items().EndUpdate();
    Combo->SetItemIndex(99999);
    Combo->SetDroppedDown(true);
    TXPDXPopupListBox& List = Combo->PopupList();
    EXPECT_EQ(List.Width(), 400 + 8) << "the measured width stops at 400";
    ASSERT_TRUE(List.HorzScrollBar().Visible()) << "the long text is wider than the list";
    // The horizontal scroll bar is added to the height, so it does not take away one of the 8
    // rows.
    EXPECT_EQ(List.Height(), 8 * List.UsedItemHeight() + 2 + List.HorzScrollBar().Height());
    // The list opens with the current item, 99999, as its top row, although only two more items
    // follow it.
    EXPECT_EQ(List.TopIndex(), List.ItemIndex());
    Driver.PressKey(VK_END);
    Driver.PressKey(VK_RETURN);
    EXPECT_EQ(Combo->Text(), u"") << "the empty last item";
    EXPECT_EQ(Combo->ItemIndex(), 100001);
    Combo->SetText(std::u16string(20000, u'W'));
    // The text equals the long item before the key press; with one letter more no item fits, so
    // nothing is completed.
    Driver.Type(u"W");
    EXPECT_EQ(Combo->Text().size(), 20001u) << "typing at the end of a long text";
}

// The frame around the rows takes 4 pixels in the emulated mode and 2 in the classic one. If the
// height did not allow for this, the last row would be cut and a scroll bar would appear for only
// three items.
TEST_F(XPDXComboTest, EveryRowOfAShortListShowsInEachDrawingMode) {
    for (const bool Emulated : {false, true}) {
        SCOPED_TRACE(Emulated ? "emulated" : "classic");
        // Set before the combo is created, so that the combo and its list are built and measured
        // in the mode under test.
        controls::SetOSVersion(Emulated ? controls::TOSVersion{5, 0} : controls::TOSVersion{10, 0});
        TXPDXCombobox* Combo = NewCombo(TXPComboBoxStyle::csDropDown, {u"a", u"b", u"c"});
        Combo->SetDroppedDown(true);
        TXPDXPopupListBox& List = Combo->PopupList();
        EXPECT_EQ(List.ClientHeight(), 3 * List.UsedItemHeight()) << "no row cut";
        EXPECT_FALSE(List.VertScrollBar().Visible());
        EXPECT_EQ(List.Height() - List.ClientHeight(), Emulated ? 4 : 2);
        Forms.clear();
    }
}

// The styles without an edit field must not offer commands that act on edited text, so they have
// no menu by default and ignore SelectAll.
TEST_F(XPDXComboTest, OnlyTheEditStyleOffersTheEditMenuAndCaret) {
    struct Case {
        TXPComboBoxStyle Style;
        bool EditMenu;
    };
    for (const Case& C : {Case{TXPComboBoxStyle::csDropDown, true}, Case{TXPComboBoxStyle::csDropDownList, false},
                          Case{TXPComboBoxStyle::csOwnerDrawFixed, false}}) {
        TXPDXCombobox* Combo = NewCombo(C.Style, {u"alpha", u"beta"});
        Combo->SetItemIndex(1);
        // Compares addresses: the standard menu is one shared object, not a copy for each combo.
        EXPECT_EQ(Combo->GetPopupMenu() == &TXPEditResourceManager::StandardEditPopupMenu(), C.EditMenu);
        if (!C.EditMenu) {
            EXPECT_EQ(Combo->GetPopupMenu(), nullptr);
        }
        auto* Own = new controls::TPopupMenu(Form);
        // A menu set by the program wins in all three styles, including those that have none by
        // default.
        Combo->SetPopupMenu(Own);
        EXPECT_EQ(Combo->GetPopupMenu(), Own);
        Combo->SelectAll();
        // In the edit style the 4 letters of "beta" are selected.
        EXPECT_EQ(Combo->SelLength(), C.EditMenu ? 4 : 0) << "select all only in the edit style";
        EXPECT_EQ(Combo->PopupList().Style(), C.Style == TXPComboBoxStyle::csOwnerDrawFixed
                                                  ? TXPListBoxStyle::lbOwnerDrawFixed
                                                  : TXPListBoxStyle::lbStandard);
        Forms.clear();
    }
}

} // namespace
} // namespace xpcontrols
