// Repeaters over an embedded Firebird file: one row per record of their data source, through
// their filter, at most MaxRepeats rows, each row's controls with the row's identifier, and
// the two hidden divs when no record matches; OnExecute sets the parameters they are read with.
#include "FakeEcb.h"
#include "PartsCatalogue.h"

#include <ombrel/documents/DocumentClasses.h>
#include <ombrel/documents/Documents.h>
#include <ombrel/server/ServerImplementation.h>
#include <ombrel/server/XApp.h>
#include <ombrel/documents/HTMLCanvas.h>
#include <ombrel/documents/WebLabels.h>
#include "documents/WebSubDocuments.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// Checks a repeater's HTML by picking row identifiers and part numbers out of the markup with a
// regular expression and comparing them with expected lists. Most tests configure the shared
// template, clone it into the shared document and draw only the clone on a canvas. One test
// instead catalogues a form of its own and sends a whole request through the application. Settings
// and handlers have to be on the template before it is cloned or requested, because the drawn rows
// are made from it.
struct Repeaters : FirebirdParts {
    TOwned<TWebDocument> Doc = New<TWebDocument>();
    TOwned<Repeater> Template = New<Repeater>();

    void SetUp() override {
        FirebirdParts::SetUp();
        // "D" is the prefix of the expected identifiers: the label "Id" becomes D_Id in the first
        // row and D_Id__2 in the second.
        Doc->Name = Doc->fInstanceName = "D";
        Template->Name = "R1";
        Template->DataSource = "Parts";
        auto* Id = New<TextLabel>().release();
        Id->CreateAsChild(Template.get(), "Id");
        Id->EditDesign().fDataField = "PART_ID";
    }
    void TearDown() override {
        // Both objects go before the base class takes its fixture down; left to the member
        // destructors, they would outlive it.
        Doc.reset();
        Template.reset();
        FirebirdParts::TearDown();
    }
    // The repeater cloned into the document and drawn: each row's label identifier and value.
    std::vector<std::string> Rows(const std::string& Filter, std::int32_t MaxRepeats, std::string& Html) {
        // Every call overwrites both settings, so no case inherits the filter or limit of the one
        // before.
        Template->SQLFilter = Filter;
        Template->MaxRepeats = MaxRepeats;
        auto* R = New<Repeater>().release();
        // Each call adds another "R1" to the same document, but only this one is drawn, so
        // numbering starts again at D_Id.
        R->CreateAsChild(Doc.get(), "R1");
        R->InitFromTemplate(*Template);
        THTMLCanvas Canvas(nullptr, Doc.get());
        R->Draw(Canvas);
        Html = Canvas.Text();
        std::vector<std::string> Found;
        // The closing quote right after the optional row number keeps other identifiers out; a
        // third row holding P3 is reported as "D_Id__3=P3".
        const std::regex Row("id=\"(D_Id(?:__[0-9]+)?)\"[^>]*>[^P]*(P[0-9])");
        for (auto It = std::sregex_iterator(Html.begin(), Html.end(), Row); It != std::sregex_iterator(); ++It)
            Found.push_back((*It)[1].str() + "=" + (*It)[2].str());
        return Found;
    }
};

TEST_F(Repeaters, OneRowPerRecordThroughTheFilterAndUpToMaxRepeats) {
    // Zero and -1 both mean no limit. The filter applies before the limit and before numbering:
    // NOTES = 'b' with a limit of 1 gives P3 as plain D_Id.
    const struct {
        const char* Filter;
        std::int32_t MaxRepeats;
        std::vector<std::string> Rows;
    } Cases[] = {
        {"", 0, {"D_Id=P1", "D_Id__2=P2", "D_Id__3=P3", "D_Id__4=P4"}},
        {"", -1, {"D_Id=P1", "D_Id__2=P2", "D_Id__3=P3", "D_Id__4=P4"}},
        {"", 2, {"D_Id=P1", "D_Id__2=P2"}},
        {"", 9, {"D_Id=P1", "D_Id__2=P2", "D_Id__3=P3", "D_Id__4=P4"}},
        {"NOTES = 'b'", 0, {"D_Id=P3", "D_Id__2=P4"}},
        {"NOTES = 'b'", 1, {"D_Id=P3"}},
    };
    for (const auto& C : Cases) {
        std::string Html;
        EXPECT_EQ(Rows(C.Filter, C.MaxRepeats, Html), C.Rows) << C.Filter << " " << C.MaxRepeats << "\n" << Html;
        // A hidden div directly followed by another is the markup of an empty result, so it must
        // not appear beside rows.
        EXPECT_EQ(Html.find("display:none\">\r\n<div"), std::string::npos) << Html;
    }
}

// Fired before the rows are read: the filter's ":Notes" becomes the text the handler is bound to.
void ChooseNotes(TObject* Notes, TWebControl& Sender) {
    // The bound pointer is really a std::string and is cast back before use; it is never touched
    // as a TObject.
    static_cast<Repeater&>(Sender).GetProperty_Recordset()->ParamByName("Notes").SetProperty_AsString(
        *reinterpret_cast<const std::string*>(Notes));
}

