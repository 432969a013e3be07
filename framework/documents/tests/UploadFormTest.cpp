// The file uploader's own form posted to the upload handler: the hidden fields it writes, read
// back as a browser reads them and sent as multipart data with the file, store the file into
// the catalogued column; names the catalogue lacks, however hostile, run no statement.
#include "DataHandlersFixture.h"

#include <ombrel/documents/HTMLCanvas.h>
#include <ombrel/documents/WebDocument.h>
#include "controls/WebUploader.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// MultipartBody and the Content-Type header must be given the same string, or the handler cannot
// tell the parts apart.
const std::string cBoundary = "----upl0ader";

// An attribute value as the browser reads it.
std::string Unescaped(std::string Text) {
    // The ampersand entity comes last. Text escaped twice, such as "&amp;lt;", must lose one level
    // and end as "&lt;"; with the ampersand first, the later pass would turn that into "<".
    const std::pair<const char*, const char*> Entities[] = {
        {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
    // Each search resumes one character after the last replacement, so an ampersand just written
    // is not read again as the start of another entity.
    for (const auto& [Entity, Plain] : Entities)
        for (std::size_t At = Text.find(Entity); At != std::string::npos; At = Text.find(Entity, At + 1))
            Text.replace(At, std::string_view(Entity).size(), Plain);
    return Text;
}

// Posts what the uploader really renders instead of a form written by hand, so a hidden field
// renamed on one side only makes the store fail here.
struct UploadForm : DataHandlers {
    // The form the uploader of Table.Field writes, posted with the key its page script fills in
    // and the file under the name of the uploader's file input.
    TServed Post(const std::string& Table, const std::string& Field, const std::string& Key,
                 const std::string& KeyValue) {
        TOwned<TWebDocument> Doc = New<TWebDocument>();
        Doc->Name = Doc->fInstanceName = "Orders";
        // The table reaches the form through the document's data source, the column through the
        // uploader's design below.
        Doc->fDataSource = Table;
        auto* Up = New<FileUploader>().release();
        Up->CreateAsChild(Doc.get(), "Up1");
        Up->EditDesign().fDataField = Field;
        THTMLCanvas Canvas(nullptr, Doc.get());
        Up->RenderControlHTML(Canvas);
        // Kept in a named string because the regex iterator and the match below hold positions
        // inside it.
        const std::string Html = Canvas.Text();

        std::vector<TFormPart> Parts;
        // Group 1 is the name and group 2 the value, both still escaped. The regex is a named
        // object because the iterator keeps a pointer to it.
        const std::regex Hidden("<input type=\"hidden\" name=\"([^\"]*)\" id=\"[^\"]*\" value=\"([^\"]*)\"/>");
        for (auto It = std::sregex_iterator(Html.begin(), Html.end(), Hidden); It != std::sregex_iterator(); ++It) {
            std::string Name = Unescaped((*It)[1]), Value = Unescaped((*It)[2]);
            if (Name == "YRQ$KEY_FIELD_NAME")
                Value = Key;
            else if (Name == "YRQ$KEY_FIELD_VALUE")
                Value = KeyValue;
            Parts.push_back({Name, Value, ""});
        }
        // Counted before the file part is added. A field whose markup no longer fits the pattern
        // would otherwise drop out of the post unnoticed.
        EXPECT_EQ(Parts.size(), 6u) << Html;
        std::smatch File;
        EXPECT_TRUE(std::regex_search(Html, File, std::regex("<input type=file name=\"([^\"]*)\""))) << Html;
        Parts.push_back({File[1], cPngBytes, "new.png"});
        return Send("POST", "cls=upl&cbf=$gv_.uploaded&upid=u7", MultipartBody(cBoundary, Parts),
                    "multipart/form-data; boundary=" + cBoundary);
    }
    // The callback and the "u7" repeat cbf and upid from the query in Post and must change with
    // them. Message is given as it stands inside the script string, already escaped.
    static std::string Reply(bool Success, const std::string& Message) {
        return "<script language=\"javascript\" type=\"text/javascript\">\r\n"
               "window.top.window.$gv_.uploaded(\"u7\"," +
               std::string(Success ? "true" : "false") + ",\"" + Message + "\");\r\n</script>\r\n";
    }
};

TEST_F(UploadForm, TheUploadersFieldsStoreTheFileIntoItsColumn) {
    // Case does not matter in either name, and "Picture" of "PartsView" leads back to its base
    // column, so the three rows must end in the same UPDATE.
    struct {
        const char* Table;
        const char* Field;
    } Cases[] = {{"Parts", "PHOTO"}, {"parts", "photo"}, {"PartsView", "Picture"}};
    for (const auto& C : Cases) {
        // The connector goes on recording from row to row; only what is added after this point
        // belongs to the current one.
        const std::size_t Before = Connector().Statements().size();
        const TServed R = Post(C.Table, C.Field, "PART_ID", "P1");
        EXPECT_EQ(R.Status, "200 OK") << C.Table;
        EXPECT_EQ(R.Body, Reply(true, "")) << C.Table;
        const auto All = Connector().Statements();
        const std::vector<TRecordedStatement> Statements(All.begin() + static_cast<std::ptrdiff_t>(Before), All.end());
        ASSERT_EQ(Statements.size(), 2u) << C.Table;
        EXPECT_EQ(Statements[1].SQL, "UPDATE \"Parts\" SET \"PHOTO\"=:PHOTO WHERE \"PART_ID\"=:PART_ID") << C.Table;
        EXPECT_TRUE(Statements[1].Executed) << C.Table;
        EXPECT_EQ(Statements[1].Params, (std::vector<std::pair<std::string, std::string>>{
                                            {"PHOTO", "Blob:" + cPngBytes}, {"PART_ID", "String:P1"}}))
            << C.Table;
    }
}

TEST_F(UploadForm, HostileTablesAndFieldsFromTheFormRunNoStatement) {
    struct {
        const char* Table;
        const char* Field;
        const char* Message;
    } Cases[] = {
        {"Parts\" SET x=1--", "PHOTO", "Table \\\"Parts\\\" SET x=1--\\\" is not catalogued"},
        {"Parts", "PHOTO\"=NULL--", "Column \\\"PHOTO\\\"=NULL--\\\" of \\\"Parts\\\" is not catalogued"},
        {"Parts", "</script><b>",
         "Column \\\"\\u003C/script\\u003E\\u003Cb\\u003E\\\" of \\\"Parts\\\" is not catalogued"},
        {"", "", ""},
    };
    for (const auto& C : Cases) {
        const std::size_t Before = Connector().Statements().size();
        const TServed R = Post(C.Table, C.Field, "PART_ID", "P1");
        EXPECT_EQ(R.Status, "200 OK") << C.Table;
        // Success is expected just for the row with an empty table, and the next check wants no
        // statement from that row either.
        EXPECT_EQ(R.Body, Reply(*C.Table == 0, C.Message)) << C.Table << "." << C.Field;
        EXPECT_EQ(Connector().Statements().size(), Before) << C.Table << "." << C.Field;
    }
}

} // namespace
} // namespace ombrel
