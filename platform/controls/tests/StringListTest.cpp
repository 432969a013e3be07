// The UTF-16 string list: order, duplicates, case, update brackets and the change event, and the
// overridable slots; and the case rules it sorts by.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "controls/StringList.h"
#include "controls/TextCase.h"

namespace controls {
namespace {

// Copies out the texts in list order, so that a whole list can be compared in one check.
std::vector<std::u16string> Texts(const TStringList& L) {
    std::vector<std::u16string> Out;
    for (std::int32_t I = 0; I < L.Count(); ++I)
        Out.push_back(L.Strings(I));
    return Out;
}

TEST(TextCaseTest, LowerCasesLettersOneToOneAndKeepsLoneHalves) {
    struct Case {
        std::u16string In, Out;
    };
    // One to one means the number of UTF-16 units stays the same. A lone surrogate half is passed
    // through, and the letter after it is still lower-cased.
    const std::vector<Case> Cases = {
        {u"", u""},
        {u"ABC xyz 09", u"abc xyz 09"},
        {u"\u00C4\u00D6\u00DC\u0130", u"\u00E4\u00F6\u00FCi"}, // dotted capital I maps to plain i, one to one
        {u"\u0391\u03A9", u"\u03B1\u03C9"},
        {u"\U00010400x", u"\U00010428x"}, // a pair lower-cased as one character
        {std::u16string(1, char16_t(0xD801)) + u"A", std::u16string(1, char16_t(0xD801)) + u"a"},
        {std::u16string(1, char16_t(0xDC00)), std::u16string(1, char16_t(0xDC00))},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(LowerCaseText(C.In), C.Out);
}

TEST(TextCaseTest, ComparesByCodePointWithOrWithoutCase) {
    struct Case {
        std::u16string A, B;
        bool CaseSensitive;
        int Expected;
    };
    // With case, the code points decide: "abc" is greater than "ABC" because a is 0x61 and A is
    // 0x41. A text that is the beginning of another sorts first.
    const std::vector<Case> Cases = {
        {u"", u"", false, 0},
        {u"", u"a", false, -1},
        {u"abc", u"ABC", false, 0},
        {u"abc", u"ABC", true, 1},
        {u"ab", u"abc", true, -1},
        {u"\u00E4", u"\u00C4", false, 0},
        // A character beyond the first plane sorts after U+FFFD although its first unit is smaller.
        {u"\U0001F600", u"\uFFFD", true, 1},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(CompareTexts(C.A, C.B, C.CaseSensitive), C.Expected);
        // Swapping the texts must exactly reverse the sign; a sort relies on both directions
        // agreeing.
        EXPECT_EQ(CompareTexts(C.B, C.A, C.CaseSensitive), -C.Expected);
    }
}

TEST(StringListTest, SortedListsFindTheirPlaceUnderEachDuplicateRule) {
    struct Case {
        TDuplicates Duplicates;
        bool Throws;
        std::int32_t AddedAt;
        std::vector<std::u16string> After;
    };
    // "BETA" equals "Beta" without case. dupIgnore returns the index of the text already there, 1,
    // and adds nothing. dupAccept puts the new text at 1, before its equal. dupError throws, so
    // its -1 is never compared.
    const std::vector<Case> Cases = {
        {TDuplicates::dupIgnore, false, 1, {u"apple", u"Beta", u"gamma"}},
        {TDuplicates::dupAccept, false, 1, {u"apple", u"BETA", u"Beta", u"gamma"}},
        {TDuplicates::dupError, true, -1, {u"apple", u"Beta", u"gamma"}},
    };
    for (const Case& C : Cases) {
        TStringList L;
        L.SetDuplicates(C.Duplicates);
        // Sorted from the start, so each Add finds its own place. The texts come in falling order,
        // and each one lands at 0.
        L.SetSorted(true);
        EXPECT_EQ(L.Add(u"gamma"), 0);
        EXPECT_EQ(L.Add(u"Beta"), 0);
        EXPECT_EQ(L.Add(u"apple"), 0);
        if (C.Throws) {
            EXPECT_THROW(L.Add(u"BETA"), EStringListError);
        } else {
            EXPECT_EQ(L.Add(u"BETA"), C.AddedAt);
        }
        EXPECT_EQ(Texts(L), C.After);
        // "gamma" is last under every rule, so its index is the count less one: 2, or 3 where the
        // duplicate was accepted.
        EXPECT_EQ(L.IndexOf(u"GAMMA"), static_cast<std::int32_t>(C.After.size()) - 1);
        EXPECT_EQ(L.IndexOf(u"delta"), -1);
    }
}

TEST(StringListTest, CaseSensitivityDecidesEqualityAndSortsAgain) {
    TStringList L;
    L.SetDuplicates(TDuplicates::dupAccept);
    for (const char16_t* S : {u"b", u"B", u"a", u"A"})
        L.Add(S);
    EXPECT_EQ(L.IndexOf(u"A"), 2); // unsorted, no case: the first equal text
    L.SetCaseSensitive(true);
    // With case, the "a" at 2 no longer matches and the search goes on to 3.
    EXPECT_EQ(L.IndexOf(u"A"), 3);
    L.SetSorted(true);
    EXPECT_EQ(Texts(L), (std::vector<std::u16string>{u"A", u"B", u"a", u"b"}));
    // Changing the case rule on a sorted list sorts it again at once, starting from A, B, a, b.
    L.SetCaseSensitive(false);
    // Equal texts keep their order when the list sorts again.
    EXPECT_EQ(Texts(L), (std::vector<std::u16string>{u"A", u"a", u"B", u"b"}));
    std::int32_t Index = -1;
    EXPECT_FALSE(L.Find(u"ab", Index));
    // When Find fails, Index is the place where the text would go: "ab" comes after "A" and "a"
    // and before "B", which is 2.
    EXPECT_EQ(Index, 2);
}

TEST(StringListTest, BadIndexesAndSortedMisuseRaiseAndChangeNothing) {
    TStringList L;
    TObject Object;
    L.AddObject(u"one", &Object);
    L.Add(u"two");
    // Taken once and compared after both groups of failing calls, so any partial change would
    // show.
    const std::vector<std::u16string> Before = Texts(L);
    EXPECT_THROW(L.Strings(2), EStringListError);
    EXPECT_THROW(L.Strings(-1), EStringListError);
    EXPECT_THROW(L.Objects(INT32_MAX), EStringListError);
    EXPECT_THROW(L.SetStrings(-5, u"x"), EStringListError);
    EXPECT_THROW(L.SetObjects(2, nullptr), EStringListError);
    // The count is 2, so 3 is one past the last allowed place; inserting at the count itself is
    // valid and appends.
    EXPECT_THROW(L.Insert(3, u"x"), EStringListError);
    EXPECT_THROW(L.Insert(-1, u"x"), EStringListError);
    EXPECT_THROW(L.Delete(2), EStringListError);
    EXPECT_THROW(L.Exchange(0, 2), EStringListError);
    EXPECT_THROW(L.Move(0, 2), EStringListError);
    EXPECT_THROW(L.Move(INT32_MIN, 0), EStringListError);
    EXPECT_EQ(Texts(L), Before);
    EXPECT_EQ(L.Objects(0), &Object);
    // "one" and "two" are already in order, so sorting moves nothing and Before still applies.
    L.SetSorted(true);
    // The indexes here are valid. The calls fail because a sorted list chooses the places itself,
    // and each of them would let the caller decide.
    EXPECT_THROW(L.Insert(0, u"x"), EStringListError);
    EXPECT_THROW(L.SetStrings(0, u"x"), EStringListError);
    EXPECT_THROW(L.Move(0, 1), EStringListError);
    EXPECT_EQ(Texts(L), Before);
    EXPECT_EQ(L.Objects(0), &Object);
    // A call that throws must not leave an update bracket open, or later change events would be
    // held back.
    EXPECT_EQ(L.UpdateCount(), 0);
}

TEST(StringListTest, EditsKeepTextsAndObjectsTogether) {
    TObject A, B, C;
    TStringList L;
    L.AddObject(u"a", &A);
    L.AddObject(u"b", &B);
    L.InsertObject(0, u"c", &C);
    L.Insert(3, u"");
    L.Exchange(0, 2);
    L.Move(3, 0);
    // Step by step: a b, then c a b, then c a b and the empty text, then b a c and the empty text
    // after the exchange. Moving index 3 to 0 brings the empty text to the front.
    EXPECT_EQ(Texts(L), (std::vector<std::u16string>{u"", u"b", u"a", u"c"}));
    // Insert without an object leaves the slot's object null, and that null moves along with its
    // text.
    EXPECT_EQ(L.Objects(0), nullptr);
    EXPECT_EQ(L.Objects(1), &B);
    EXPECT_EQ(L.Objects(3), &C);
    L.Delete(1);
    EXPECT_EQ(L.Objects(1), &A);
    TStringList Copy;
    Copy.Add(u"old");
    Copy.Assign(L);
    EXPECT_EQ(Texts(Copy), Texts(L));
    EXPECT_EQ(Copy.Objects(2), &C);
    // Assigning a list to itself must keep its entries; emptying the target before copying would
    // lose them.
    Copy.Assign(Copy);
    EXPECT_EQ(Copy.Count(), 3);
}

TEST(StringListTest, ChangeEventsFireOncePerChangeAndOncePerBracket) {
    TStringList L;
    int Changes = 0, Changings = 0;
    L.OnChange = [&](TStringList* Sender) {
        EXPECT_EQ(Sender, &L);
        ++Changes;
    };
    L.OnChanging = [&](TStringList*) { ++Changings; };
    L.Add(u"x");
    L.SetStrings(0, u"y");
    // The object was null already, yet the call still counts as a change.
    L.SetObjects(0, nullptr);
    EXPECT_EQ(Changes, 3);
    EXPECT_EQ(Changings, 3);
    L.Move(0, 0);
    L.Clear();
    L.Clear(); // empty: nothing changes
    // Only the first Clear adds to the 3 before it: moving an entry onto itself and clearing an
    // empty list fire nothing.
    EXPECT_EQ(Changes, 4);

    Changes = Changings = 0;
    L.BeginUpdate();
    L.BeginUpdate();
    for (int I = 0; I < 100; ++I)
        L.Add(u"n");
    L.EndUpdate();
    // The inner EndUpdate closes only its own level, so the event still waits for the outer one.
    EXPECT_EQ(Changes, 0);
    L.EndUpdate();
    L.EndUpdate(); // unmatched: ignored
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Changings, 1);
    EXPECT_EQ(L.UpdateCount(), 0);
    Changes = 0;
    L.Move(0, 99);
    // A move is one change for the listener, not a removal and an insertion.
    EXPECT_EQ(Changes, 1);
}

// A list whose slots own their objects, as the list box's items do: the subclass sees every
// insertion through InsertItem and decides the order.
class TOwningList : public TStringList {
public:
    // Runs before the base destructor, so the slots can still be read while their objects are
    // deleted.
    ~TOwningList() override {
        for (std::int32_t I = 0; I < Count(); ++I)
            delete TStringList::GetObject(I);
    }
    bool Reversed = false;
    std::vector<std::int32_t> Inserted;

protected:
    // Every slot gets an object, a new one if the caller gave none. The index is recorded before
    // the base class inserts, so Inserted shows the place the list chose.
    void InsertItem(std::int32_t Index, std::u16string_view S, TObject* AObject) override {
        Inserted.push_back(Index);
        TStringList::InsertItem(Index, S, AObject ? AObject : new TObject);
    }
    // Turning the sign round reverses the order, and equal texts remain equal.
    int CompareStrings(std::u16string_view S1, std::u16string_view S2) const override {
        const int R = TStringList::CompareStrings(S1, S2);
        return Reversed ? -R : R;
    }
};

TEST(StringListTest, SubclassesSeeEveryInsertionAndDecideTheOrder) {
    TOwningList L;
    L.Reversed = true;
    L.SetSorted(true);
    for (const char16_t* S : {u"b", u"c", u"a"})
        L.Add(S);
    EXPECT_EQ(Texts(L), (std::vector<std::u16string>{u"c", u"b", u"a"}));
    // "b" goes to 0, "c" sorts before it in reverse order and also goes to 0, and "a" goes to the
    // end at 2.
    EXPECT_EQ(L.Inserted, (std::vector<std::int32_t>{0, 0, 2}));
    EXPECT_EQ(L.IndexOf(u"a"), 2);
    // Setting Reversed does not sort anything by itself, and a list whose rule changed under it
    // would be searched wrongly. Sorting is therefore off during the switch and turned on again to
    // rebuild the order.
    L.SetSorted(false);
    L.Reversed = false;
    L.SetSorted(true);
    EXPECT_EQ(Texts(L), (std::vector<std::u16string>{u"a", u"b", u"c"}));
}

TEST(StringListTest, HoldsManyAndVeryLongTexts) {
    TStringList L;
    L.BeginUpdate();
    for (int I = 0; I < 100000; ++I)
        L.Add(std::u16string(static_cast<std::size_t>(I % 7), u'x'));
    L.EndUpdate();
    const std::u16string Long(1 << 20, u'\u00E9');
    L.Add(Long);
    EXPECT_EQ(L.Count(), 100001);
    // The long text of 1048576 units was added last, after 100000 others, so the unsorted search
    // has to pass them all.
    EXPECT_EQ(L.IndexOf(Long), 100000);
    L.SetDuplicates(TDuplicates::dupAccept);
    L.SetSorted(true);
    EXPECT_EQ(L.Strings(0), u"");
    // U+00E9 is greater than x, so the long text stays last, while the empty texts come first.
    EXPECT_EQ(L.Strings(L.Count() - 1), Long);
}

} // namespace
} // namespace controls
