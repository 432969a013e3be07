// List boxes and combo boxes built in code: items escaped by EncodeHTMLEntities, looked-up items
// always escaped, the item value attribute escaped once, empty items with an explicit height,
// a sorted pop-up list keeping each text's key, and lookup names from a field's relation.
#include "DataHandlersFixture.h"

#include <ombrel/server/Catalog.h>
#include <ombrel/server/CatalogData.h>
#include <ombrel/documents/HTMLCanvas.h>
#include "controls/WebEdits.h"
#include "controls/WebLists.h"

#include <gtest/gtest.h>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// The raw pointer stays usable because the new control is released from its handle and attached to
// Parent, which must already exist.
template <class C>
C* Add(TWebControl* Parent, const char* Name) {
    C* Made = New<C>().release();
    Made->CreateAsChild(Parent, Name);
    return Made;
}

// Renders one control on a canvas of its own document, so a pop-up list can be checked without the
// combo around it.
std::string Html(TWebControl& Control) {
    THTMLCanvas Canvas(nullptr, Control.WebDocument);
    Control.RenderControlHTML(Canvas);
    return Canvas.Text();
}

struct Lists : ::testing::Test {
    TOwned<TControlDocument> Doc = New<TControlDocument>();
    void SetUp() override { Doc->fInstanceName = "D"; }
};

// EncodeHTMLEntities decides only about the visible text. The itemvalue attribute is escaped in
// either mode, as the template row shows: its bold tags stay in the text but are entities in the
// value.
TEST_F(Lists, ItemsAsATableOfEscapingModes) {
    struct Case {
        const char* Title;
        bool Encode;
        const char* Item;
        const char* Line;
    } Cases[] = {
        {"escaped text, value escaped once", true, "a<b",
         "<li style=\"list-style-type:none;\" itemvalue=\"a&lt;b\">a&lt;b</li>"},
        {"quotes cannot leave the value attribute", true, "x\" onclick=\"y",
         "<li style=\"list-style-type:none;\" itemvalue=\"x&quot; onclick=&quot;y\">x&quot; onclick=&quot;y</li>"},
        {"a template item as designed", false, "<b>bold</b>",
         "<li style=\"list-style-type:none;\" itemvalue=\"&lt;b&gt;bold&lt;/b&gt;\"><b>bold</b></li>"},
        {"an empty item gets the font height", true, "",
         "<li style=\"list-style-type:none;height:8pt;\" itemvalue=\"\"></li>"},
    };
    for (const Case& C : Cases) {
        auto* L = Add<ListBox>(Doc.get(), "L");
        // The empty item takes its height from this size, 8pt; without a height an empty line
        // would collapse.
        L->EditDesign().fFont.SetProperty_Size(8);
        L->EncodeHTMLEntities = C.Encode;
        L->Items->Add(C.Item);
        const std::string Out = Html(*L);
        EXPECT_NE(Out.find(C.Line), std::string::npos) << C.Title << "\n" << Out;
        // The id is the document's name, the control's name and "List", and the output must begin
        // with this element.
        EXPECT_EQ(Out.rfind("<ul  id=\"D_LList\"  style=\"position:absolute;overflow:auto;padding:0px;margin:0px;", 0),
                  0u)
            << C.Title << "\n"
            << Out;
    }
    // A list that no row has touched shows the default values.
    auto* Fresh = Add<ListBox>(Doc.get(), "F");
    EXPECT_EQ(Fresh->EncodeHTMLEntities, 1) << "escaping is on by default";
    EXPECT_EQ(Fresh->GetCtrlTabIndexValue(), " tabindex=\"0\"");
}

TEST_F(Lists, APopupListGivesEachItemItsValue) {
    auto* P = Add<PopupListbox>(Doc.get(), "P");
    P->Items->Add("Alpha");
    P->Items->Add("Zeta");
    P->Items->Add("Loose");
    P->FValues->Add("1");
    P->FValues->Add("2");
    // Each entry maps an item to a position in FValues. Item 0 points to position 1 and gets "2",
    // item 1 points to position 0 and gets "1". Item 2 points to 7, beyond the two values, and
    // falls back to its text.
    P->FValueIndexes = {1, 0, 7};
    EXPECT_EQ(P->GetItemValue(0), "2");
    EXPECT_EQ(P->GetItemValue(1), "1");
    EXPECT_EQ(P->GetItemValue(2), "Loose") << "an index outside the values gives the text";
    // Unlike a plain list box, the pop-up list writes no tab index.
    EXPECT_EQ(P->GetCtrlTabIndexValue(), "");
}

