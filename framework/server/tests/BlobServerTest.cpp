// The blob handler through the application's dispatch over the recording connector: the
// statement it runs, the bytes and content type it answers, and the requests it refuses.
#include "DataHandlersFixture.h"

#include <ombrel/server/URLEncoding.h>

#include "BlobQuery.h"

#include <filesystem>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// The names are quoted and in the catalogue's spelling, and the key value appears only as the
// named parameter.
const std::string cPhotoSQL = "SELECT \"PART_ID\", \"PHOTO\" FROM \"PARTS\" WHERE \"PART_ID\"=:PART_ID";

using BlobHandler = DataHandlers;

TEST_F(BlobHandler, ServesTheColumnWithItsImageTypeThroughTheCataloguesNames) {
    // Names are found without regard to case; the catalogue's own spelling goes into the SQL.
    TServed r = Send("GET", "cls=blob&DS=parts&CN=photo&KN=part_id&KV=P1");
    EXPECT_EQ(r.Status, "200 OK");
    EXPECT_EQ(r.Body, cPngBytes);
    EXPECT_EQ(r.Header("Content-Type"), "image/png");
    auto Statements = Connector().Statements();
    // ASSERT and not EXPECT, because the lines below index the first statement.
    ASSERT_EQ(Statements.size(), 1u);
    EXPECT_EQ(Statements[0].SQL, cPhotoSQL);
    EXPECT_EQ(Statements[0].DatasourceName, "Parts");
    EXPECT_FALSE(Statements[0].ForUpdate);
    // A parameter is recorded with its type in front of the value, so the text shows how the key
    // was bound as well as what it was.
    EXPECT_EQ(Statements[0].Params, (std::vector<std::pair<std::string, std::string>>{{"PART_ID", "String:P1"}}));

    // Bytes of no known image kind get no content type; "download" in any case forces a download.
    TServed Text = Send("GET", "cls=blob&DS=PARTS&CN=NOTES&KN=PART_ID&KV=P1");
    EXPECT_EQ(Text.Body, "plain");
    EXPECT_EQ(Text.Header("Content-Type"), "<none>");
    TServed Download = Send("GET", "cls=blob&DS=PARTS&CN=PHOTO&KN=PART_ID&KV=P1&download=TRUE");
    EXPECT_EQ(Download.Body, cPngBytes);
    EXPECT_EQ(Download.Header("Content-Disposition"), "attachment; filename=\"upload.html\"");
    // The bytes are the same as in the first answer, but a forced download replaces image/png by a
    // neutral type.
    EXPECT_EQ(Download.Header("Content-Type"), "application/octet-stream");
}

TEST_F(BlobHandler, DownloadNamesStayInsideTheirQuotedString) {
    // Quotes and backslashes are escaped with a backslash, so the name cannot end its quoted
    // string and add a parameter. A control character or a non-ASCII character becomes "_", and a
    // non-ASCII name is also sent as filename* in percent-encoded UTF-8: the two bytes C3 BC give
    // one "_" and %C3%BC. The literal with these bytes is split, as the following "fb" would
    // otherwise be read as part of the hexadecimal escape.
    struct TCase {
        std::string Path, Disposition;
    } Cases[] = {
        {"/a\"; filename=evil.html", "attachment; filename=\"a\\\"; filename=evil.html\""},
        {"/back\\slash\".png", "attachment; filename=\"back\\\\slash\\\".png\""},
        {"/Pr\xC3\xBC"
         "fbericht \"1\".pdf",
         "attachment; filename=\"Pr_fbericht \\\"1\\\".pdf\"; filename*=UTF-8''Pr%C3%BCfbericht%20%221%22.pdf"},
        {"/tab\there.png", "attachment; filename=\"tab_here.png\""},
    };
    for (const auto& c : Cases) {
        TServed r = Send("GET", "cls=blob&DS=PARTS&CN=PHOTO&KN=PART_ID&KV=P1&download=true", "", "", c.Path);
        EXPECT_EQ(r.Header("Content-Disposition"), c.Disposition) << c.Path;
        // The path only names the download; table, column and key come from the query, so the
        // content is the same in each case.
        EXPECT_EQ(r.Body, cPngBytes);
    }
}

