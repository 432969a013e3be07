// Combo lookups read from an embedded Firebird database the test makes: item limits, sorted
// texts keeping their keys, one column when the data and text field are the same, NULL keys
// and texts, markup and quotes, duplicate texts and a table of 10,000 rows; and combo boxes
// writing their looked-up lists.
#include "FirebirdControlsFixture.h"

#include <ombrel/documents/ComboLookup.h>
#include <ombrel/documents/HTMLCanvas.h>
#include <ombrel/documents/WebDocument.h>
#include "controls/WebEdits.h"
#include "controls/WebLists.h"

#include <gtest/gtest.h>

namespace ombrel {
namespace {

using namespace ombrel::testing;

class FirebirdLookup : public FirebirdControls {
protected:
    // Runs one lookup with "ID" as the key column. Items receives the texts and Values the keys.
    static TLookupItems Lookup(const std::string& Table, std::int32_t MaxRecords, bool Sorted,
                               const std::string& TextField = "NAME") {
        TLookupSource S;
        S.DataSource = Table;
        S.DataField = "ID";
        S.TextField = TextField;
        S.MaxRecords = MaxRecords;
        S.Sorted = Sorted;
        TLookupItems Result;
        LoadLookupItems(S, Result);
        return Result;
    }
};

// A negative limit reads every row, whether it is -1 or -7, and zero reads none. A positive limit
// caps the count, so 50 gives 50 rows of EIGHTY and none of EMPTY.
TEST_F(FirebirdLookup, LimitsOverTablesOfEverySize) {
    struct Case {
        const char* Table;
        std::int32_t Max;
        std::size_t Rows;
    } Cases[] = {
        {"EMPTY", 50, 0}, {"EMPTY", -1, 0},        {"EIGHTY", 50, 50},         {"EIGHTY", -1, 80},
        {"EIGHTY", 0, 0}, {"TENTHOUSAND", 50, 50}, {"TENTHOUSAND", -1, 10000}, {"TENTHOUSAND", -7, 10000},
    };
    for (const Case& C : Cases) {
        const TLookupItems L = Lookup(C.Table, C.Max, false);
        EXPECT_EQ(L.Items.size(), C.Rows) << C.Table << " " << C.Max;
        // Both lists must have the same length, also where the limit cuts the reading short.
        EXPECT_EQ(L.Values.size(), C.Rows) << C.Table << " " << C.Max;
    }
    const TLookupItems L = Lookup("TENTHOUSAND", -1, true);
    // The checks below use front() and back(), which need a list that is not empty.
    ASSERT_EQ(L.Items.size(), 10000u);
    EXPECT_EQ(L.Items.front(), "Row 00000");
    EXPECT_EQ(L.Items.back(), "Row 09999");
    // The numbers in the texts are padded with zeros, so sorting by text is also sorting by
    // number, and position 1234 must hold key 1234.
    EXPECT_EQ(L.ValueOf(1234), "1234");
}

TEST_F(FirebirdLookup, SortedTextsKeepTheirKeysWithNullsMarkupAndDuplicates) {
    const TLookupItems L = Lookup("MAKERS", -1, true);
    // The order ignores case: "Alpha", "alpha" and "Alpha" count as equal and stay in the order of
    // their keys 2, 5 and 6. The empty text comes first.
    const std::vector<std::string> Items = {
        "", "<b onclick=\"x()\">It's & co</b>", "Alpha", "alpha", "Alpha", "No key", "Zeta"};
    EXPECT_EQ(L.Items, Items) << "texts as stored: escaping is the list's when it writes them";
    // The empty key belongs to "No key": a row without a key stays in the list and has an empty
    // value.
    const std::vector<std::string> Keys = {"3", "4", "2", "5", "6", "", "1"};
    // The comparison of the texts does not stop the test, so the loop checks both sizes before it
    // reads an element.
    for (std::size_t i = 0; i < Keys.size() && i < L.Items.size(); ++i)
        EXPECT_EQ(L.ValueOf(i), Keys[i]) << L.Items[i];
}

TEST_F(FirebirdLookup, TheSameDataAndTextFieldSelectsOneColumn) {
    const TLookupItems L = Lookup("EIGHTY", 3, false, "ID");
    EXPECT_EQ(L.Items, (std::vector<std::string>{"0", "1", "2"}));
    // With one column for both roles, each text is its own key.
    EXPECT_EQ(L.Values, L.Items);
    // The failure reaches the caller as an empty list and not as an exception.
    EXPECT_TRUE(Lookup("EIGHTY", -1, false, "NO_SUCH_COLUMN").Items.empty()) << "a failing statement reads nothing";
}

} // namespace
} // namespace ombrel