struct LookupCombos : DataHandlers {
    TOwned<TControlDocument> Doc = New<TControlDocument>();
    void SetUp() override {
        DataHandlers::SetUp();
        Doc->fInstanceName = "D";
        Doc->fDataSource = "Parts";
    }
};

TEST_F(LookupCombos, LookedUpItemsAreAlwaysEscapedAndSortedWithTheirKeys) {
    auto* Combo = Add<ComboBox>(Doc.get(), "C");
    Combo->LookupDataSource = "PartsView";
    Combo->LookupDataField = "PART_ID";
    Combo->LookupTextField = "NOTES";
    // The rows added below are keyed by the query's name, "PartsView", and carry the two columns
    // this statement selects.
    Catalog().GetProperty_QueryData("PartsView")->SystemSQL = "SELECT PART_ID, NOTES FROM PARTS";
    Connector().AddRow({"PartsView", {{"PART_ID", "P1"}, {"NOTES", "Zeta"}}});
    Connector().AddRow({"PartsView", {{"PART_ID", "P2"}, {"NOTES", "<img src=x onerror=alert(1)>"}}});
    Connector().AddRow({"PartsView", {{"PART_ID", "P3"}, {"NOTES", "Alpha"}}});
    // The list is a child of the combo, whose lookup properties supply its items.
    auto* List = Add<PopupListbox>(Combo, "List");
    List->Sorted = 1;
    // Escaping is switched off on purpose: that setting is for items written in a template, and
    // looked-up data must be escaped regardless.
    List->EncodeHTMLEntities = 0;
    const std::string Out = Html(*List);
    // The rows were added as Zeta, markup, Alpha. Rising positions in the output therefore show
    // that the list sorted them, and the values P3 and P1 show that the keys moved along.
    const std::size_t Markup = Out.find(">&lt;img src=x onerror=alert(1)&gt;</li>");
    const std::size_t Alpha = Out.find("itemvalue=\"P3\">Alpha</li>");
    const std::size_t Zeta = Out.find("itemvalue=\"P1\">Zeta</li>");
    EXPECT_NE(Markup, std::string::npos) << Out;
    EXPECT_EQ(Out.find("<img"), std::string::npos) << "data never reaches the page unescaped";
    EXPECT_LT(Markup, Alpha) << Out;
    EXPECT_LT(Alpha, Zeta) << Out;
    // Sorted was set on the list alone, so the combo has to get its answer from there.
    EXPECT_TRUE(Combo->GetSorted());
}

TEST_F(LookupCombos, LookupNamesComeFromTheFieldsRelationUnlessSet) {
    TDBFieldInfo& Maker = Catalog().GetProperty_TableData("Parts")->AddField();
    Maker.Name = Maker.SysName = "MAKER";
    // The relation supplies the table, the key and the label that CheckRelationship copies into
    // lookup names that are still empty.
    Maker.FieldRelationshipKind = frkRelationship;
    Maker.RelatedTable = "Makers";
    Maker.RelatedKeyField = "MAKER_ID";
    Maker.RelatedLabelField = "MAKER_NAME";
    auto* Related = Add<ComboBox>(Doc.get(), "R");
    Related->EditDesign().fDataField = "MAKER";
    // Set before the call, so "MAKER_NAME" from the relation must not replace it, while the other
    // two names are filled in.
    Related->LookupTextField = "SHORT_NAME";
    Related->CheckRelationship();
    EXPECT_EQ(Related->LookupTextField, "SHORT_NAME") << "the template's name stays";
    EXPECT_EQ(Related->LookupDataField, "MAKER_ID");
    EXPECT_EQ(Related->LookupDataSource, "Makers");
    EXPECT_TRUE(Related->InLookupMode());
    auto* Plain = Add<ComboBox>(Doc.get(), "P");
    Plain->EditDesign().fDataField = "NOTES";
    Plain->CheckRelationship();
    EXPECT_FALSE(Plain->InLookupMode()) << "a field without a relation";
    // Without a setting of its own a combo reads at most 50 rows.
    EXPECT_EQ(Plain->LookupMaxRecords, 50);
}

TEST_F(Lists, ADropDownListMakesItsEditReadOnly) {
    auto* Combo = Add<ComboBox>(Doc.get(), "C");
    auto* Edit = Add<ComboInplaceEdit>(Combo, "E");
    Combo->Style = TComboStyle::csDropDownList;
    // The style takes effect on the edit only in Loaded, so the edit has to be a child of the
    // combo before this call.
    Combo->Loaded();
    EXPECT_EQ(Edit->fReadOnly, 1);
    EXPECT_EQ(Edit->fCursor, -2);
}

} // namespace
} // namespace ombrel
