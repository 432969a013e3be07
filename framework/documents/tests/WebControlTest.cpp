// A control tree built in code: its CSS groups, identifiers, opening tag, cloning with event
// rebinding and distance vectors.
#include "DataHandlersFixture.h"

#include <ombrel/server/Catalog.h>
#include <ombrel/server/CatalogData.h>
#include <ombrel/server/CatalogRecords.h>
#include <ombrel/documents/ControlHelpers.h>
#include <ombrel/runtime/FrameworkUtils.h>
#include <ombrel/documents/HTMLCanvas.h>
#include <ombrel/server/ServiceConnector.h>
#include <ombrel/documents/WebControl.h>
#include <ombrel/documents/WebDocument.h>
#include "controls/WebContainers.h"
#include <ombrel/documents/WebLabels.h>
#include "documents/WebSubDocuments.h"

#include <gtest/gtest.h>

#include <functional>

namespace ombrel {
namespace {

// A document with one name for both the template and the instance. The instance name is the first
// part of control identifiers such as "Doc_Name1", so the expected ids below depend on it.
struct ControlTree : ::testing::Test {
    TOwned<TControlDocument> Doc = New<TControlDocument>();
    // release() hands the control to the tree. The pointer returned may be used while the document
    // lives and must not be deleted by the test.
    TWebControl* Add(TWebControl* Parent, const char* Name) {
        TWebControl* C = New<TWebControl>().release();
        C->CreateAsChild(Parent, Name);
        return C;
    }
    void SetUp() override {
        Doc->Name = "Doc";
        Doc->fInstanceName = "Doc";
    }
};

// One control is changed step by step, and each check builds on what the earlier ones left.
// Visibility, font name, cursor and margins are therefore set back before the complete style is
// compared at the end.
TEST_F(ControlTree, CssGroups) {
    TWebControl* C = Add(Doc.get(), "Name1");
    // A width alone draws nothing: with the border style the control starts with, the property
    // reads 0 and the CSS says "none", although the field holds 1000.
    C->fBorderWidth = 1000;
    EXPECT_EQ(C->GetProperty_BorderWidth(), 0);
    EXPECT_EQ(C->GetCtrlHTMLBorderStyle(), "border:none;");

    // Four equal margins shorten to one value, sides of 0 are left out, and four zeros write no
    // margin at all.
    const struct {
        std::int32_t L, T, R, B;
        const char* Expected;
    } Margins[] = {{5, 5, 5, 5, "margin:5px;"},
                   {0, 4, 0, 0, "margin-top:4px;"},
                   {0, 0, 0, 0, ""},
                   {1, 2, 3, 4, "margin-left:1px;margin-top:2px;margin-right:3px;margin-bottom:4px;"}};
    for (const auto& M : Margins) {
        TYQMargins& Margins = C->EditDesign().fMargins;
        Margins.Left = M.L, Margins.Top = M.T, Margins.Right = M.R, Margins.Bottom = M.B;
        EXPECT_EQ(C->GetCtrlHTMLMarginStyle(), M.Expected);
    }

    C->EditDesign().fFont.SetName("Arial");
    C->EditDesign().fFont.SetProperty_Size(10);
    C->EditDesign().fFont.SetStyle(fsBold | fsUnderline | fsStrikeOut);
    // Underline and strike-out have to share one text-decoration, because in CSS a second
    // declaration would replace the first. The size is written in points, unlike the pixel values
    // of the other groups.
    EXPECT_EQ(C->GetCtrlHTMLFontStyle(), "font-family:'Arial';font-size:10pt;color: #000000;font-weight:bold;"
                                         "text-decoration: underline line-through;");
    C->fVisible = 0;
    EXPECT_EQ(C->GetCtrlHTMLVisibleStyle(), "visibility:hidden;");
    EXPECT_EQ(C->GetCtrlHTMLCursorStyle(), "");
    C->fCursor = -21;
    EXPECT_NE(C->GetCtrlHTMLCursorStyle(), "");

    // 25400 units make 96 pixels: the left of 25400 gives 96px, the top twice that, and the width
    // of 12700 gives 48px. The height of 1000 comes to 3.78 and is written as 4px.
    C->SetBounds(25400, 2 * 25400, 25400 / 2, 1000);
    C->fVisible = 1;
    C->EditDesign().fFont.SetName("");
    C->fCursor = -1;
    // Replaces the 1, 2, 3, 4 left by the last table row. The temporary owner lives until the end
    // of the statement, long enough for Assign to read from it.
    C->EditDesign().fMargins.Assign(*New<TYQMargins>());
    EXPECT_EQ(C->GetCtrlInnerHTMLStyle(),
              "border:none;position:absolute;background-color:#FFFFFF;left:96px;top:192px;width:48px;height:4px;"
              "z-Index:0;");
}

// Row plays a repeater's content and Doc the document around it. The id takes the outer line and
// then the row: 3 and 2 give "Doc_Name1_3__2". With 1 and 1 there is no suffix, and an outer line
// of -1 leaves just the row part, "__5".
TEST_F(ControlTree, IdentifiersWithBandAndRepeaterIndexes) {
    TOwned<TControlDocument> Row = New<TControlDocument>();
    Row->fInstanceName = "Doc";
    Row->FIsRepeater = true;
    TWebControl* Band = Add(Row.get(), "Band");
    TWebControl* C = Add(Band, "Name1");
    C->OwnerBand = Band;
    const struct {
        std::int32_t Line, RowNo;
        const char* Id;
    } Cases[] = {{1, 1, "Doc_Name1"}, {3, 2, "Doc_Name1_3__2"}, {-1, 5, "Doc_Name1__5"}};
    TWebControl* Holder = Add(Doc.get(), "Sub");
    TWebControl* OuterBand = Add(Doc.get(), "Outer");
    // Row finds the outer line through its SubDocumentControl and that control's band, so this
    // link and the one below are both needed.
    Holder->OwnerBand = OuterBand;
    Row->SubDocumentControl = Holder;
    for (const auto& K : Cases) {
        Doc->ProcessedLineNos[btDetail] = K.Line; // the band above the repeater
        Row->ProcessedLineNos[btDetail] = K.RowNo;
        EXPECT_EQ(C->GetControlID(), K.Id);
    }
    EXPECT_EQ(C->GetCtrlID(), " id=\"" + C->GetControlID() + "\" ");
    // The id attribute is there for scripts; a document without script support writes none, while
    // the identifier itself can still be asked for.
    Row->JavaScriptSupported = false;
    EXPECT_EQ(C->GetCtrlID(), "");
}

// Draw writes the link around the control: the anchor on the first line, the control's opening tag
// on the second, then the two closing tags. Link title and hint are both attribute values, so
// their quotes must be escaped.
TEST_F(ControlTree, OpeningTagEscapesTheHintAndChecksNoTemplateLink) {
    TWebControl* C = Add(Doc.get(), "L");
    C->EditDesign().fHint = "Tom \"&\" <Jerry>";
    C->EditDesign().FHyperlink = "page.html";
    C->EditDesign().FHyperlinkTitle = "a\"b";
    THTMLCanvas Canvas(nullptr, Doc.get());
    Canvas.OpenDocument();
    C->Draw(Canvas);
    const std::vector<std::string> Lines = Canvas.GetHTMLLines();
    ASSERT_GE(Lines.size(), 4u);
    EXPECT_NE(Lines[0].find("title=\"a&quot;b\""), std::string::npos) << Lines[0];
    EXPECT_NE(Lines[1].find(" title=\"Tom &quot;&amp;&quot; &lt;Jerry&gt;\" >"), std::string::npos) << Lines[1];
    EXPECT_EQ(Lines[2], "</div>");
    EXPECT_EQ(Lines[3], "</a>");
}

// An event target that belongs to no document. It counts its calls and refuses printing, which
// keeps the control's output off the canvas.
struct Handler : TObject {
    int Calls = 0;
    static void BeforePrint(TObject* Self, TWebControl&, TWebCanvas&, bool& Print) {
        // Self is the Data pointer stored beside the code. The cast holds only while Data points
        // to a Handler, so the two must be set as a pair.
        ++static_cast<Handler*>(Self)->Calls;
        Print = false;
    }
};

TEST_F(ControlTree, ClonesRebindEventsAndMoveBelowGrowingControls) {
    TWebControl* Top = Add(Doc.get(), "Top");
    Top->SetBounds(0, 0, 1000, 5000);
    TWebControl* Below = Add(Doc.get(), "Below");
    Below->SetBounds(0, 7000, 1000, 1000);
    // Below starts at 7000, which is 2000 under Top's lower edge at 5000. Once Top has grown to
    // 9000, the distance is added to the new edge: 9000 + 2000 = 11000.
    Below->DistanceVectors.push_back({2000, Top});
    Top->fdynHeight = 9000; // grew while drawn
    EXPECT_EQ(Below->GetProperty_dynTop(), 11000);

    // A handler bound to the template document is rebound to its clone.
    Top->OnBeforePrint.Code = [](TObject* Self, TWebControl&, TWebCanvas&, bool& Print) {
        // Leaves a mark on whichever document Self points to, so the drawing below shows whether
        // the clone or the template was called.
        static_cast<TControlDocument*>(Self)->fInstanceName += "+";
        Print = false;
    };
    Top->OnBeforePrint.Data = Doc.get();
    Handler Outside;
    Below->OnBeforePrint.Code = &Handler::BeforePrint;
    // Lies outside the template and must be kept as it is by the clone. If it were rebound to the
    // clone, BeforePrint would cast a document to a Handler.
    Below->OnBeforePrint.Data = &Outside;

    TOwned<TControlDocument> Clone = New<TControlDocument>();
    Clone->InitFromTemplate(*Doc);
    ASSERT_EQ(Clone->ChildObjects->Count(), 2);
    // Controls are found whatever the case of the name: "top" here, "BELOW" further down.
    TWebControl* TopClone = Clone->ControlByName("top");
    ASSERT_NE(TopClone, nullptr);
    EXPECT_NE(TopClone, Top);
    EXPECT_EQ(TopClone->WebDocument, Clone.get());
    EXPECT_EQ(TopClone->OnBeforePrint.Data, Clone.get());
    EXPECT_EQ(Clone->ControlByName("Below")->OnBeforePrint.Data, &Outside);
    EXPECT_TRUE(Clone->FEventObjects.empty());
    EXPECT_EQ(Clone->GetChildControlByName("BELOW"), Clone->ControlByName("Below"));

    THTMLCanvas Canvas(nullptr, Clone.get());
    Canvas.OpenDocument();
    for (std::int32_t i = 0; i < Clone->ChildObjects->Count(); ++i)
        Clone->ChildObjects->GetItems(i)->Draw(Canvas);
    // Just the mark: the clone did not take over the template's instance name "Doc", and the
    // handler ran once, on the clone.
    EXPECT_EQ(Clone->fInstanceName, "+");
    EXPECT_EQ(Outside.Calls, 1);
    EXPECT_EQ(Canvas.GetHTMLLines(), std::vector<std::string>{""}); // both declined to print
}

// Writes a published text field by name, as template readers and web methods do.
void SetPublished(TWebControl& Control, std::string_view Name, const std::string& Value) {
    ForEachPublishedField(Control.ClassType(), [&](const TFieldInfo& F) {
        // Set is given a std::string, so the name must be that of a text field. A name that fits
        // no field changes nothing and raises no error; it would show up only in a later check.
        if (F.Name == Name)
            F.Set<std::string>(Control, Value);
    });
}

// A clone points to its template's design and gets its own when a text is changed. The rows reach
// that moment by three ways: a property setter, a published field written by name, and a list of
// property lines.
TEST_F(ControlTree, ClonesShareTheTemplatesTextsUntilTheyChangeThem) {
    TWebControl* Label = Add(Doc.get(), "Label");
    SetPublished(*Label, "Caption", "Template caption");
    SetPublished(*Label, "Hint", "Template hint, longer than a short text");
    const struct {
        const char* How;
        std::function<void(TWebControl&)> Change;
        std::function<bool(const TWebControl&)> Changed;
    } Cases[] = {
        {"value", [](TWebControl& C) { C.SetProperty_Value("Request value"); },
         [](const TWebControl& C) { return C.Design().fCaption == "Request value"; }},
        {"published field", [](TWebControl& C) { SetPublished(C, "Hint", "Request hint"); },
         [](const TWebControl& C) { return C.Design().fHint == "Request hint"; }},
        {"property lines",
         [](TWebControl& C) {
             C.SetProperty_Properties({"Color", "255"});
         },
         [](const TWebControl& C) {
             return C.Design().FProperties == std::vector<std::string>{"Color", "255"};
         }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.How);
        TOwned<TControlDocument> Clone = New<TControlDocument>();
        Clone->InitFromTemplate(*Doc);
        TWebControl* C = Clone->ControlByName("Label");
        ASSERT_NE(C, nullptr);
        // The addresses are compared, not the texts: equal texts would also be found in a copy
        // made too early.
        EXPECT_EQ(&C->Design(), &Label->Design());
        Case.Change(*C);
        EXPECT_TRUE(Case.Changed(*C));
        EXPECT_NE(&C->Design(), &Label->Design());
        // The clone's own design must start as a full copy. In the rows that leave the hint alone
        // it still begins with "Template", so changing one text has not lost the others.
        EXPECT_EQ(C->Design().fHint.substr(0, 8) == "Template", std::string(Case.How) != "published field");
        // The template serves the next row as well, so a change that leaked into it would spoil
        // the clones that follow, not only this check.
        EXPECT_EQ(Label->Design().fCaption, "Template caption");
        EXPECT_EQ(Label->Design().fHint, "Template hint, longer than a short text");
        EXPECT_TRUE(Label->Design().FProperties.empty());
    }
}

// Each clone is made from the one before it, and the source is then destroyed. The text read at
// the end was written in First, which is gone by then, so a clone holding a bare pointer to its
// source's design would read freed memory.
TEST_F(ControlTree, ClonesOfAChangedCloneKeepItsTextsAfterItIsGone) {
    TWebControl* Label = Add(Doc.get(), "Label");
    SetPublished(*Label, "Caption", "Template caption");
    TOwned<TControlDocument> First = New<TControlDocument>();
    First->InitFromTemplate(*Doc);
    First->ControlByName("Label")->SetProperty_Value("Changed by the first request, a longer text");
    TOwned<TControlDocument> Second = New<TControlDocument>();
    Second->InitFromTemplate(*First);
    First.reset(); // the second's texts are its own, or its template's
    TOwned<TControlDocument> Third = New<TControlDocument>();
    Third->InitFromTemplate(*Second);
    Second.reset();
    EXPECT_EQ(Third->ControlByName("Label")->Design().fCaption, "Changed by the first request, a longer text");
    EXPECT_EQ(Label->Design().fCaption, "Template caption");
}

} // namespace
} // namespace ombrel

