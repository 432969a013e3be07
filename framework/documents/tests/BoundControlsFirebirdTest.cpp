// Controls bound to the records of an embedded Firebird table: check boxes showing a Boolean
// column, labels linking the download of every file and link type, pictures and movies whose
// source is a blob's download address, and a PNG with alpha from a blob column printed with
// its soft mask.
#include "DocumentsTesting.h"
#include "FirebirdControlsFixture.h"
#include "TestRequest.h"

#include <canvas/ImageCodecs.h>

#include <ombrel/documents/ControlHelpers.h>
#include <ombrel/runtime/FrameworkUtils.h>
#include <ombrel/documents/HTMLCanvas.h>
#include <ombrel/documents/PDFCanvas.h>
#include "controls/WebButtons.h"
#include <ombrel/runtime/WebControlsQuote.h>
#include <ombrel/documents/WebDocument.h>
#include "controls/WebImages.h"
#include <ombrel/documents/WebLabels.h>

#include <gtest/gtest.h>

#include <sstream>

namespace ombrel {
namespace {

using namespace ombrel::testing;
using webcontrols::EnQuote;

// Each test writes records to a real table, opens one as the current record and binds controls to
// its fields. Pointers run from the controls and the document to Records, and Records depends on
// Connection, so they have to be released in that order.
class FirebirdBound : public FirebirdControls {
protected:
    std::unique_ptr<TDatabaseServiceConnection> Connection;
    std::unique_ptr<TAnyDBRecordset> Records;
    TOwned<TWebDocument> Doc = New<TWebDocument>();