TEST_F(BlobHandler, KeyIsBoundByTheKeyColumnsType) {
    TServed r = Send("GET", "cls=blob&DS=PARTS&CN=PHOTO&KN=NUM&KV=7");
    EXPECT_EQ(r.Body, cPngBytes);
    ASSERT_EQ(Connector().Statements().size(), 1u);
    // The value arrives as text, and the type of the column NUM makes it an integer parameter.
    EXPECT_EQ(Connector().Statements()[0].Params[0].second, "Integer:7");

    // A number key that is not a number ends the request with 500 before anything runs.
    TServed Bad = Send("GET", "cls=blob&DS=PARTS&CN=PHOTO&KN=NUM&KV=seven");
    EXPECT_EQ(Bad.Status, "500 Internal Server Error");
    EXPECT_EQ(Bad.Body, "");
    // Still the one statement of the first request, so the bad key ran nothing.
    EXPECT_EQ(Connector().Statements().size(), 1u);
}

TEST_F(BlobHandler, WithoutACataloguedTableNothingIsAnswered) {
    // A missing table, an unknown one and one with SQL appended (%22%3B decodes to a quote and a
    // semicolon) are treated alike. The answer is an empty 200, whereas an unknown column of a
    // known table gives a 500.
    for (const char* Query : {"cls=blob", "cls=blob&DS=NOPE&CN=PHOTO&KN=PART_ID&KV=P1",
                              "cls=blob&DS=PARTS%22%3B--&CN=PHOTO&KN=PART_ID&KV=P1"}) {
        TServed r = Send("GET", Query);
        EXPECT_EQ(r.Status, "200 OK") << Query;
        EXPECT_EQ(r.Body, "") << Query;
    }
    EXPECT_TRUE(Connector().Statements().empty());
}

TEST_F(BlobHandler, ColumnsTheCatalogueDoesNotKnowAreRefused) {
    // The names with quotes and blanks are encoded so that they reach the handler whole and are
    // refused there, not cut off in the query string. The last case leaves out the column name
    // altogether.
    for (std::string Query : std::vector<std::string>{
             "CN=NOPE&KN=PART_ID", "CN=PHOTO&KN=NOPE", "CN=" + encodeURIComponent("PHOTO\", \"NOTES") + "&KN=PART_ID",
             "CN=PHOTO&KN=" + encodeURIComponent("PART_ID\"=\"PART_ID\" OR \"1"), "KN=PART_ID"}) {
        TServed r = Send("GET", "cls=blob&DS=PARTS&KV=P1&" + Query);
        EXPECT_EQ(r.Status, "500 Internal Server Error") << Query;
        EXPECT_EQ(r.Body, "") << Query;
    }
    EXPECT_TRUE(Connector().Statements().empty());
    // The client gets only an empty 500; the reason, with the column and table, is found in the
    // captured text.
    EXPECT_NE(Root.Capture->Text().find("Column \"NOPE\" of \"PARTS\" is not catalogued"), std::string::npos);
}

TEST_F(BlobHandler, KeyValuesOnlyEverReachTheStatementAsAParameter) {
    // The key mixes SQL quoting with path steps, so it would do harm if it were pasted into a
    // statement or a file name.
    std::string Key = "x' OR '1'='1\"/../../Ombrel.ini";
    TServed r = Send("GET", "cls=blob&DS=PARTS&CN=PHOTO&KN=PART_ID&KV=" + encodeURIComponent(Key));
    EXPECT_EQ(r.Status, "200 OK");
    // A key that matches no row is no error: the answer is an empty 200 without a content type.
    EXPECT_EQ(r.Body, "");
    EXPECT_EQ(r.Header("Content-Type"), "<none>");
    auto Statements = Connector().Statements();
    ASSERT_EQ(Statements.size(), 1u);
    EXPECT_EQ(Statements[0].SQL, cPhotoSQL);
    // The value arrives unchanged, its quotes included, because binding it as a parameter needs no
    // escaping.
    EXPECT_EQ(Statements[0].Params[0].second, "String:" + Key);
}