namespace ombrel {
namespace {

using namespace ombrel::testing;

// Controls bound to the current record of a catalogue table over the recording connector.
struct BoundControls : DataHandlers {
    // Members are destroyed in reverse order, so at the end of a test the document goes first,
    // then the recordset its controls point into, then the connection that created the recordset.
    std::unique_ptr<TDatabaseServiceConnection> Connection;
    std::unique_ptr<TAnyDBRecordset> Recordset;
    TOwned<TControlDocument> Doc = New<TControlDocument>();

    // Adds one row and opens a query that finds it by its key. Tests that open several times pass
    // a new key each time, such as "L1" and "L2", so that the query picks the row just added and
    // not an earlier one.
    void Open(const std::string& Notes, const std::string& Key = "B1") {
        TCannedColumn Id{"PART_ID", Key};
        TCannedColumn Text{"NOTES", Notes};
        TCannedColumn When{"NUM", "45000.5"};
        // Makes NUM the date-time column that the time zone check needs.
        When.Kind = TCannedKind::ckDateTime;
        Connector().AddRow({"Parts", {Id, Text, When}});
        Connection = Connector().CreateConnection();
        Recordset = Connection->CreateDBRecordset(
            "SELECT \"PART_ID\", \"NOTES\", \"NUM\" FROM \"Parts\" WHERE \"PART_ID\"=:PART_ID", "Parts", false,
            nullptr);
        Recordset->Prepare();
        // The key must be bound before the recordset becomes active, as the query runs with this
        // value.
        Recordset->ParamByName("PART_ID").SetProperty_AsString(Key);
        Recordset->SetProperty_Active(true);
        Doc->Name = Doc->fInstanceName = "Doc";
        Doc->fDataSource = "Parts";
        // A control without a DBField of its own finds the record here when its link holds a
        // reference such as "[$NOTES]". The pointer is not an owning one and has to be replaced
        // whenever the recordset is.
        Doc->DetailRecordset = Recordset.get();
    }
    // Ties a control to a column twice: by name, for what the catalogue says about it, and by
    // DBField, for the record's value. DBField points into the current Recordset, so the control
    // must not be drawn after another Open has replaced it.
    TWebControl* Bound(const char* Field) {
        TWebControl* C = New<TWebControl>().release();
        C->CreateAsChild(Doc.get(), Field);
        C->EditDesign().fDataField = Field;
        C->IsVariant = true;
        C->DBField = &Recordset->FieldByName(Field);
        return C;
    }
    // Returns the catalogue's own description, not a copy, so a change stays in force until it is
    // set back. Table and field must exist, as both results are dereferenced at once.
    TDBFieldInfo& Info(const char* Field) { return *Catalog().GetProperty_TableData("Parts")->GetFieldByName(Field); }
    // A template document over "Parts", whose NOTES has the format "@" and PHOTO "#0".
    TOwned<TWebDocument> FormattedTemplate() {
        // The formats are put into the catalogue and not into the controls, so a format found on a
        // control must have come from its field's description.
        Info("NOTES").Format = "@";
        Info("PHOTO").Format = "#0";
        TOwned<TWebDocument> Template = New<TWebDocument>();
        Template->Name = "Doc";
        Template->fDataSource = "Parts";
        return Template;
    }
};

// A record value is escaped by the property itself, and the attribute and content getters return
// that same text, so whoever writes it must not escape it again.
TEST_F(BoundControls, ValuesEscapedOnceInHtmlAndPlainInPdf) {
    Open("<b>\"Tom\" & Jerry</b>");
    TWebControl* C = Bound("NOTES");
    EXPECT_EQ(C->GetProperty_Value(), "&lt;b&gt;&quot;Tom&quot; &amp; Jerry&lt;/b&gt;");
    EXPECT_EQ(C->GetValueForAttribute(), C->GetProperty_Value());
    EXPECT_EQ(C->GetValueForContent(), C->GetProperty_Value());
    // The switch lies on the document, so the control already made changes its answer to plain
    // text without being loaded again.
    Doc->IsReport = true;
    EXPECT_EQ(C->GetProperty_Value(), "<b>\"Tom\" & Jerry</b>");
    EXPECT_EQ(C->RichTextOutputFormat(), "PDF");

    TWebControl* Label = New<TWebControl>().release();
    Label->CreateAsChild(Doc.get(), "Label");
    Label->EditDesign().fCaption = "a<b>\"";
    EXPECT_EQ(Label->GetValueForContent(), "a<b>\""); // the designer's rich text
    // The same caption is escaped for an attribute, where a bare quote would end the value.
    EXPECT_EQ(Label->GetValueForAttribute(), "a&lt;b&gt;&quot;");
}

TEST_F(BoundControls, DescriptionsGiveDisplayValuesSysNamesFormatsAndTimeZones) {
    Open("7:<Widget>");
    // For a relationship field the stored text is a key and a display text with a colon between
    // them. The display value of "7:<Widget>" is what follows the colon, and it is escaped like
    // other record values.
    Info("NOTES").FieldRelationshipKind = frkRelationship;
    Info("NOTES").SysName = "NOTES_SYS";
    Info("NOTES").Format = "@";
    TWebControl* C = Bound("NOTES");
    EXPECT_EQ(C->GetDisplayValue(), "&lt;Widget&gt;");
    EXPECT_EQ(C->DataFieldSysName(), "NOTES_SYS");
    C->Loaded();
    EXPECT_EQ(C->Design().fFormat, "@");
    // For a field the catalogue does not know, the name asked for comes back unchanged.
    C->EditDesign().fDataField = "Unknown";
    EXPECT_EQ(C->DataFieldSysName(), "Unknown");

    Doc->TimeZoneOffset = 120;
    // The document's offset applies to the date-time column; the text column below gets 0, since
    // there is no time in it to shift.
    EXPECT_EQ(Bound("NUM")->GetEffectiveTimeZoneOffset(), 120);
    EXPECT_EQ(Bound("NOTES")->GetEffectiveTimeZoneOffset(), 0);
}

// A clone takes each bound control's format from its own document's data source: a table, a
// query through its base tables, or none; sources alternate along the tree.
TEST_F(BoundControls, ClonesTakeFormatsFromEachControlsDataSource) {
    TOwned<TWebDocument> Template = FormattedTemplate();
    // "Picture" of "PartsView" leads to the base column PHOTO and takes its "#0". "NOTES" gets no
    // format under the view although "Parts" has one for it, so a lookup that fell back to the top
    // document's table, or kept the previous control's source, would fail here.
    const struct {
        const char* Source; // the sub-document's data source; null: the top document's
        const char* Field;
        const char* Format;
    } Cases[] = {
        {nullptr, "NOTES", "@"},  {"PartsView", "Picture", "#0"}, {"PartsView", "NOTES", ""},
        {nullptr, "PHOTO", "#0"}, {nullptr, "Picture", ""},       {"Nowhere", "NOTES", ""},
        {"Parts", "NOTES", "@"},  {"PartsView", "Picture", "#0"}, {nullptr, "NOTES", "@"},
    };
    for (const auto& Case : Cases) {
        TWebControl* Owner = Template.get();
        if (Case.Source) {
            auto* Sub = New<TWebDocument>().release();
            // Rows with the same source produce sub-documents of the same name, which is why the
            // checks below go by position and not by name.
            Sub->CreateAsChild(Template.get(), std::string("Sub") + Case.Source);
            Sub->fDataSource = Case.Source;
            Owner = Sub;
        }
        TWebControl* C = New<TWebControl>().release();
        C->CreateAsChild(Owner, Case.Field);
        C->EditDesign().fDataField = Case.Field;
    }
    TOwned<TWebDocument> Clone = New<TWebDocument>();
    Clone->InitFromTemplate(*Template);
    // Each case adds one child to the top document, either the control itself or a sub-document
    // holding it, so the index of a case is also the index of its child.
    ASSERT_EQ(Clone->ChildObjects->Count(), static_cast<std::int32_t>(std::size(Cases)));
    for (std::size_t i = 0; i < std::size(Cases); ++i) {
        const TWebControl* C = Clone->ChildObjects->GetItems(static_cast<std::int32_t>(i));
        if (Cases[i].Source)
            C = C->ChildObjects->GetItems(0);
        EXPECT_EQ(C->Design().fFormat, Cases[i].Format) << i << " " << Cases[i].Field;
    }
}

// Templates are prepared while a repeater's content is still its children: each bound control,
// also one inside a container, takes its format from the repeater's data source, as the form
// that draws the rows will, not from the document's.
TEST_F(BoundControls, ControlsInARepeaterTakeFormatsFromTheRepeatersDataSource) {
    TOwned<TWebDocument> Template = FormattedTemplate();
    auto* R = New<Repeater>().release();
    R->CreateAsChild(Template.get(), "R1");
    R->DataSource = "PartsView";
    auto* Box = New<Container>().release();
    // With a container in between, a lookup that stopped at the control's direct parent would miss
    // the repeater.
    Box->CreateAsChild(R, "Box");
    const struct {
        TWebControl* Owner;
        const char* Field;
        const char* Format;
    } Cases[] = {{R, "Picture", "#0"}, {R, "NOTES", ""}, {Box, "Picture", "#0"}, {Template.get(), "NOTES", "@"}};
    for (const auto& Case : Cases) {
        TWebControl* C = New<TWebControl>().release();
        C->CreateAsChild(Case.Owner, Case.Field);
        C->EditDesign().fDataField = Case.Field;
        // Called directly, with no clone made, so the format has to be found while the control
        // still sits below the repeater.
        C->PrepareAsTemplate();
        EXPECT_EQ(C->Design().fFormat, Case.Format) << Case.Owner->Name << " " << Case.Field;
        // Tells an empty format under the right source from one caused by a wrong source, which
        // the format check alone cannot do.
        EXPECT_EQ(C->GetDBSource(), Case.Owner == Template.get() ? "Parts" : "PartsView");
    }
}

TEST_F(BoundControls, LinksFromTheRecordAreCheckedAfterEvaluation) {
    // Script addresses are refused in mixed case too, and with blanks, control characters or a tab
    // mixed in, because browsers drop those when they read a URL. "data:" is refused as well. The
    // addresses let through are escaped for the attribute.
    const struct {
        const char* Stored;
        const char* Anchor; // empty: no anchor
    } Cases[] = {
        {"javascript:alert(1)", ""},
        {"JavaScript:alert(1)", ""},
        {" \x01 Java\tScript:alert(1)", ""},
        {"data:text/html,x", ""},
        {"http://shop.example.org/?a=\"1\"&b=<2>",
         "<a href=\"http://shop.example.org/?a=&quot;1&quot;&amp;b=&lt;2&gt;\">"},
        {"mailto:x@y.z", "<a href=\"mailto:x@y.z\">"},
    };
    int Row = 0;
    for (const auto& K : Cases) {
        Open(K.Stored, "L" + std::to_string(++Row));
        TWebControl* C = New<TWebControl>().release();
        C->CreateAsChild(Doc.get(), "Link");
        // The template holds only a reference, which shows no scheme. A check made before the
        // record's value is put in would find nothing to refuse.
        C->EditDesign().FHyperlink = "[$NOTES]";
        THTMLCanvas Canvas(nullptr, Doc.get());
        Canvas.OpenDocument();
        C->Draw(Canvas);
        const std::vector<std::string> Lines = Canvas.GetHTMLLines();
        const std::string& First = Lines[0];
        // With a link, the anchor comes first and its closing tag is the last line but one.
        // Without a link, the output starts with the control's own div and no line may open an
        // anchor.
        if (*K.Anchor) {
            EXPECT_EQ(First, K.Anchor) << K.Stored;
            EXPECT_EQ(Lines[Lines.size() - 2], "</a>");
        } else {
            EXPECT_EQ(First.rfind("<div ", 0), 0u) << K.Stored;
            for (const std::string& Line : Lines)
                EXPECT_EQ(Line.find("<a "), std::string::npos) << K.Stored;
        }
    }
    // A reference without its "]" and an unknown field stay text of a relative link.
    Open("x", "L9");
    EXPECT_EQ(EvaluateSpecialStrings("a[$NOTES", "Parts", Recordset.get()), "a[$NOTES");
    EXPECT_EQ(EvaluateSpecialStrings("[$NOTES][$X]", "Parts", Recordset.get()), "x[ERROR: X UNKNOWN]");
    // An inserted value holding a reference is not expanded again.
    Open("[$NOTES]", "L10");
    // The stored value is the reference itself, so an expansion that read its own output again
    // would find "[$NOTES]" each time and never finish.
    EXPECT_EQ(EvaluateSpecialStrings("<[$NOTES]>", "Parts", Recordset.get()), "<[$NOTES]>");
}

// A bound label whose template link inserts record values: the values are plain text and are
// escaped once where the link is written, whatever the label shows.
TEST_F(BoundControls, BoundLabelsEscapeRecordValuesInTheirTemplateLink) {
    const struct {
        const char* Stored;
        const char* Href; // empty: no anchor
    } Cases[] = {
        {"http://e.org/?q=\"x\" onmouseover=\"alert(1)", "http://e.org/?q=&quot;x&quot; onmouseover=&quot;alert(1)"},
        {"/parts?a=1&b=<2>", "/parts?a=1&amp;b=&lt;2&gt;"},
        {"javascript:alert(1)", ""},
    };
    int Row = 0;
    for (const auto& K : Cases) {
        Open(K.Stored, "T" + std::to_string(++Row));
        auto* Label = New<TextLabel>().release();
        Label->CreateAsChild(Doc.get(), "Link");
        Label->EditDesign().fDataField = "NOTES";
        // The label is bound to NOTES and also links through it, so one stored text takes two ways
        // into the output: shown as content and written into the href.
        Label->IsVariant = true;
        Label->DBField = &Recordset->FieldByName("NOTES");
        Label->EditDesign().FHyperlink = "[$NOTES]";
        THTMLCanvas Canvas(nullptr, Doc.get());
        Canvas.OpenDocument();
        Label->Draw(Canvas);
        const std::string Out = Canvas.Text();
        // The word itself may stay in the output. What must not appear is the word with a bare
        // quote after its equals sign, which would make it an attribute of the anchor.
        EXPECT_EQ(Out.find("onmouseover=\""), std::string::npos) << K.Stored << "\n" << Out;
        if (*K.Href)
            EXPECT_NE(Out.find("href=\"" + std::string(K.Href) + "\""), std::string::npos) << K.Stored << "\n" << Out;
        else
            EXPECT_EQ(Out.find("<a "), std::string::npos) << K.Stored << "\n" << Out;
    }
}

// A file column whose connector gives its download address as the case says.
class TAddressField : public TAnyDBField {
public:
    explicit TAddressField(std::string AURL) : URL(std::move(AURL)) { Name = "NOTES"; }
    std::string URL;
    std::string GetProperty_AsString() const override { return "bytes"; }
    bool GetProperty_IsNull() const override { return false; }
    std::string DisplayName() const override { return Name; }
    std::int32_t GetProperty_TimeZoneOffset() const override { return 0; }
    // The one kind answered with true, which makes this a file column; text, number and date kinds
    // are all denied.
    bool IsBlob() const override { return true; }
    bool IsNumeric() const override { return false; }
    bool IsDateTime() const override { return false; }
    bool IsCurrency() const override { return false; }
    bool IsCurrencyDataType() const override { return false; }
    bool IsText() const override { return false; }
    bool IsYRQGUID() const override { return false; }
    bool IsTimeStamp() const override { return false; }
    bool IsTime() const override { return false; }
    bool IsDate() const override { return false; }
    // Ignores the description and both flags, so the address given by the case reaches the label
    // unchanged.
    std::string AsURL(const TDBFieldInfo&, bool, bool) const override { return URL; }
};

std::string ShopBaseURL() { return "/shop/"; }
std::string CatalogBaseURL() { return Catalog().GetProperty_BaseURL(); }

// Labels bound to a file column link its download under a relative base URL once: a whole
// address already carries the base, the one after the file's name is relative to it.
TEST_F(BoundControls, FileLabelsPutTheBaseURLBeforeTheDownloadOnce) {
    Open("bytes");
    Info("NOTES").DataType = gdtDocument;
    // Must come before the table below: the first address calls PrependURLWithBaseURL while the
    // table is being built and takes "/shop/" from this hook.
    SetBaseURLHook(ShopBaseURL);
    // In "a.pdf#a.pdf?..." the address is the part after the hash. It gets the base with exactly
    // one slash, whether or not it begins with one. The first address already has the base and the
    // last names a host, so neither may get it again.
    const struct {
        std::string Address;
        const char* Href;
    } Cases[] = {
        {PrependURLWithBaseURL("?cls=Blob&cn=NOTES&kv=7"), "/shop/?cls=Blob&amp;cn=NOTES&amp;kv=7"},
        {"a.pdf#a.pdf?cls=Blob&cn=NOTES&kv=7", "/shop/a.pdf?cls=Blob&amp;cn=NOTES&amp;kv=7"},
        {"a.pdf#/a.pdf?cls=Blob&kv=7", "/shop/a.pdf?cls=Blob&amp;kv=7"},
        {"http://files.example/?cls=Blob&kv=7", "http://files.example/?cls=Blob&amp;kv=7"},
    };
    for (const auto& C : Cases) {
        TAddressField Field(C.Address);
        auto* Label = New<TextLabel>().release();
        Label->CreateAsChild(Doc.get(), "File");
        Label->EditDesign().fDataField = "NOTES";
        Label->IsVariant = true;
        Label->DBField = &Field;
        THTMLCanvas Canvas(nullptr, Doc.get());
        Canvas.OpenDocument();
        Label->Draw(Canvas);
        const std::string Out = Canvas.Text();
        EXPECT_NE(Out.find("href=\"" + std::string(C.Href) + "\""), std::string::npos) << C.Address << "\n" << Out;
        // Field ends with this pass while the label lives on in the document, so the pointer is
        // cleared before it would dangle.
        Label->DBField = nullptr;
    }
    // The hook is not part of the fixture and would stay in force for later tests; the same goes
    // for the data type changed in the catalogue.
    SetBaseURLHook(CatalogBaseURL);
    Info("NOTES").DataType = gdtText;
}

// Labels bound to a hyperlink-text field: "display#URL" split at the first "#", the display text
// escaped once, the URL written only when relative or of an allowed scheme.
TEST_F(BoundControls, HyperlinkTextLabelsSplitAtTheFirstHashAndCheckTheLink) {
    // Without a hash the text is both shown and linked. "a#b#c" shows "a" and links to "b#c",
    // written as "/b#c"; "##" shows nothing and links to "/#". A refused address costs only the
    // anchor: the display text is still drawn.
    const struct {
        const char* Stored;
        const char* Shown;
        const char* Href; // empty: no anchor
    } Cases[] = {
        {"Home#/index.html", ">Home</div>", "/index.html"},
        {"/index.html", ">/index.html</div>", "/index.html"},
        {"x#javascript:alert(1)", ">x</div>", ""},
        {"#", "></div>", ""},
        {"##", "></div>", "/#"},
        {"a#b#c", ">a</div>", "/b#c"},
        {"<i>\"Tom\"</i>#http://e.org/?a=<1>", ">&lt;i&gt;&quot;Tom&quot;&lt;/i&gt;</div>",
         "http://e.org/?a=&lt;1&gt;"},
    };
    int Row = 0;
    for (const auto& K : Cases) {
        Open(K.Stored, "H" + std::to_string(++Row));
        Info("NOTES").DataType = gdtHyperLink;
        auto* Label = New<TextLabel>().release();
        Label->CreateAsChild(Doc.get(), "Link");
        Label->EditDesign().fDataField = "NOTES";
        Label->IsVariant = true;
        Label->DBField = &Recordset->FieldByName("NOTES");
        Label->EncodeHTMLEntities = 1; // bound text is escaped once all the same
        THTMLCanvas Canvas(nullptr, Doc.get());
        Canvas.OpenDocument();
        Label->Draw(Canvas);
        const std::string Out = Canvas.Text();
        EXPECT_NE(Out.find(K.Shown), std::string::npos) << K.Stored << "\n" << Out;
        if (*K.Href)
            EXPECT_NE(Out.find("href=\"" + std::string(K.Href) + "\""), std::string::npos) << K.Stored << "\n" << Out;
        else
            EXPECT_EQ(Out.find("<a "), std::string::npos) << K.Stored << "\n" << Out;
        // Sets the catalogue's description back, so the changed type does not last beyond this
        // pass.
        Info("NOTES").DataType = gdtText;
    }
}

} // namespace
} // namespace ombrel

