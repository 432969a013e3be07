// Repeaters over an embedded Firebird file: one row per record of their data source, through
// their filter, at most MaxRepeats rows, each row's controls with the row's identifier, and
// the two hidden divs when no record matches.
#include "PartsCatalogue.h"

#include <ombrel/HTMLCanvas.h>
#include <ombrel/WebLabels.h>
#include <ombrel/WebSubDocuments.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace ombrel {
namespace {

using namespace ombrel::testing;

struct Repeaters : FirebirdParts {
    TOwned<TWebDocument> Doc = New<TWebDocument>();
    TOwned<Repeater> Template = New<Repeater>();

    void SetUp() override {
        FirebirdParts::SetUp();
        Doc->Name = Doc->fInstanceName = "D";
        Template->Name = "R1";
        Template->DataSource = "Parts";
        auto* Id = New<TextLabel>().release();
        Id->CreateAsChild(Template.get(), "Id");
        Id->fDataField = "PART_ID";
    }
    void TearDown() override {
        Doc.reset();
        Template.reset();
        FirebirdParts::TearDown();
    }
    // The repeater cloned into the document and drawn: each row's label identifier and value.
    std::vector<std::string> Rows(const std::string& Filter, std::int32_t MaxRepeats, std::string& Html) {
        Template->SQLFilter = Filter;
        Template->MaxRepeats = MaxRepeats;
        auto* R = New<Repeater>().release();
        R->CreateAsChild(Doc.get(), "R1");
        R->InitFromTemplate(*Template);
        THTMLCanvas Canvas(nullptr, Doc.get());
        R->Draw(Canvas);
        Html = Canvas.Text();
        std::vector<std::string> Found;
        const std::regex Row("id=\"(D_Id(?:__[0-9]+)?)\"[^>]*>[^P]*(P[0-9])");
        for (auto It = std::sregex_iterator(Html.begin(), Html.end(), Row); It != std::sregex_iterator(); ++It)
            Found.push_back((*It)[1].str() + "=" + (*It)[2].str());
        return Found;
    }
};

TEST_F(Repeaters, OneRowPerRecordThroughTheFilterAndUpToMaxRepeats) {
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
        EXPECT_EQ(Html.find("display:none\">\r\n<div"), std::string::npos) << Html;
    }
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
