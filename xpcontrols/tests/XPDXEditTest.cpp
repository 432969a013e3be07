// The single-line edit driven through the input driver: typing, the maximum length, surrogate
// pairs kept whole, pasting bad text, undo, words, the clipboard and its failures, the menu's
// enabling, password and case, input-method results, text messages, the painted selection, OEM
// conversion, the font-driven height and automatic width, cells drawn for a host, and the
// transparent edit's repaint and hot tracking.
#include <gtest/gtest.h>

#include <controls/Application.h>
#include <controls/Caret.h>
#include <controls/Clipboard.h>
#include <controls/Painting.h>

#include "XPControlsFixture.h"
#include "xpcontrols/XPControlUtils.h"
#include "xpcontrols/XPEdits2.h"
#include "xpcontrols/xpdxEdit.h"

namespace xpcontrols {
namespace {

// The tests put a real edit on a form, drive it through the fixture's Driver with keys, mouse and
// composed text, and check the state it ends in. NewEdit gives each one a focused edit with its
// whole text selected, so a test that wants to add rather than replace first moves the caret. The
// clipboard, the menu items and the Changes counter are shared by the steps of a test, which makes
// the order of those steps matter. Table-driven tests usually build an edit per case and clear
// Forms at the end of it; those that keep one edit carry its state from case to case.
class XPDXEditTest : public testing::XPStartedFixture {
protected:
    // The clipboard is reached through a global accessor, so its state outlives the test. The hold
    // is released first, since the test of clipboard failures ends with it still set, and the base
    // teardown runs last.
    void TearDown() override {
        controls::Clipboard().SetHeldByOther(false);
        controls::Clipboard().Clear();
        XPStartedFixture::TearDown();
    }
    // The edit is sized, parented and filled before it takes the focus, because entering selects
    // whatever text is there. A non-empty edit therefore starts with a full selection, and the
    // first typed or pasted character replaces it.
    TXPDXEdit* NewEdit(const std::u16string& Text = u"") {
        controls::TCustomForm* Form = NewForm(300, 100);
        auto* Edit = new TXPDXEdit(Form);
        Edit->SetBounds(10, 10, 200, 21);
        Edit->SetParent(Form);
        Edit->SetText(Text);
        Edit->OnChange = [this](controls::TComponent*) { ++Changes; };
        Edit->SetFocus();
        controls::ProcessMessages();
        // Zeroed only after the messages have run, so nothing raised by the setup is counted and a
        // test can compare Changes with exact numbers.
        Changes = 0;
        return Edit;
    }
    // S_OK is expected even where the text must not change: the read-only and full-length tests
    // use this too, so a paste that inserts nothing still counts as success.
    void Paste(TXPDXEdit* Edit, const std::u16string& Text) {
        controls::Clipboard().SetAsText(Text);
        EXPECT_EQ(Edit->PasteFromClipboard(), S_OK);
    }
    // A client point in the middle of the character at Index.
    canvas::TPoint CharPoint(TXPDXEdit* Edit, std::int32_t Index) {
        // The shown text is measured, not the held one, so the point stays right under a password
        // character. The sum assumes the text is not scrolled, as FirstChar takes no part in it.
        const std::u16string& T = Edit->DisplayText();
        const std::int32_t Before = Edit->Canvas().TextWidth(std::u16string_view(T).substr(0, Index));
        // Index may equal the length, which gives a point 4 pixels past the last character, half
        // of the assumed 8. A larger Index makes substr throw.
        const std::int32_t Width = Index < static_cast<std::int32_t>(T.size())
                                       ? Edit->Canvas().TextWidth(std::u16string_view(T).substr(Index, 1))
                                       : 8;
        // Text starts one pixel inside the client area, hence the leading 1. The result is in
        // screen coordinates, which the driver's mouse calls take; a client-side user must convert
        // it back with ScreenToClient.
        return Edit->ClientToScreen({1 + Before + Width / 2, 10});
    }
    int Changes = 0;
};

// One character in two UTF-16 units. Every position, length and limit in these tests counts units,
// so this adds 2 to each.
const std::u16string Smile = u"\U0001F600";

TEST_F(XPDXEditTest, TypingReplacesTheSelectionAndReadOnlyKeepsTheText) {
    TXPDXEdit* Edit = NewEdit(u"hello");
    EXPECT_EQ(Edit->SelLength(), 5) << "entering selects all";
    Driver.Type(u"ab");
    EXPECT_EQ(Edit->Text(), u"ab");
    EXPECT_EQ(Edit->CaretPos(), 2);
    // The first letter replaces the five selected characters and the second is appended: one
    // change for each letter, with no extra one for the deletion.
    EXPECT_EQ(Changes, 2);
    EXPECT_TRUE(Edit->Modified());
    Edit->SetReadOnly(true);
    Driver.Type(u"zz\b");
    Driver.PressKey(controls::VK_DELETE);
    Paste(Edit, u"pasted");
    EXPECT_EQ(Edit->Text(), u"ab");
    Driver.PressKey(controls::VK_HOME);
    EXPECT_EQ(Edit->CaretPos(), 0);
    Edit->SelectAll();
    EXPECT_EQ(Edit->CopyToClipboard(), S_OK);
    EXPECT_EQ(controls::Clipboard().AsText(), u"ab") << "copying still works";
    // The letters typed earlier did change the text, yet no undo is offered while the edit is
    // read-only.
    EXPECT_FALSE(Edit->CanUndo());
}

// The limit caps what is inserted, never what is already held. With "abc" and a maximum of 5 there
// is room for two units, so "12" goes in. With a maximum of 4 the one free unit cannot hold a
// pair, so nothing does. Text already over the limit is left uncut, and 0 means no limit.
TEST_F(XPDXEditTest, MaximumLengthCutsWithoutSplittingPairs) {
    struct Case {
        const char* Name;
        std::u16string Start;
        std::int32_t Max;
        std::u16string Pasted, Want;
    };
    const Case Cases[] = {
        {"room-for-two", u"abc", 5, u"12345", u"abc12"},
        {"at-the-limit", u"abcde", 5, u"x", u"abcde"},
        {"below-what-is-held", u"abcdef", 3, u"x", u"abcdef"},
        {"pair-would-split", u"abc", 4, Smile, u"abc"},
        {"pair-fits", u"ab", 4, Smile + u"x", u"ab" + Smile},
        {"no-limit", u"ab", 0, std::u16string(10000, u'z'), u"ab" + std::u16string(10000, u'z')},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TXPDXEdit* Edit = NewEdit(C.Start);
        Edit->SetMaxLength(C.Max);
        // Drops the selection made on entry; otherwise the paste would replace the starting text
        // and the room left would be different.
        Driver.PressKey(controls::VK_END);
        Paste(Edit, C.Pasted);
        EXPECT_EQ(Edit->Text(), C.Want);
        EXPECT_EQ(Edit->CaretPos(), static_cast<std::int32_t>(C.Want.size()));
        Forms.clear();
    }
}

// In the starting text "a" is at 0, the pair at 1 and 2, "b" at 3, and the end is 4. The caret may
// stand at 0, 1, 3 or 4 but not at 2, so Left goes from 4 to 3 and then straight to 1.
TEST_F(XPDXEditTest, CaretStepsBackspaceAndDeleteKeepPairsWhole) {
    TXPDXEdit* Edit = NewEdit(u"a" + Smile + u"b");
    Driver.PressKey(controls::VK_END);
    struct Step {
        int Key;
        std::int32_t Caret;
    };
    for (const Step& S : {Step{controls::VK_LEFT, 3}, Step{controls::VK_LEFT, 1}, Step{controls::VK_RIGHT, 3},
                          Step{controls::VK_LEFT, 1}, Step{controls::VK_LEFT, 0}}) {
        Driver.PressKey(S.Key);
        EXPECT_EQ(Edit->CaretPos(), S.Caret);
    }
    Driver.KeyDown(controls::VK_SHIFT);
    Driver.PressKey(controls::VK_RIGHT);
    Driver.PressKey(controls::VK_RIGHT);
    Driver.KeyUp(controls::VK_SHIFT);
    EXPECT_EQ(Edit->SelText(), u"a" + Smile);
    // With 0 to 3 selected and the caret at 3, Left steps back from the caret to 1 instead of
    // collapsing to the selection's start. Delete then removes the pair; from 0 it would have
    // removed the "a".
    Driver.PressKey(controls::VK_LEFT);
    Driver.PressKey(controls::VK_DELETE);
    EXPECT_EQ(Edit->Text(), u"ab");
    Edit->SetText(u"x" + Smile);
    // Setting the text of a focused edit leaves the caret at the end with nothing selected, so the
    // backspace takes only the pair and the "x" stays.
    Driver.Type(u"\b");
    EXPECT_EQ(Edit->Text(), u"x");
    Edit->SetSelStart(0);
    Edit->SetText(Smile + Smile);
    Edit->SetSelStart(1);
    EXPECT_EQ(Edit->SelStart(), 0) << "a position inside a pair moves to its start";
    // A length of 1 would end inside the pair, so the selection is widened to take in both halves.
    Edit->SetSelLength(1);
    EXPECT_EQ(Edit->SelText(), Smile);
}

// A typed high half has to wait for its low half. The stray low half has no partner and the high
// half is followed by "d", so both vanish while "c" and "d" go in. Pasted text differs: there a
// lone half becomes U+FFFD.
TEST_F(XPDXEditTest, TypedPairsJoinAndLoneHalvesAreDropped) {
    TXPDXEdit* Edit = NewEdit();
    Driver.Type(u"a" + Smile + u"b");
    EXPECT_EQ(Edit->Text(), u"a" + Smile + u"b");
    Driver.Type(std::u16string{char16_t(0xDC00), u'c', char16_t(0xD83D), u'd'});
    EXPECT_EQ(Edit->Text(), u"a" + Smile + u"bcd");
}

TEST_F(XPDXEditTest, PastedControlCharactersAndBrokenTextAreCleaned) {
    struct Case {
        const char* Name;
        std::u16string Pasted, Want;
    };
    // Replacement is one for one, so a carriage return and line feed leave two spaces. The string
    // with the embedded zero is built with an explicit length, as the plain literal would stop at
    // the zero and never test the cut.
    const Case Cases[] = {
        {"tab", u"a\tb", u"a b"},
        {"crlf", u"x\r\ny", u"x  y"},
        {"nul-ends-the-text", std::u16string(u"p\0q", 3), u"p"},
        {"lone-high", std::u16string{u'm', char16_t(0xD800), u'n'}, u"m\uFFFDn"},
        {"lone-low", std::u16string{char16_t(0xDFFF)}, u"\uFFFD"},
        {"empty", u"", u""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TXPDXEdit* Edit = NewEdit();
        Paste(Edit, C.Pasted);
        EXPECT_EQ(Edit->Text(), C.Want);
        Forms.clear();
    }
}

// The three typed letters form one undo step. Undo swaps the current text with the kept one, so a
// second undo acts as redo. The first comes as the Ctrl+Z character, the second as Alt+Backspace.
TEST_F(XPDXEditTest, UndoReturnsToTheTextBeforeTheFirstChangeAndBack) {
    TXPDXEdit* Edit = NewEdit(u"abc");
    Driver.PressKey(controls::VK_END);
    Driver.Type(u"xyz");
    EXPECT_TRUE(Edit->CanUndo());
    Driver.Type(u"\x1A");
    EXPECT_EQ(Edit->Text(), u"abc");
    // The restored text comes back fully selected, although the caret stood at the end with no
    // selection before the typing.
    EXPECT_EQ(Edit->SelText(), u"abc");
    Driver.KeyDown(controls::VK_MENU);
    Driver.PressKey(controls::VK_BACK);
    Driver.KeyUp(controls::VK_MENU);
    EXPECT_EQ(Edit->Text(), u"abcxyz");
    Edit->SetText(u"new");
    EXPECT_FALSE(Edit->CanUndo()) << "setting the text is an undo point";
}

// Words start at 0, 5 and 9 and the text ends at 14. Ctrl+Right skips the spaces, both of them
// after "one", and lands on the next word's start, or on the end of the text when no word follows.
TEST_F(XPDXEditTest, WordsByKeysAndDoubleClicks) {
    TXPDXEdit* Edit = NewEdit(u"one  two three");
    Driver.PressKey(controls::VK_HOME);
    Driver.KeyDown(controls::VK_CONTROL);
    Driver.PressKey(controls::VK_RIGHT);
    EXPECT_EQ(Edit->CaretPos(), 5);
    Driver.PressKey(controls::VK_RIGHT);
    EXPECT_EQ(Edit->CaretPos(), 9);
    Driver.PressKey(controls::VK_RIGHT);
    EXPECT_EQ(Edit->CaretPos(), 14);
    Driver.PressKey(controls::VK_LEFT);
    EXPECT_EQ(Edit->CaretPos(), 9);
    Driver.PressKey(controls::VK_LEFT);
    EXPECT_EQ(Edit->CaretPos(), 5);
    Driver.KeyUp(controls::VK_CONTROL);

    struct Case {
        const char* Name;
        std::u16string Text;
        std::int32_t At;
        std::u16string Word;
    };
    // A double click on a space takes the word before it, and only when there is none, as with
    // leading spaces, the word after it. The spaces are never part of the selection. Position 9 in
    // the third case is the end of the text.
    const Case Cases[] = {{"on-a-space", u"a b", 1, u"a"},
                          {"on-a-letter", u"ab cd", 4, u"cd"},
                          {"after-trailing-spaces", u"foo bar  ", 9, u"bar"},
                          {"leading-spaces", u"   x", 1, u"x"}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Edit->SetText(C.Text);
        Driver.DoubleClick(CharPoint(Edit, C.At));
        EXPECT_EQ(Edit->SelText(), C.Word);
        EXPECT_EQ(Edit->CaretPos(), Edit->SelStart() + Edit->SelLength());
    }
}

// The plain click at 2 sets the anchor, and the shifted click moves only the other end, giving 2
// to 6. A new press without Shift sets a new anchor, so the drag from 1 to 4 does not extend the
// old selection.
TEST_F(XPDXEditTest, ShiftClickExtendsFromTheAnchor) {
    TXPDXEdit* Edit = NewEdit(u"abcdefgh");
    Driver.Click(CharPoint(Edit, 2));
    EXPECT_EQ(Edit->CaretPos(), 2);
    EXPECT_EQ(Edit->SelLength(), 0);
    Driver.KeyDown(controls::VK_SHIFT);
    Driver.Click(CharPoint(Edit, 6));
    Driver.KeyUp(controls::VK_SHIFT);
    EXPECT_EQ(Edit->SelText(), u"cdef");
    Driver.MouseDown(controls::TMouseButton::mbLeft, CharPoint(Edit, 1));
    Driver.MouseMove(CharPoint(Edit, 4));
    Driver.MouseUp(controls::TMouseButton::mbLeft, CharPoint(Edit, 4));
    EXPECT_EQ(Edit->SelText(), u"bcd") << "dragging selects";
    Edit->SetSelText(u"XY");
    EXPECT_EQ(Edit->Text(), u"aXYefgh");
    // The selection is set anew over "XYe" in "aXYefgh"; clearing it leaves "afgh".
    Edit->SetSelStart(1);
    Edit->SetSelLength(3);
    Edit->ClearSelection();
    EXPECT_EQ(Edit->Text(), u"afgh");
}

TEST_F(XPDXEditTest, PasswordMasksAndCaseConverts) {
    TXPDXEdit* Edit = NewEdit(u"secret");
    Edit->SetPasswordChar(u'*');
    EXPECT_EQ(Edit->DisplayText(), u"******");
    controls::Clipboard().SetAsText(u"before");
    Edit->SelectAll();
    // Copy and cut both report success while masked, so a caller cannot tell from the result that
    // the clipboard was left alone.
    EXPECT_EQ(Edit->CopyToClipboard(), S_OK);
    EXPECT_EQ(Edit->CutToClipboard(), S_OK);
    EXPECT_EQ(controls::Clipboard().AsText(), u"before") << "a password is never copied";
    Edit->SetPasswordChar(0);
    Edit->SetCharCase(TEditCharCase::ecUpperCase);
    Driver.Type(u"ab\u00e9");
    EXPECT_EQ(Edit->Text(), u"AB\u00C9");
    // Taken after the typing, so the comparison covers only the conversion of the held text, which
    // must not fire OnChange.
    const int ChangesBefore = Changes;
    Edit->SetCharCase(TEditCharCase::ecLowerCase);
    EXPECT_EQ(Edit->Text(), u"ab\u00e9") << "the held text takes the new case";
    EXPECT_EQ(Changes, ChangesBefore) << "a case change is no text change";
    Driver.Type(u"CD");
    EXPECT_EQ(Edit->Text(), u"ab\u00e9cd");
    Edit->SetCharCase(TEditCharCase::ecNormal);
    EXPECT_EQ(Edit->Text(), u"ab\u00e9cd") << "normal case keeps the text as it is";
}

// The same failure has two forms: a direct call returns E_FAIL, while the key path has no caller
// to return to and ends in the application's exception handler.
TEST_F(XPDXEditTest, ClipboardFailuresAreResultsOrRaisedFromTheKeyboard) {
    TXPDXEdit* Edit = NewEdit(u"keep");
    Edit->SelectAll();
    controls::Clipboard().SetHeldByOther(true);
    EXPECT_EQ(Edit->PasteFromClipboard(), E_FAIL);
    EXPECT_EQ(Edit->CutToClipboard(), E_FAIL);
    EXPECT_EQ(Edit->Text(), u"keep") << "a failed cut deletes nothing";
    int Raised = 0;
    controls::Application().OnException = [&](std::exception_ptr) { ++Raised; };
    // This is the Ctrl+V character. All the text is still selected, so the unchanged "keep" also
    // shows that a failed paste does not delete the selection first.
    Driver.Type(u"\x16");
    EXPECT_EQ(Raised, 1);
    EXPECT_EQ(Edit->Text(), u"keep");
}

TEST_F(XPDXEditTest, MenuIsEnabledForTheEditsState) {
    TXPDXEdit* Edit = NewEdit(u"text");
    controls::Clipboard().Clear();
    Edit->SelectAll();
    using M = TXPEditResourceManager;
    struct Case {
        const char* Name;
        std::function<void()> Arrange;
        bool Undo, Cut, Paste, SelectAll;
    };
    // The cases share one edit and run in order, each starting from the state the last one left.
    // Select-all is off in the first because everything is already selected, and paste is off
    // until the third case puts text on the clipboard.
    const Case Cases[] = {
        {"all-selected", [] {}, false, true, false, false},
        {"nothing-selected", [&] { Edit->SetSelStart(1); }, false, false, false, true},
        {"after-typing-with-clipboard",
         [&] {
             Driver.Type(u"x");
             controls::Clipboard().SetAsText(u"c");
         },
         true, false, true, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        C.Arrange();
        // This call has to come before the item checks: the menu items are shared by the edits,
        // and asking an edit for its menu sets their enabled flags and target for that edit.
        EXPECT_EQ(Edit->GetPopupMenu(), &M::StandardEditPopupMenu());
        EXPECT_EQ(M::MenuItemUndo().Enabled(), C.Undo);
        EXPECT_EQ(M::MenuItemCut().Enabled(), C.Cut);
        EXPECT_EQ(M::MenuItemCopy().Enabled(), C.Cut);
        EXPECT_EQ(M::MenuItemDelete().Enabled(), C.Cut);
        EXPECT_EQ(M::MenuItemPaste().Enabled(), C.Paste);
        EXPECT_EQ(M::MenuItemSelectAll().Enabled(), C.SelectAll);
        EXPECT_EQ(M::MenuItemCut().Target(), Edit);
    }
    M::MenuItemSelectAll().OnClick(&M::MenuItemSelectAll(), Edit);
    EXPECT_EQ(Edit->SelLength(), static_cast<std::int32_t>(Edit->Text().size()));
}

TEST_F(XPDXEditTest, InputMethodResultsGoInOnce) {
    TXPDXEdit* Edit = NewEdit();
    Driver.Compose(u"k" + Smile + u"j");
    EXPECT_EQ(Edit->Text(), u"k" + Smile + u"j");
    // The whole result of four units arrives as a single change, unlike typing, where each letter
    // counts.
    EXPECT_EQ(Changes, 1);
    Driver.Type(u"!");
    EXPECT_EQ(Edit->Text(), u"k" + Smile + u"j!");
}

TEST_F(XPDXEditTest, TextMessagesAndALongTextFromCode) {
    TXPDXEdit* Edit = NewEdit();
    Edit->SetMaxLength(3);
    EXPECT_EQ(Edit->Perform(controls::WM_SETTEXT, 0, reinterpret_cast<controls::LPARAM>(u"longer than three")), 1);
    EXPECT_EQ(Edit->Text(), u"longer than three") << "the limit is for typing";
    // The held 17 units already exceed the limit of 3, so the letter is refused and nothing is
    // trimmed.
    Driver.Type(u"z");
    EXPECT_EQ(Edit->Text().size(), 17u);
    EXPECT_EQ(Edit->Perform(controls::WM_GETTEXTLENGTH, 0, 0), 17);
    std::u16string Buffer(8, u'#');
    // The size passed counts the terminator: 5 gives four characters and a zero, and the result is
    // 4. The "#" marks after it show that nothing is written beyond that, and a size of 0 writes
    // nothing at all.
    EXPECT_EQ(Edit->Perform(controls::WM_GETTEXT, 5, reinterpret_cast<controls::LPARAM>(Buffer.data())), 4);
    EXPECT_EQ(Buffer, std::u16string(u"long\0###", 8));
    EXPECT_EQ(Edit->Perform(controls::WM_GETTEXT, 0, reinterpret_cast<controls::LPARAM>(Buffer.data())), 0);
    EXPECT_EQ(Buffer, std::u16string(u"long\0###", 8));
    Edit->SetMaxLength(0);
    Edit->SetText(std::u16string(100000, u'w'));
    Driver.PressKey(controls::VK_END);
    EXPECT_GT(Edit->FirstChar(), 0) << "the caret at the end scrolls the text";
    Driver.PressKey(controls::VK_HOME);
    EXPECT_EQ(Edit->FirstChar(), 0);
}

TEST_F(XPDXEditTest, SelectionIsPaintedOnlyWhileFocusedUnlessKept) {
    TXPDXEdit* Edit = NewEdit(u"WWWWWWWW");
    Edit->SetSelStart(0);
    Edit->SetSelLength(4);
    controls::ProcessMessages();
    const canvas::TPoint O = Edit->ClientOffset();
    // The captured image covers the whole window, so the client offset is added to a client point.
    // Characters 1 and 6 lie inside and outside the selected range of 0 to 4.
    auto PixelAt = [&](std::int32_t Char) {
        canvas::TBitmap32 Shot = controls::CaptureWindow(*Edit);
        const canvas::TPoint P = Edit->ScreenToClient(CharPoint(Edit, Char));
        // The top text row: inside the cell, above most glyphs.
        return canvas::PixelToColor(Shot.Pixel(O.X + P.X, O.Y + 2));
    };
    EXPECT_EQ(PixelAt(1), canvas::ColorToRGB(XPSelectionColor()));
    EXPECT_EQ(PixelAt(6), canvas::ColorToRGB(XPWindowColor()));
    auto* Other = new TXPDXEdit(Edit->Parent());
    Other->SetParent(Edit->Parent());
    Other->SetBounds(10, 50, 50, 21);
    Other->SetFocus();
    controls::ProcessMessages();
    EXPECT_EQ(PixelAt(1), canvas::ColorToRGB(XPWindowColor())) << "hidden without the focus";
    Edit->SetHideSelection(false);
    Edit->Invalidate();
    controls::ProcessMessages();
    EXPECT_EQ(PixelAt(1), canvas::ColorToRGB(XPSelectionColor()));
}

TEST_F(XPDXEditTest, OemConversionKeepsTheCodePagesCharactersOnly) {
    struct Case {
        const char* Name;
        std::u16string In, Out;
    };
    // The expected text of the "missing" case is split into two literals because a question mark
    // pair followed by an exclamation mark is a trigraph in older C++ and could turn into another
    // character.
    const Case Cases[] = {
        {"ascii", u"abc 123", u"abc 123"},
        {"upper-half", u"\u00C7a \u00BD \u2264 \u221E \u25A0 50\u00B0",
         u"\u00C7a \u00BD \u2264 \u221E \u25A0 50\u00B0"},
        {"missing", u"\u00C1\u20AC!",
         u"?"
         u"?!"},
        {"pair-is-one-character", u"a" + Smile + u"b", u"a?b"},
        {"lone-halves", std::u16string(u"x") + char16_t(0xD800) + u"y" + char16_t(0xDC00), u"x?y?"},
        {"empty", u"", u""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TXPDXEdit* Edit = NewEdit();
        Edit->SetOEMConvert(true);
        Edit->SetText(C.In);
        EXPECT_EQ(Edit->Text(), C.Out);
        Forms.clear();
    }
    TXPDXEdit* Edit = NewEdit();
    Edit->SetOEMConvert(true);
    // A typed pair must be joined before it is converted, or it would give two question marks of
    // its own. The three characters here give the kept letter and one mark for each of the others.
    Driver.Type(u"\u00E9\u20AC" + Smile);
    EXPECT_EQ(Edit->Text(), u"\u00E9??") << "typed text is converted too";
    Edit->SetOEMConvert(false);
    Edit->SetText(u"\u20AC");
    EXPECT_EQ(Edit->Text(), u"\u20AC");
}

// The needed height is the font's height plus 2 above and 2 below, and 4 more with a border.
// Auto-size sets exactly that in both directions; without it the height only grows, so 40 stays
// for the small font while 10 is raised for the large one.
TEST_F(XPDXEditTest, HeightFollowsTheFontAndTheBorder) {
    struct Case {
        const char* Name;
        std::int32_t FontHeight;
        bool AutoSize, SingleBorder;
        std::int32_t StartHeight;
        bool KeepsStart;
    };
    const Case Cases[] = {
        {"auto-small", -11, true, false, 40, false},         {"auto-large", -24, true, false, 10, false},
        {"auto-border", -11, true, true, 40, false},         {"fixed-taller-stays", -11, false, false, 40, true},
        {"fixed-lower-grows", -24, false, false, 10, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TXPDXEdit* Edit = NewEdit(u"Text");
        Edit->SetAutoSize(C.AutoSize);
        Edit->SetBorderStyle(C.SingleBorder ? TBorderStyle::bsSingle : TBorderStyle::bsNone);
        canvas::TFont F = Edit->Font();
        // Sizing is triggered by a font change, so the edit first gets a height that no case uses.
        // Each case's own font is then a real change, made after the starting height is set.
        F.Height = -15;
        Edit->SetFont(F);
        Edit->SetHeight(C.StartHeight);
        F.Height = C.FontHeight;
        Edit->SetFont(F);
        controls::ProcessMessages();
        ASSERT_GT(Edit->FontHeight(), 0);
        const std::int32_t Needed = 2 + Edit->FontHeight() + 2 + (C.SingleBorder ? 4 : 0);
        EXPECT_EQ(Edit->Height(), C.KeepsStart ? C.StartHeight : Needed);
        if (C.SingleBorder) {
            EXPECT_EQ(Edit->ClientRect().Height(), Needed - 4) << "the border is a frame outside the client";
        }
        Forms.clear();
    }
    TXPDXEdit* Edit = NewEdit(u"Text");
    Edit->SetAutoSize(false);
    Edit->SetHeight(60);
    Edit->SetAutoSize(true);
    EXPECT_EQ(Edit->Height(), 4 + Edit->FontHeight()) << "turning auto-size on sizes again";
}

TEST_F(XPDXEditTest, AutoWidthHoldsTheWholeText) {
    // It has neither owner nor parent, so the test deletes it itself. Having no window, it cannot
    // measure text and falls back to its width.
    auto* Loose = new TXPDXEdit(nullptr);
    Loose->SetWidth(77);
    Loose->SetText(u"some text");
    EXPECT_EQ(Loose->GetAutoWidth(), 77) << "without a window: the current width";
    delete Loose;

    TXPDXEdit* Edit = NewEdit(u"");
    EXPECT_EQ(Edit->GetAutoWidth(), 2);
    Edit->SetText(u"iii");
    const std::int32_t Narrow = Edit->GetAutoWidth();
    Edit->SetText(u"WWW");
    const std::int32_t Wide = Edit->GetAutoWidth();
    EXPECT_LT(Narrow, Wide);
    const std::int32_t TextWidth = Edit->Canvas().TextWidth(u"WWW");
    // The width is the text plus the 2 pixels an empty edit needs, with 2 either way allowed for
    // glyphs that measure differently.
    EXPECT_GE(Wide, TextWidth + 2 - 2);
    EXPECT_LE(Wide, TextWidth + 2 + 2);
    Edit->SetBorderStyle(TBorderStyle::bsSingle);
    // The border adds 2 to the width, one for each side, whereas it adds 4 to the height.
    EXPECT_EQ(Edit->GetAutoWidth(), Wide + 2) << "a single border on both sides";
    Edit->SetText(u"W" + Smile);
    EXPECT_GT(Edit->GetAutoWidth(), 0) << "a pair at the end is measured as one character";
}

TEST_F(XPDXEditTest, ClientAreaOfACellIsDrawnInsideItsInsetWithItsLayout) {
    // The box of the pixels that are not the background.
    auto InkBox = [](const canvas::TBitmap32& B, canvas::TPixel Back) {
        // Starts inside out, so any pixel found pulls the edges in and a blank image returns Left
        // greater than Right, which the undrawn case relies on. Right and Bottom are exclusive.
        canvas::TRect R{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (std::int32_t Y = 0; Y < B.Height(); ++Y)
            for (std::int32_t X = 0; X < B.Width(); ++X)
                if (B.Pixel(X, Y) != Back)
                    R = {std::min(R.Left, X), std::min(R.Top, Y), std::max(R.Right, X + 1), std::max(R.Bottom, Y + 1)};
        return R;
    };
    const canvas::TPixel White = canvas::RgbToPixel(canvas::clWhite);
    struct Case {
        const char* Name;
        TdxViewData Data;
        bool Drawn;
    };
    TdxViewData Base;
    Base.Value = u"Cell";
    Base.CellRect = {10, 10, 190, 40};
    Base.TextColor = canvas::clBlack;
    Base.BackColor = canvas::clWhite;
    auto With = [&](auto Change) {
        TdxViewData D = Base;
        Change(D);
        return D;
    };
    const Case Cases[] = {
        {"plain", Base, true},
        {"active-editor", With([](TdxViewData& D) { D.DrawnByActiveEditor = true; }), false},
        {"inner", With([](TdxViewData& D) { D.InnerStyle = true; }), true},
        {"margins", With([](TdxViewData& D) { D.LeftMargin = 20, D.TopMargin = 5; }), true},
        {"right", With([](TdxViewData& D) { D.Alignment = TdxTextAlignment::taRight; }), true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        canvas::TBitmap Bitmap(200, 50);
        Bitmap.Canvas().Brush().Color = canvas::clWhite;
        Bitmap.Canvas().FillRect({0, 0, 200, 50});
        // A working copy is needed because drawing also writes results, such as the line count and
        // drawn height, into the data.
        TdxViewData D = C.Data;
        EXPECT_EQ(TCustomXPDXEdit::DrawClientArea(Bitmap.Canvas(), D), C.Drawn);
        const canvas::TRect Ink = InkBox(Bitmap.Image(), White);
        if (!C.Drawn) {
            EXPECT_GT(Ink.Left, Ink.Right) << "nothing drawn";
            continue;
        }
        const canvas::TRect Cell = D.CellRect;
        // The margins are added to the inset: with a left margin of 20, ink may not start before
        // 10 + 1 + 20 = 31.
        const std::int32_t Inset = D.InnerStyle ? 2 : 1;
        EXPECT_GE(Ink.Left, Cell.Left + Inset + D.LeftMargin);
        EXPECT_GE(Ink.Top, Cell.Top + Inset + D.TopMargin);
        EXPECT_LE(Ink.Right, Cell.Right - Inset - D.RightMargin);
        if (D.Alignment == TdxTextAlignment::taRight) {
            EXPECT_GT(Ink.Left, (Cell.Left + Cell.Right) / 2);
        } else {
            // The 4 pixels allow for the blank space at the left of the first glyph; they still
            // prove the text is not centred or pushed right.
            EXPECT_LT(Ink.Left, Cell.Left + Inset + D.LeftMargin + 4);
        }
    }

    // Measuring a wrapped value in a narrow cell.
    canvas::TBitmap Bitmap(200, 200);
    TdxViewData D = Base;
    D.Value = u"one two three four five";
    D.CellRect = {0, 0, 50, 200};
    D.WordWrap = true;
    D.CalcHeight = true;
    D.TopMargin = 3;
    ASSERT_TRUE(TCustomXPDXEdit::DrawClientArea(Bitmap.Canvas(), D));
    // The line height must be measured in the font the value was drawn with, or the product below
    // would not match.
    Bitmap.Canvas().Font() = D.Font;
    const std::int32_t Line = Bitmap.Canvas().TextHeight(u"Wg");
    EXPECT_GE(D.LineCount, 2);
    EXPECT_EQ(D.DrawnHeight, D.LineCount * Line - 5);
}

TEST_F(XPDXEditTest, TransparentEditRepaintsWhatLiesBehindAndHotTracks) {
    TXPDXEdit* Edit = NewEdit(u"under");
    controls::TWinControl* Form = Edit->Parent();
    auto* Overlapping = new TXPDXEdit(Form);
    Overlapping->SetBounds(100, 15, 150, 21);
    Overlapping->SetParent(Form);
    auto* Apart = new TXPDXEdit(Form);
    Apart->SetBounds(10, 60, 50, 21);
    Apart->SetParent(Form);
    Edit->SetTransparent(true);
    Edit->SetHotTrack(true);
    // Flushes the repaints left from the setup, so the update regions checked next come from the
    // Invalidate call alone. They have to be read before messages run again, as painting empties
    // them.
    controls::ProcessMessages();
    Edit->Invalidate();
    EXPECT_FALSE(Form->UpdateRegion().IsEmpty()) << "the parent repaints behind the edit";
    EXPECT_TRUE(Form->UpdateRegion().Contains(Edit->Left() + 2, Edit->Top() + 2));
    EXPECT_FALSE(Overlapping->UpdateRegion().IsEmpty()) << "a window below the edit repaints too";
    EXPECT_TRUE(Apart->UpdateRegion().IsEmpty());
    controls::ProcessMessages();

    Driver.MouseMove(Edit->ClientToScreen({3, 3}));
    EXPECT_TRUE(Edit->Font().Underline) << "hot";
    Driver.MouseMove(Apart->ClientToScreen({3, 3}));
    EXPECT_FALSE(Edit->Font().Underline);
    // Hot tracking itself stays switched on here; the missing underline comes from the lost
    // transparency alone.
    Edit->SetTransparent(false);
    Driver.MouseMove(Edit->ClientToScreen({3, 3}));
    EXPECT_FALSE(Edit->Font().Underline) << "only a transparent edit hot-tracks";
}

} // namespace
} // namespace xpcontrols