TEST_F(BlobHandler, DocumentColumnsServeTheirFileOnlyWhereTheConnectorLinksDocuments) {
    TServed Raw = Send("GET", "cls=blob&DS=PARTS&CN=DOC&KN=PART_ID&KV=P1");
    // Served raw: the container's bytes, its header included.
    EXPECT_EQ(Raw.Body.size(), ContainerBytes("manual.pdf", "%PDF-1.4 text").size());
    // The length is given because the text contains NUL bytes, at which a plain literal would end:
    // 5 bytes in front and the 10 of "manual.pdf" make 15.
    EXPECT_EQ(Raw.Body.substr(0, 15), std::string("\x01\x0a\0\0\0manual.pdf", 15));

    // The capability is added to those the connector already has. The same request then answers
    // with the document inside the container and the document's type.
    Connector().SetCapabilities(Connector().Capabilities() | CapabilityBit(dcSupportLinkedDocuments));
    TServed File = Send("GET", "cls=blob&DS=PARTS&CN=DOC&KN=PART_ID&KV=P1");
    EXPECT_EQ(File.Body, "%PDF-1.4 text");
    EXPECT_EQ(File.Header("Content-Type"), "application/pdf");

    // An empty column is an empty container: an empty answer without a type.
    TServed Empty = Send("GET", "cls=blob&DS=PARTS&CN=LINKED&KN=PART_ID&KV=P1");
    EXPECT_EQ(Empty.Status, "200 OK");
    EXPECT_EQ(Empty.Body, "");
}

TEST_F(BlobHandler, ConnectorsWithoutRecordSetsAnswerNothing) {
    // This replaces the whole set, unlike the added bit in the test above, so dcSupportsSQL alone
    // is left and no statement is run.
    Connector().SetCapabilities(CapabilityBit(dcSupportsSQL));
    TServed r = Send("GET", "cls=blob&DS=PARTS&CN=PHOTO&KN=PART_ID&KV=P1");
    EXPECT_EQ(r.Status, "200 OK");
    EXPECT_EQ(r.Body, "");
    EXPECT_TRUE(Connector().Statements().empty());
}

TEST_F(BlobHandler, ServerCacheFilesAreNamedByAHashOfTheRequest) {
    std::string Key = "P1/../../../Ombrel";
    // The same request is sent twice, so that the second one can find the file left by the first.
    for (int i = 0; i < 2; ++i) {
        TServed r = Send("GET", "cls=blob&DS=PARTS&CN=THUMB&KN=PART_ID&KV=" + encodeURIComponent(Key));
        EXPECT_EQ(r.Status, "200 OK");
    }
    std::vector<std::string> Files;
    // The walk covers the whole root, so a file that landed elsewhere below it would be found too.
    // The relative path equals the bare hash name only when the file lies directly in the cache
    // folder.
    for (auto& Entry : std::filesystem::recursive_directory_iterator(Root.Dir))
        if (Entry.is_regular_file() && Entry.path().extension() == ".blob")
            Files.push_back(std::filesystem::relative(Entry.path(), XApp().YarquenServerCacheFolder()).string());
    EXPECT_EQ(Files, std::vector<std::string>{BlobCacheFileName("PARTS", "THUMB", Key)});
    // The second request was answered from the cache.
    EXPECT_EQ(Connector().Statements().size(), 1u);
}

} // namespace
} // namespace ombrel