namespace ombrel {
namespace {

using namespace ombrel::testing;

// Combo boxes looking their items up when they are written: the pop-up list shows the texts
// escaped and sorted, each with its own key; the combo's own caption is never shown.
class FirebirdCombos : public FirebirdControls {
protected:
    TOwned<TWebDocument> Doc = New<TWebDocument>();
    template <class T>
    T& Add(const char* Name, TWebControl* Parent) {
        T* C = New<T>().release();
        C->CreateAsChild(Parent, Name);
        return *C;
    }
    ComboBox& Combo(const char* Table, std::int32_t MaxRecords, bool Sorted) {
        // The assignment sets the document's name and its instance name to the same value.
        Doc->Name = Doc->fInstanceName = "F";
        auto& Made = Add<ComboBox>("Maker", Doc.get());
        Made.LookupDataSource = Table;
        Made.LookupDataField = "ID";
        Made.LookupTextField = "NAME";
        Made.LookupMaxRecords = MaxRecords;
        // The edit is added before the list because a test below fetches it as child 0 of the
        // combo.
        Add<ComboInplaceEdit>("Edit", &Made);
        // Sorting is asked for on the pop-up list, while the lookup itself is described on the
        // combo.
        Add<PopupListbox>("List", &Made).Sorted = Sorted;
        return Made;
    }
    // The list items written, each as itemvalue "=" text.
    std::vector<std::string> Items(ComboBox& Made) {
        THTMLCanvas Canvas(nullptr, Doc.get());
        Made.Draw(Canvas);
        std::vector<std::string> Result;
        for (const std::string& Line : Canvas.GetHTMLLines()) {
            // Lines that do not begin with a list item, or that carry no value, are skipped, so
            // the combo's other markup does not count.
            const std::size_t Value = Line.find(" itemvalue=\"");
            if (Line.rfind("<li ", 0) != 0 || Value == std::string::npos)
                continue;
            // 12 is the length of the searched text, from its leading space to the opening quote.
            // The next quote ends the value because quotes inside it are written as entities.
            const std::size_t ValueEnd = Line.find('"', Value + 12);
            const std::size_t Text = Line.find('>', ValueEnd);
            // The 5 cuts off the closing li tag. An item with the value 2 and the text Alpha
            // becomes "2=Alpha".
            Result.push_back(Line.substr(Value + 12, ValueEnd - Value - 12) + "=" +
                             Line.substr(Text + 1, Line.size() - Text - 1 - 5));
        }
        return Result;
    }
};

TEST_F(FirebirdCombos, SortedLookedUpItemsAreEscapedAndKeepTheirKeys) {
    ComboBox& Made = Combo("MAKERS", 50, true);
    Made.EditDesign().fCaption = "Pick <one>";
    // Child 0 is the edit. Its caption is the typed text and has to appear, whereas the combo's
    // own caption must not.
    static_cast<TWebControl*>(Made.ChildObjects->GetItems(0))->EditDesign().fCaption = "typed";
    // The order and the keys match the plain lookup of the same table, but the markup is now
    // escaped. An empty key is written as an empty value and is not replaced by the text.
    const std::vector<std::string> Expected = {"3=",      "4=&lt;b onclick=&quot;x()&quot;&gt;It's &amp; co&lt;/b&gt;",
                                               "2=Alpha", "5=alpha",
                                               "6=Alpha", "=No key",
                                               "1=Zeta"};
    EXPECT_EQ(Items(Made), Expected);
    EXPECT_EQ(Made.GetProperty_Value(), "") << "a combo shows its parts, not its caption";
    THTMLCanvas Canvas(nullptr, Doc.get());
    Made.Draw(Canvas);
    EXPECT_EQ(Canvas.Text().find("Pick"), std::string::npos) << Canvas.Text();
    EXPECT_NE(Canvas.Text().find(" value=\"typed\""), std::string::npos)
        << "the unbound combo's edit shows its own text";
}

TEST_F(FirebirdCombos, TheRowLimitHoldsUnlessNegative) {
    const struct {
        std::int32_t Max;
        std::size_t Shown;
    } Cases[] = {{50, 50}, {-1, 80}, {0, 0}};
    for (const auto& C : Cases) {
        // Combo uses the same control names every time, so each row starts with a new document
        // that holds only its own combo.
        Doc = New<TWebDocument>();
        ComboBox& Made = Combo("EIGHTY", C.Max, false);
        const std::vector<std::string> Shown = Items(Made);
        EXPECT_EQ(Shown.size(), C.Shown) << C.Max;
        // The row with limit 0 shows nothing, and front() must not be called on an empty list.
        if (!Shown.empty()) {
            EXPECT_EQ(Shown.front(), "0=Row 00000") << C.Max;
        }
    }
}

} // namespace
} // namespace ombrel