TEST_F(Repeaters, OnExecuteSetsTheParameterTheRowsAreReadWith) {
    const struct {
        std::string Notes;
        std::vector<std::string> Rows;
    } Cases[] = {
        {"a", {"D_Id=P1", "D_Id__2=P2"}},
        {"b", {"D_Id=P3", "D_Id__2=P4"}},
        {"none", {}},
    };
    for (const auto& C : Cases) {
        // C refers to the array element itself, so the address stays valid while Rows draws and
        // the handler fires.
        Template->OnExecute = {ChooseNotes, reinterpret_cast<TObject*>(const_cast<std::string*>(&C.Notes))};
        std::string Html;
        EXPECT_EQ(Rows("NOTES = :Notes", 0, Html), C.Rows) << C.Notes << "\n" << Html;
    }
}

TEST_F(Repeaters, OnExecuteInAServedFormSetsTheParameterItsRowsAreReadWith) {
    RegisterDocuments();
    TFormData& Data = Catalog().AddForm("Chosen");
    Data.TemplateName = "Chosen.xml";
    Data.Template = LoadDocumentTemplate(
        Data, "Chosen",
        "<?xml version=\"1.0\"?>\n<yrq:object yrq:name=\"Chosen\" Width=\"100000\">"
        "<b yrq:class=\"Band\" yrq:name=\"DocumentHeader\" Width=\"100000\" Height=\"20000\">"
        "<r yrq:class=\"Repeater\" yrq:name=\"Rows\" DataSource=\"Parts\" SQLFilter=\"NOTES = :Notes\" "
        "Width=\"60000\" Height=\"6000\"><l yrq:class=\"TextLabel\" yrq:name=\"Id\" DataField=\"PART_ID\" "
        "Width=\"40000\" Height=\"5000\"/></r></b></yrq:object>");
    // The handler goes on the catalogued template, ahead of the request; P3 and P4 in the reply
    // show that it fires for the served form.
    auto* Rows = dynamic_cast<Repeater*>(static_cast<TWebDocument&>(*Data.Template).GetChildControlByName("Rows"));
    ASSERT_NE(Rows, nullptr);
    // Static storage keeps the text alive for as long as the template may hold its address.
    static const std::string Notes = "b";
    Rows->OnExecute = {ChooseNotes, reinterpret_cast<TObject*>(const_cast<std::string*>(&Notes))};
    TFakeEcb f;
    f.Path = "/Chosen.html";
    f.Query = "cls=form";
    TISAPIServerImplementation b(f.Refresh());
    XApp().ProcessHttpRequest(b);
    std::vector<std::string> Found;
    // The document's prefix is left out of the pattern, and stopping at "<" takes a part number
    // only from the label's own text.
    const std::regex Row("_Id(?:__[0-9]+)?\"[^>]*>[^P<]*(P[0-9])");
    for (auto It = std::sregex_iterator(f.Output.begin(), f.Output.end(), Row); It != std::sregex_iterator(); ++It)
        Found.push_back((*It)[1].str());
    EXPECT_EQ(Found, (std::vector<std::string>{"P3", "P4"})) << f.Status << "\n" << f.Output;
}

TEST_F(Repeaters, NoMatchingRecordLeavesTwoHiddenDivs) {
    std::string Html;
    EXPECT_TRUE(Rows("NOTES = 'none'", 0, Html).empty());
    EXPECT_EQ(Html, "<div  id=\"D_R1\"  style=\"display:none\">\r\n"
                    "<div  id=\"D_R1_Container\"  style=\"display:none\">\r\n"
                    "</div>\r\n"
                    "</div>\r\n");
}

// A request names its document's instance ("ins") after the template was cloned: the rows
// take that name, not the template's.
TEST_F(Repeaters, RowsAreNamedAfterTheInstanceTheRequestGivesAfterCloning) {
    Template->MaxRepeats = 2;
    // The name is empty while cloning, so an identifier built too early would begin with an
    // underscore, which the last check looks for.
    Doc->fInstanceName.clear();
    auto* R = New<Repeater>().release();
    R->CreateAsChild(Doc.get(), "R1");
    R->InitFromTemplate(*Template);
    Doc->fInstanceName = "Main_1";
    THTMLCanvas Canvas(nullptr, Doc.get());
    R->Draw(Canvas);
    const std::string Html = Canvas.Text();
    for (const char* Id : {"Main_1_R1_Container", "Main_1_Id", "Main_1_R1_Container__2", "Main_1_Id__2"})
        EXPECT_NE(Html.find("id=\"" + std::string(Id) + "\""), std::string::npos) << Id << "\n" << Html;
    EXPECT_EQ(Html.find("id=\"_"), std::string::npos) << Html;
}

} // namespace
} // namespace ombrel
