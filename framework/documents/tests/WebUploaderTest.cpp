// The file uploader's form: its hidden fields (escaped), the frame it posts into, the file input
// laid over the "FileSelect" part, the script that sends it, and a disabled uploader.
#include <ombrel/documents/ControlHelpers.h>
#include <ombrel/documents/HTMLCanvas.h>
#include "controls/WebButtons.h"
#include "controls/WebContainers.h"
#include <ombrel/documents/WebDocument.h>
#include "controls/WebUploader.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace ombrel {
namespace {

// Builds a small document in memory with one uploader and its select part, then checks the
// uploader's rendered markup as text. gtest runs SetUp on a new fixture before each test, so a
// test may rename, disable or re-band the uploader without affecting the others. A rendering test
// changes fields of Doc or Up first and then calls Html, because the markup reflects their values
// at that moment. Exact fragments are searched for directly, while Values pulls out one attribute
// across the whole output so that order and completeness can be compared.
struct Uploaders : ::testing::Test {
    TOwned<TWebDocument> Doc = New<TWebDocument>();
    FileUploader* Up = nullptr;
    void SetUp() override {
        Doc->Name = "Orders";
        Doc->fInstanceName = "Orders";
        Doc->fDataSource = "ORDERS";
        Up = New<FileUploader>().release();
        Up->CreateAsChild(Doc.get(), "Up1");
        Up->SetBounds(Pixel(8), Pixel(8), Pixel(300), Pixel(30));
        Up->EditDesign().fDataField = "Photo";
        auto* Select = New<FileSelectButton>().release();
        Select->CreateAsChild(Up, "Browse");
        // The part is looked up by this ID, not by its name "Browse"; a later test changes the ID
        // to make the part unfindable.
        Select->EditDesign().FControlID = "FileSelect";
        Select->SetBounds(Pixel(200), Pixel(4), Pixel(90), Pixel(22));
    }
    std::string Html() {
        // A new canvas for each call keeps the text to a single rendering, so a test can call Html
        // twice and compare.
        THTMLCanvas Canvas(nullptr, Doc.get());
        Up->RenderControlHTML(Canvas);
        return Canvas.Text();
    }
    // The values of the attribute Name in the order they are written.
    static std::vector<std::string> Values(const std::string& Text, const std::string& Name) {
        std::vector<std::string> Found;
        // The leading space or "<" stops Name from matching the tail of a longer attribute name.
        // The value ends at the first raw quote, so a quote left unescaped would show up as a
        // shortened value.
        const std::regex Attribute("[ <]" + Name + "=\"([^\"]*)\"");
        for (auto It = std::sregex_iterator(Text.begin(), Text.end(), Attribute); It != std::sregex_iterator(); ++It)
            Found.push_back((*It)[1]);
        return Found;
    }
};

TEST_F(Uploaders, TheHiddenFieldsNameTheControlDocumentTableAndField) {
    const std::string Out = Html();
    EXPECT_NE(
        Out.find(
            "<input type=\"hidden\" name=\"YRQ$CTRL_NAME\" id=\"Orders_Up1YRQ$CTRL_NAME\" value=\"Up1\"/>\r\n"
            "<input type=\"hidden\" name=\"YRQ$FORM_NAME\" id=\"Orders_Up1YRQ$FORM_NAME\" value=\"Orders\"/>\r\n"
            "<input type=\"hidden\" name=\"YRQ$TABLE_NAME\" id=\"Orders_Up1YRQ$TABLE_NAME\" value=\"ORDERS\"/>\r\n"
            "<input type=\"hidden\" name=\"YRQ$FIELD_NAME\" id=\"Orders_Up1YRQ$FIELD_NAME\" value=\"Photo\"/>\r\n"
            "<input type=\"hidden\" name=\"YRQ$KEY_FIELD_NAME\" id=\"Orders_Up1YRQ$KEY_FIELD_NAME\" value=\"\"/>\r\n"
            "<input type=\"hidden\" name=\"YRQ$KEY_FIELD_VALUE\" id=\"Orders_Up1YRQ$KEY_FIELD_VALUE\" "
            "value=\"\"/>\r\n"),
        std::string::npos)
        << Out;
    // Searching backwards from position 0 can match only at the very start, so this also proves
    // that nothing is written before the form.
    EXPECT_EQ(Out.rfind("<form target=\"Orders_Up1IFrame\"  id=\"Orders_Up1Form\"  method=\"POST\" "
                        "enctype=\"multipart/form-data\" action=\"\">\r\n",
                        0),
              0u)
        << Out;
    EXPECT_NE(Out.find("<input type=file name=\"YRQ$UPLOADCONTENT\"  id=\"Orders_Up1YRQ$UPLOADCONTENT\"  style=\""),
              std::string::npos)
        << Out;
    EXPECT_NE(Out.find("\r\n</div>\r\n<iframe id=\"Orders_Up1IFrame\" name=\"Orders_Up1IFrame\" "
                       "style=\"height:0px;width:0px;border:none;\"></iframe>\r\n</form>\r\n"),
              std::string::npos)
        << Out;
}

TEST_F(Uploaders, TheFormPostsIntoItsFrameWhateverTheRowAndInstance) {
    // The band serves only as an OwnerBand to point at; the uploader stays a child of the
    // document.
    auto* Band = New<Container>().release();
    Band->CreateAsChild(Doc.get(), "Detail");
    struct {
        const char* Instance;
        std::int32_t Line;         // of the detail band the uploader is in; 0: in no band
        const char *Control, *Row; // the id is Control, the part's suffix, then Row
    } Cases[] = {
        {"Orders", 0, "Orders_Up1", ""},   {"Second_2", 0, "Second_2_Up1", ""}, {"", 0, "_Up1", ""},
        {"Orders", 2, "Orders_Up1", "_2"}, {"Orders", 3, "Orders_Up1", "_3"},
    };
    for (const auto& C : Cases) {
        // Only the instance name varies while Doc->Name stays "Orders", which shows that the ids
        // follow the instance. An empty instance still leaves the underscore, as in "_Up1IFrame".
        Doc->fInstanceName = C.Instance;
        Up->OwnerBand = C.Line ? Band : nullptr;
        Doc->ProcessedLineNos[btDetail] = C.Line;
        const std::string Out = Html();
        const std::string Frame = C.Control + std::string("IFrame") + C.Row;
        EXPECT_EQ(Values(Out, "target"), std::vector<std::string>{Frame}) << Out;
        // Every id, the hidden fields' too, carries the instance and row, so repeated uploaders stay apart.
        std::vector<std::string> Expected{C.Control + std::string("Form") + C.Row};
        for (const char* Field : {"CTRL_NAME", "FORM_NAME", "TABLE_NAME", "FIELD_NAME", "KEY_FIELD_NAME",
                                  "KEY_FIELD_VALUE", "UPLOADCONTENT"})
            Expected.push_back(C.Control + std::string("YRQ$") + Field + C.Row);
        // The comparison is ordered: form, six hidden fields, file input, then the frame.
        Expected.push_back(Frame);
        EXPECT_EQ(Values(Out, "id"), Expected) << Out;
        EXPECT_EQ(Values(Out, "name").back(), Frame) << Out;
    }
}

TEST_F(Uploaders, TheFileInputLiesOverTheSelectPart) {
    const std::string Placed = "<div style=\"background:transparent;z-index:100;overflow:hidden;position:absolute;";
    std::string Out = Html();
    // These are the bounds given to Browse in SetUp, relative to the uploader: left is 200, not 8
    // + 200.
    EXPECT_NE(Out.find(Placed + "left:200px;top:4px;width:90px;height:22px;"), std::string::npos) << Out;

    // Without the part the input keeps the uploader's box, unplaced.
    Up->GetPartByID("FileSelect")->EditDesign().FControlID = "Other";
    Out = Html();
    // The border style following the prefix directly means no position or size was written between
    // them.
    EXPECT_NE(Out.find(Placed + "border-style:none"), std::string::npos) << Out;
    for (const char* Entry : {"left:", "top:", "width:", "height:"})
        EXPECT_EQ(Out.find(Placed + Entry), std::string::npos) << Entry;
}

TEST_F(Uploaders, ADisabledUploaderDisablesItsFileInput) {
    EXPECT_EQ(Html().find("DISABLED"), std::string::npos);
    Up->fEnabled = 0;
    const std::string Out = Html();
    // The ASSERT below must stop the test when the tag is missing, since substr throws for a start
    // beyond the text.
    const std::size_t Input = Out.find("<input type=file ");
    ASSERT_NE(Input, std::string::npos) << Out;
    const std::string Line = Out.substr(Input, Out.find("\r\n", Input) - Input);
    // The leading quote closes the attribute before it, so DISABLED is proved to be an attribute
    // of its own and not part of a value.
    EXPECT_TRUE(Line.ends_with("\" DISABLED=\"disabled\" />")) << Line;
}

TEST_F(Uploaders, HostileNamesStayEscapedInEveryAttribute) {
    // Each field gets text that would break out of a different place: Doc->Name and the data
    // fields reach hidden values, the instance name reaches ids, target and script, and Up->Name
    // reaches both groups.
    Doc->Name = "Orders\"></form><script>alert(1)</script>";
    Doc->fDataSource = "ORD&ERS' <b>";
    Up->Name = "Up\"1 onload=\"x";
    Up->EditDesign().fDataField = "Photo\" autofocus onfocus=\"alert(2)";
    Doc->fInstanceName = "Orders</script><script>alert(3)</script>";
    const std::string Out = Html();
    // The uploader's own script is the only one, and the frame it names is a string in it.
    const std::string Script = "<script type=\"text/javascript\">(function(Frame){";
    EXPECT_EQ(Out.find("<script"), Out.find(Script)) << Out;
    EXPECT_EQ(Out.find("<script", Out.find(Script) + 1), std::string::npos) << Out;
    // The closing tag is 9 characters and the line break 2, so the first "</script>" found must
    // also be the end of the output.
    EXPECT_EQ(Out.find("</script>"), Out.size() - 11) << Out;
    EXPECT_TRUE(Out.ends_with(
        R"js(})("Orders\u003C/script\u003E\u003Cscript\u003Ealert(3)\u003C/script\u003E_Up\"1 onload=\"xIFrame");</script>)js"
        "\r\n"))
        << Out;
    EXPECT_EQ(Out.find("<b>"), std::string::npos) << Out;
    // No value ends its attribute early.
    EXPECT_EQ(Out.find("\" onload"), std::string::npos) << Out;
    EXPECT_EQ(Out.find("\" autofocus"), std::string::npos) << Out;
    // The apostrophe stays as it is because the attributes are double-quoted. The two empty values
    // at the end are the key fields, and the file input has no value attribute.
    EXPECT_EQ(Values(Out, "value"),
              (std::vector<std::string>{
                  "Up&quot;1 onload=&quot;x", "Orders&quot;&gt;&lt;/form&gt;&lt;script&gt;alert(1)&lt;/script&gt;",
                  "ORD&amp;ERS' &lt;b&gt;", "Photo&quot; autofocus onfocus=&quot;alert(2)", "", ""}));
    EXPECT_EQ(Values(Out, "target"),
              std::vector<std::string>{
                  "Orders&lt;/script&gt;&lt;script&gt;alert(3)&lt;/script&gt;_Up&quot;1 onload=&quot;xIFrame"});
    // One form, seven inputs, one frame: nothing the values could add.
    std::size_t Inputs = 0;
    for (std::size_t At = Out.find("<input"); At != std::string::npos; At = Out.find("<input", At + 1))
        ++Inputs;
    // Six hidden fields plus the file input.
    EXPECT_EQ(Inputs, 7u);
}

TEST_F(Uploaders, TheSubmitButtonSettingIsCopiedWithTheClone) {
    Up->ShowSubmitButton = 1;
    auto* Copy = New<FileUploader>().release();
    Copy->CreateAsChild(Doc.get(), "Up2");
    Copy->InitFromTemplate(*Up);
    EXPECT_EQ(Copy->ShowSubmitButton, 1);
    // The test adds no select part to Copy itself, so finding one shows that the template's
    // children came along. ASSERT guards the dereference that follows.
    ASSERT_NE(Copy->GetPartByID("FileSelect"), nullptr);
    EXPECT_EQ(Copy->GetPartByID("FileSelect")->fLeft, Pixel(200));
}

} // namespace
} // namespace ombrel