    void SetUp() override {
        FirebirdControls::SetUp();
        Connection = Catalog().GetProperty_TableData("DOCS")->GetProperty_DBServiceConnector()->CreateConnection();
        Connection->SetProperty_Connected(true);
        Doc->Name = Doc->fInstanceName = "F";
        Doc->fDataSource = "DOCS";
    }
    void TearDown() override {
        // The document lets go of the record set before it is freed, the record set goes before
        // its connection, and the connection before the fixture below it is taken down.
        Doc->DetailRecordset = nullptr;
        Records.reset();
        Connection.reset();
        FirebirdControls::TearDown();
    }
    // A record whose FILEDATA holds FileName's container and PICTURE the bytes given.
    void Insert(const std::string& Guid, const std::string& FileName, const std::string& Done,
                const std::string& Picture = "") {
        // Done goes into the statement as an SQL word, so that TRUE, FALSE and NULL can all be
        // written. The other values are passed as parameters, which lets a file name hold quotes
        // and markup.
        auto Statement = Connection->CreateDBRecordset(
            "INSERT INTO DOCS (\"YRQ$GUID\", FILEDATA, DONE, PICTURE) VALUES (:G, :F, " + Done + ", :P)", "", true,
            nullptr);
        Statement->Prepare();
        Statement->ParamByName("G").SetProperty_AsString(Guid);
        Statement->ParamByName("F").LoadFromStream(ContainerBytes(FileName, "%PDF-1.4"));
        Statement->ParamByName("P").LoadFromStream(Picture);
        Statement->Execute();
    }
    // The record of Guid becomes the document's current record.
    void Open(const std::string& Guid) {
        // Assigning Records frees the previous record set, so the document must stop pointing to
        // it first.
        Doc->DetailRecordset = nullptr;
        Records = Connection->CreateDBRecordset("SELECT * FROM DOCS WHERE \"YRQ$GUID\" = :G", "DOCS", false, nullptr);
        Records->Prepare();
        Records->ParamByName("G").SetProperty_AsString(Guid);
        Records->Open();
        // A failed assertion leaves only this helper, not the calling test; the document then has
        // no current record.
        ASSERT_FALSE(Records->EOF_());
        Doc->DetailRecordset = Records.get();
    }
    // The control takes its value from the field only with both IsVariant and DBField set. DBField
    // points into the current Records, so a control must not be drawn after the next Open; the
    // loops bind a new one for each record.
    template <class T>
    T& Bound(const char* Name, const char* Field) {
        T* C = New<T>().release();
        C->CreateAsChild(Doc.get(), Name);
        C->EditDesign().fDataField = Field;
        C->IsVariant = true;
        C->DBField = &Records->FieldByName(Field);
        C->SetBounds(1000, 1000, 7000, 7000);
        return *C;
    }
    std::string Html(TWebControl& C) {
        THTMLCanvas Canvas(nullptr, Doc.get());
        C.Draw(Canvas);
        return Canvas.Text();
    }
    // The reference leads into the shared catalog, so a change made through it also holds for
    // whatever reads the column later.
    static TDBFieldInfo& Info(const char* Field) {
        return *Catalog().GetProperty_TableData("DOCS")->GetFieldByName(Field);
    }
};

bool Has(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }

TEST_F(FirebirdBound, CheckBoxesShowTheirBooleanColumnNotTheirOwnState) {
    Insert("{G-1}", "a.pdf", "TRUE");
    Insert("{G-2}", "b.pdf", "FALSE");
    Insert("{G-3}", "c.pdf", "NULL");
    const struct {
        const char* Guid;
        bool Checked;
    } Cases[] = {{"{G-1}", true}, {"{G-2}", false}, {"{G-3}", false}};
    for (const auto& C : Cases) {
        Open(C.Guid);
        // Both states of the box are tried against each record, so a box that showed its own state
        // would fail in one of them. A NULL column counts as unchecked.
        for (std::uint8_t Own : {0, 1}) {
            auto& Box = Bound<CheckBox>("Done", "DONE");
            Box.Checked = Own;
            Box.EditDesign().fCaption = "Done";
            EXPECT_EQ(Box.GetProperty_Checked(), C.Checked) << C.Guid << " own " << int(Own);
            EXPECT_EQ(Has(Html(Box), " type=\"checkbox\" checked=\"checked\" "), C.Checked) << C.Guid << Html(Box);
        }
    }
    auto& Unbound = Bound<CheckBox>("Own", "DONE");
    // Bound has tied the box to the last record, whose column is NULL. Both links are removed, so
    // the checked result can come only from the box.
    Unbound.IsVariant = false;
    Unbound.DBField = nullptr;
    Unbound.Checked = 1;
    EXPECT_TRUE(Unbound.GetProperty_Checked()) << "without a field the box shows its own state";
}

// Labels bound to a file column link its download for the file and link types (blob to linked
// document) and show the file's name, escaped as any text from the record; other types show
// their value without a link.
TEST_F(FirebirdBound, LabelsLinkTheDownloadOfEveryFileAndLinkType) {
    Insert("{G-1}", "<img src=x onerror=\"alert(1)\">.pdf", "TRUE");
    Open("{G-1}");
    // The last argument asks for the address with plain ampersands. The test escapes it itself
    // with EnQuote, after the base address has been put in front.
    const std::string Address = Records->FieldByName("FILEDATA").AsURL(Info("FILEDATA"), false, false);
    ASSERT_TRUE(Has(Address, "?cls=Blob&ds=DOCS&cn=FILEDATA&kn=YRQ%24GUID&kv=%7BG-1%7D")) << Address;
    const struct {
        TGenericDBDataType Type;
        bool Linked;
    } Cases[] = {
        {gdtMemo, false},         {gdtBlob, true},           {gdtPicture, true},
        {gdtLinkedPicture, true}, {gdtMultiMedia, true},     {gdtLinkedMultiMedia, true},
        {gdtDocument, true},      {gdtLinkedDocument, true}, {gdtManualGUIDString, false},
    };
    for (const auto& C : Cases) {
        // The type is changed in the catalog while the record stays the same, so only the declared
        // type decides whether the label links.
        Info("FILEDATA").DataType = C.Type;
        auto& Label = Bound<TextLabel>("File", "FILEDATA");
        const std::string Out = Html(Label);
        const std::string Title = "type " + std::to_string(int(C.Type)) + "\n" + Out;
        EXPECT_FALSE(Has(Out, "<img")) << Title;
        // An escaped name contains onerror=&quot; and so cannot match; a raw quote after the
        // equals sign would mean the file name had become markup.
        EXPECT_FALSE(Has(Out, "onerror=\"")) << Title;
        if (C.Linked) {
            EXPECT_EQ(Out.rfind("<a href=\"" + EnQuote(PrependURLWithBaseURL(Address)) + "\"", 0), 0u) << Title;
            EXPECT_TRUE(Has(Out, ">&lt;img src=x onerror=&quot;alert(1)&quot;&gt;.pdf</div>")) << Title;
        } else {
            EXPECT_FALSE(Has(Out, "<a ")) << Title;
        }
    }
    // Puts the column back to a document type, since the catalog entry is shared beyond this loop.
    Info("FILEDATA").DataType = gdtDocument;
}

TEST_F(FirebirdBound, BlobSourcesOfPicturesAndMoviesCarryTheSessionEscapedOnce) {
    Insert("{G-1}", "a.pdf", "TRUE", ContainerBytes("pic.png", canvas::EncodePng(canvas::TBitmap32(4, 4, 0xFF00FF00))));
    Open("{G-1}");
    // The session parameter is expected at the end of the address, without a value for this
    // request.
    const std::string Address = Records->FieldByName("PICTURE").AsURL(Info("PICTURE"), false, false) + "&sid=";
    ASSERT_TRUE(Has(Address, "pic.png?cls=Blob&ds=DOCS&cn=PICTURE&kn=YRQ%24GUID&kv=%7BG-1%7D&sid=")) << Address;
    TRequest Request("cls=form&doc=F");
    Doc->HttpServer = Request.Server.get();
    auto& Picture = Bound<Image>("Photo", "PICTURE");
    auto& Movie = Bound<Flash>("Movie", "PICTURE");
    Movie.Source = "intro.swf";
    const std::string Shown = Html(Picture);
    EXPECT_TRUE(Has(Shown, " src=\"" + EnQuote(PrependURLWithBaseURL(Address)) + "\"")) << Shown;
    // Escaping twice would give &amp;amp;sid=, which does not contain this text.
    EXPECT_TRUE(Has(Shown, "&amp;sid=\"")) << Shown;
    EXPECT_FALSE(Has(Shown, "visibility:hidden;")) << Shown;
    const std::string Played = Html(Movie);
    // The movie uses the blob address without the base address, unlike the picture, and its own
    // intro.swf is not used while a request is present.
    EXPECT_TRUE(Has(Played, "<param name=\"movie\" value=\"" + EnQuote(Address) + "\"></param>")) << Played;
    EXPECT_TRUE(Has(Played, "<embed id=\"Movie\" src=\"" + EnQuote(Address) + "\" ")) << Played;

    // Without a request a bound picture has no source and hides; the movie plays its own source.
    Doc->HttpServer = nullptr;
    EXPECT_TRUE(Has(Html(Picture), "visibility:hidden;")) << Html(Picture);
    EXPECT_EQ(Movie.MovieSource(), PrependURLWithBaseURL("intro.swf?cls=Res"));
}

// The rows of "pdfimages -list" below its two heading lines, each as its type and size.
std::vector<std::string> ImagesListed(const std::string& Listing) {
    std::vector<std::string> Rows;
    std::istringstream In(Listing);
    std::string Line;
    // A row such as "1 0 image 8 6" becomes "image 8x6". The first two lines are skipped by their
    // number, and a line with too few cells adds nothing.
    for (int Row = 0; std::getline(In, Line); ++Row) {
        std::istringstream Cells(Line);
        std::string Page, Number, Type, Width, Height;
        if (Row >= 2 && Cells >> Page >> Number >> Type >> Width >> Height)
            Rows.push_back(Type + " " + Width + "x" + Height);
    }
    return Rows;
}

TEST_F(FirebirdBound, APngWithAlphaFromABlobColumnPrintsWithItsSoftMask) {
    // The bitmap is opaque blue, and the loops make its left four columns fully transparent. This
    // gives the PNG an alpha channel that has to be printed as a mask.
    canvas::TBitmap32 Half(8, 6, 0xFF0000FF);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x)
            Half.SetPixel(x, y, 0x000000FF);
    Insert("{G-1}", "a.pdf", "TRUE", ContainerBytes("pic.png", canvas::EncodePng(Half)));
    // These bytes begin with a correct PNG signature but hold no image after it, so recognising
    // the format is not enough to print the picture.
    Insert("{G-2}", "b.pdf", "TRUE", ContainerBytes("pic.png", "\x89PNG\r\n\x1a\n damaged"));
    Insert("{G-3}", "c.pdf", "TRUE");
    Doc->IsReport = true;
    const struct {
        const char* Guid;
        bool Printed;
        std::vector<std::string> Images;
    } Cases[] = {
        {"{G-1}", true, {"image 8x6", "smask 8x6"}},
        {"{G-2}", false, {}},
        {"{G-3}", false, {}},
    };
    for (const auto& C : Cases) {
        Open(C.Guid);
        TDevicePDFCanvas Canvas{nullptr, nullptr};
        Canvas.OpenDocument(0, 0, 210000, 297000);
        auto& Picture = Bound<Image>("Photo", "PICTURE");
        EXPECT_EQ(Picture.RenderPDF(Canvas), C.Printed) << C.Guid;
        Canvas.CloseDocument();
        const auto Listing = documents::testing::RunOnPdf("pdfimages -list {}", Canvas.Output());
        EXPECT_EQ(Listing.Status, 0) << Listing.Output;
        // The picture and its mask are listed as separate images of the same size. The damaged and
        // the missing picture leave a readable PDF without images.
        EXPECT_EQ(ImagesListed(Listing.Output), C.Images) << C.Guid << "\n" << Listing.Output;
    }
}

} // namespace
} // namespace ombrel