namespace ombrel {
namespace {

// Themed values from a catalogue theme and captions from a language file.
struct ThemedControls : ::testing::Test {
    ombrel::testing::TTestRoot Root;
    TOwned<TControlDocument> Doc = New<TControlDocument>();
    TWebControl* C = nullptr;
    void SetUp() override {
        Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(ombrel::testing::TTestRoot::PlugInGlobal()));
        // Each theme is a flat list of names and values in turn. "Styles.Deep" holds a reference
        // instead of a value, so reading it takes two steps: first to "Styles.Heading.Color", then
        // to 255. "Green" has only a font and therefore no colour to give.
        Root.AddRecord(cThemeDataName,
                       WriteThemeDataRecord({{"Blue",
                                              {"Styles.Heading.Color", "255", "Styles.Heading.BorderWidth", "3",
                                               "Styles.Heading.BorderStyle", "bbs3D", "Styles.Heading.Font", "Tahoma",
                                               "Styles.Deep", "#THEME#Styles.Heading.Color"}},
                                             {"Green", {"Styles.Heading.Font", "Verdana"}}}));
        // Texts are addressed by document, control and property. The last line belongs to another
        // document with a control of the same name; matching by control name alone would replace
        // "Hallo" with "x".
        Root.WriteFile("_OmbrelLanguages/de_app.txt",
                       "Doc.Name1.Caption = \"Hallo\"\nDoc.Name1.Hint = \"<Tipp>\"\nOther.Name1.Caption = \"x\"\n");
        Root.WriteArchive();
        // Comes last, after the records, the language file and the archive are written, because
        // this is where the catalogue reads them.
        Catalog().Initialize();
        Doc->Name = Doc->fInstanceName = "Doc";
        Doc->ThemeName = "Blue";
        C = New<TWebControl>().release();
        C->CreateAsChild(Doc.get(), "Name1");
    }
};

TEST_F(ThemedControls, LoadedAppliesTheFirstStyleThroughTheTheme) {
    auto& Styles = C->EditDesign().FControlStyles;
    auto* Style = Styles.GetItems(Styles.Add(New<TControlStyle>()));
    // The theme mark is accepted in any of the three spellings used here, and the name after it is
    // looked up in the document's theme. A value without the mark, like "21", is taken as it
    // stands.
    Style->FProperties = {"Color",       "#THEME#Styles.Heading.Color",
                          "BorderWidth", "#theme#Styles.Heading.BorderWidth",
                          "BorderStyle", "#Theme#Styles.Heading.BorderStyle",
                          "BorderColor", "#THEME#Missing",
                          "BorderSides", "21"};
    Style->FFont.SetProperty_Properties(
        {"Name", "#THEME#Styles.Heading.Font", "Style", "bold, StrikeOut", "Color", "#THEME#Styles.Deep"});
    C->fBorderColor = 0x123456;
    C->Loaded();
    EXPECT_EQ(C->fColor, 255);
    EXPECT_EQ(C->fBorderWidth, 3);
    // The theme's "bbs3D" is a border style name that ends as an outset border.
    EXPECT_EQ(C->fBorderStyle, TBorderStyle::bsOutSet);
    EXPECT_EQ(C->fBorderColor, 0x123456); // a missing themed value leaves it
    // 21 is 16 + 5, so dropping the higher bit leaves 5.
    EXPECT_EQ(C->fBorderSides, 5);        // low four bits
    EXPECT_EQ(C->Design().fFont.GetName(), "Tahoma");
    EXPECT_EQ(C->Design().fFont.GetStyle(), fsBold | fsStrikeOut);
    EXPECT_EQ(C->Design().fFont.GetColor(), 255); // themed through a themed value

    // Cloned controls are loaded too, without a document nothing is applied.
    TOwned<TWebControl> Alone = New<TWebControl>();
    // The same styles, theme references included, but no document and so no theme to look them up
    // in. The colour keeps its first value, 0xFFFFFF.
    AssignControlStyles(Alone->EditDesign().FControlStyles, C->Design().FControlStyles);
    Alone->Loaded();
    EXPECT_EQ(Alone->fColor, 0xFFFFFF);
}

TEST_F(ThemedControls, ClonesKeepSharingTheTemplatesFontUnlessTheirThemeChangesIt) {
    auto& Styles = C->EditDesign().FControlStyles;
    auto* Style = Styles.GetItems(Styles.Add(New<TControlStyle>()));
    Style->FProperties = {"Color", "#THEME#Styles.Heading.Color"};
    Style->FFont.SetProperty_Properties({"Name", "#THEME#Styles.Heading.Font"});
    C->Loaded();
    ASSERT_EQ(C->Design().fFont.GetName(), "Tahoma");
    // The template was loaded under "Blue" and already holds "Tahoma". A clone under "Blue" finds
    // the same font and goes on sharing; "Green" gives "Verdana" and forces a design of its own;
    // "Unknown" finds nothing, so the template's font stays and is shared.
    for (const std::string Theme : {"Blue", "Green", "Unknown"}) {
        SCOPED_TRACE(Theme);
        TOwned<TControlDocument> Clone = New<TControlDocument>();
        // The theme is named before InitFromTemplate because the clone's controls are loaded
        // during that call.
        Clone->ThemeName = Theme;
        Clone->InitFromTemplate(*Doc);
        const TWebControl* Made = Clone->ControlByName("Name1");
        ASSERT_NE(Made, nullptr);
        EXPECT_EQ(Made->Design().fFont.GetName(), Theme == "Green" ? "Verdana" : "Tahoma");
        EXPECT_EQ(&Made->Design() == &C->Design(), Theme != "Green");
        // The property lines are kept with the theme reference still in them. That lets a clone
        // under another theme look up its own colour instead of getting the template's.
        EXPECT_EQ(Made->Design().FProperties, Style->FProperties);
    }
    EXPECT_EQ(C->Design().fFont.GetName(), "Tahoma");
}

// A template prepared as the catalogue prepares the templates it reads: a clone loads what the
// template's design leaves to load, including a style given after the template was prepared.
TEST_F(ThemedControls, ClonesOfPreparedTemplatesApplyTheirStylesThroughTheTheme) {
    const struct {
        const char* Name;
        bool StyleBefore, StyleAfter;
        TColor Color;
        bool SharesDesign; // a style's values are copied into the clone's own design
    } Cases[] = {{"Styled", true, false, 255, false},
                 {"Restyled", false, true, 255, false},
                 {"Plain", false, false, 0xFFFFFF, true}};
    auto GiveStyle = [](TWebControl& Control) {
        auto& Styles = Control.EditDesign().FControlStyles;
        auto* Style = Styles.GetItems(Styles.Add(New<TControlStyle>()));
        Style->FProperties = {"Color", "#THEME#Styles.Heading.Color"};
    };
    for (const auto& Case : Cases) {
        auto* Made = New<TWebControl>().release();
        Made->CreateAsChild(Doc.get(), Case.Name);
        if (Case.StyleBefore)
            GiveStyle(*Made);
    }
    // "Restyled" receives its style only after this step, so a clone must look at the design as it
    // is when cloned. A note taken here that there is nothing to load would leave it white.
    Doc->PrepareAsTemplate();
    ForEachBelow(*Doc, [](TWebControl& Control) { Control.PrepareAsTemplate(); });
    for (const auto& Case : Cases)
        if (Case.StyleAfter)
            GiveStyle(*Doc->ControlByName(Case.Name));

    TOwned<TControlDocument> Clone = New<TControlDocument>();
    Clone->ThemeName = "Blue";
    Clone->InitFromTemplate(*Doc);
    for (const auto& Case : Cases) {
        const TWebControl* Made = Clone->ControlByName(Case.Name);
        ASSERT_NE(Made, nullptr) << Case.Name;
        EXPECT_EQ(Made->fColor, Case.Color) << Case.Name;
        EXPECT_EQ(&Made->Design() == &Doc->ControlByName(Case.Name)->Design(), Case.SharesDesign) << Case.Name;
    }
}

// A style carries two lists, one for the control and one for its font. The rows fill one or
// neither: leaving early because the control's list is empty would lose the font of the second
// row, which would stay "Arial".
TEST_F(ThemedControls, LoadedResolvesEachListEvenWhenTheOtherIsEmpty) {
    struct Case {
        std::vector<std::string> Control, Font;
        TColor Color;
        std::string FontName;
    };
    const std::vector<Case> Cases = {
        {{"Color", "#THEME#Styles.Heading.Color"}, {}, 255, "Arial"},
        {{}, {"Name", "#THEME#Styles.Heading.Font"}, 0xFFFFFF, "Tahoma"},
        {{}, {}, 0xFFFFFF, "Arial"},
    };
    for (std::size_t i = 0; i < Cases.size(); ++i) {
        auto* Made = New<TWebControl>().release();
        Made->CreateAsChild(Doc.get(), "Case" + std::to_string(i));
        auto& Styles = Made->EditDesign().FControlStyles;
        auto* Style = Styles.GetItems(Styles.Add(New<TControlStyle>()));
        Style->FProperties = Cases[i].Control;
        Style->FFont.SetProperty_Properties(Cases[i].Font);
        Made->Loaded();
        EXPECT_EQ(Made->fColor, Cases[i].Color) << i;
        EXPECT_EQ(Made->Design().fFont.GetName(), Cases[i].FontName) << i;
    }
}

TEST_F(ThemedControls, LanguageFileReplacesLocalizableTexts) {
    C->EditDesign().fCaption = "Hello";
    C->EditDesign().fHint = "Tip";
    C->UpdateWithCurrentLanguage("de");
    EXPECT_EQ(C->Design().fCaption, "Hallo");
    EXPECT_EQ(C->Design().fHint, "<Tipp>");
    // The language file holds plain text. It is kept as read and escaped only when written as an
    // attribute.
    EXPECT_EQ(C->GetCtrlHTMLHint(), " title=\"&lt;Tipp&gt;\" ");
    // The first update has overwritten the caption, so it is set again. No file was written for
    // "xx", and the text must then stay as it is.
    C->EditDesign().fCaption = "Hello";
    C->UpdateWithCurrentLanguage("xx");
    EXPECT_EQ(C->Design().fCaption, "Hello");
}

} // namespace
} // namespace ombrel
