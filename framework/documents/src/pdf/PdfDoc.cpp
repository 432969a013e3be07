/*
 * Writes a PDF file object by object, to a memory string if one is set and otherwise to a file
 * opened at the first write. BeginDoc must come first: it writes object 1 (the document
 * information), reserves 2 and 3 for the page tree and resources, and opens the first page. Page
 * content is collected in FPdfPage and written by FinishPage, while fonts are written as soon as
 * they are first asked for. EndDoc finishes the last page, embeds the fonts, fills objects 2 and 3
 * and adds the cross-reference table. That table rests on FPosition, which Write advances, and on
 * FObjects, which holds the offset of object n at index n - 1.
 */
#include <ombrel/documents/PdfDoc.h>

#include <ombrel/server/Catalog.h>
#include <ombrel/runtime/Clock.h>
#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/runtime/FacadeText.h>
#include "PdfEncoding.h"
#include "PdfFont.h"
#include "PdfImage.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "TrueTypeSubset.h"

namespace ombrel {

namespace {

// Fonts never embedded (the viewer's own standard faces), compared without regard to case.
bool IsNonEmbeddedFont(std::string_view Name) {
    for (std::string_view Standard : {"Arial", "Courier New", "Symbol", "Times New Roman"})
        if (StringsEqual(Name, Standard))
            return true;
    return false;
}

} // namespace

TPdfDoc::TPdfDoc() {
    FPdfPage = std::make_unique<TPdfPage>(*this);
    SetProperty_PdfUnit(pdfuTenth);
}

TPdfDoc::~TPdfDoc() = default;

void TPdfDoc::SetFileName(std::string_view Name) {
    if (Name == FFileName)
        return;
    // The same name returns above without a new identifier; BeginDoc makes a fresh one for each
    // document in any case.
    FFileName = std::string(Name);
    FileNameChanged();
}

void TPdfDoc::FileNameChanged() {
    // The identifier is the scaled time followed by every third character of the name from the
    // third on, blanks left out: "Report.pdf" adds "ptd". Names shorter than three characters add
    // nothing.
    FFileIdent = std::to_string(std::llround(LocalNow() * 10000));
    for (std::size_t i = 2; i < FFileName.size(); i += 3)
        if (FFileName[i] != ' ')
            FFileIdent += FFileName[i];
}

void TPdfDoc::SetProperty_PdfUnit(TPdfUnit Unit) {
    if (Unit == FPdfUnit)
        return;
    FPdfUnit = Unit;
    // Factor converts the page size to the new unit, and FScale converts page units to points. A
    // width of 595 points becomes 595 x 254 / 72 = 2099 tenths of a millimetre, which FScale turns
    // back into about 595. The size is rounded at each change of unit.
    const long double Factor = Unit == pdfuTenth ? 254.0L / 72 : 72.0L / 254;
    FScale = Unit == pdfuTenth ? 72.0L / 254 : 1;
    FPageWidth = RoundEven(FPageWidth * Factor);
    FPageHeight = RoundEven(FPageHeight * Factor);
}

long double TPdfDoc::UnitPerPixel() const {
    // At 96 pixels per inch a pixel is 254 / 96 = 2.65 tenths of a millimetre, or 72 / 96 = 0.75
    // points.
    return (FPdfUnit == pdfuTenth ? 254.0L : 72.0L) / PdfFontManager().XResolution();
}

void TPdfDoc::OpenFile() {
    namespace fs = std::filesystem;
    fs::path Name = FFileName.empty() ? fs::path("File.pdf") : fs::path(FFileName);
    // Only a bare file name is placed in the catalog's root directory; a name with any directory
    // part is used as given.
    if (!Name.has_parent_path())
        Name = fs::path(Catalog().GetProperty_RootDirectory()) / Name;
    std::error_code Error;
    if (fs::exists(Name, Error) && !fs::remove(Name, Error))
        throw Exception("File locked: " + Name.string());
    // Binary mode keeps the bytes on disk equal to those counted in FPosition; translated line
    // ends would shift the offsets in the cross-reference table.
    FStream = std::make_unique<std::ofstream>(Name, std::ios::binary | std::ios::trunc);
    if (!*FStream) {
        // Dropping the failed stream makes the next Write try to open the file again.
        FStream.reset();
        throw Exception("Can't open file: " + Name.string());
    }
}

void TPdfDoc::Write(std::string_view Bytes) {
    if (FOutStream) {
        FOutStream->append(Bytes);
    } else {
        if (!FStream)
            OpenFile();
        FStream->write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    }
    // Object offsets are read from this count, so output that bypassed Write would make every
    // later offset wrong.
    FPosition += Bytes.size();
}

void TPdfDoc::WriteStream(std::string_view Line) {
    Write(Line);
    // The line end is two bytes, which FinishPage counts in the content length.
    Write("\r\n");
}

int TPdfDoc::ReserveObject() {
    // The offset stays 0 until StartObjectEx records it. A reserved number can already be referred
    // to, but it must be written before EndDoc lists the offsets.
    FObjects.push_back(0);
    return static_cast<int>(FObjects.size());
}

int TPdfDoc::StartObject(std::string_view FirstLine) {
    const int Number = ReserveObject();
    StartObjectEx(Number, FirstLine);
    return Number;
}

void TPdfDoc::StartObjectEx(int Number, std::string_view FirstLine) {
    // The offset has to be that of the "n 0 obj" line, so it is taken before anything is written.
    // Number must come from ReserveObject.
    FObjects[Number - 1] = FPosition;
    WriteStream(std::to_string(Number) + " 0 obj");
    WriteStream(FirstLine);
}

void TPdfDoc::FinishObject(std::string_view LastLine) {
    WriteStream(LastLine);
    WriteStream("endobj");
}

std::string TPdfDoc::RefString(int Number) { return std::to_string(Number) + " 0 R"; }

void TPdfDoc::BeginDoc() {
    // Without a memory string the old file is closed here, and the first write below opens the
    // file anew, deleting an existing one.
    if (FOutStream)
        FOutStream->clear();
    else
        FStream.reset();
    FPosition = 0;
    // Pages, fonts and images hold object numbers of the previous document, so they are dropped
    // together with the offsets.
    FObjects.clear();
    FPages.clear();
    FFonts.clear();
    FImages.clear();
    FFirstImageOfPage = 0;
    FPdfPage->Clear();
    FileNameChanged();
    WriteStream("%PDF-1.3");
    // As the first object after the clearing this gets number 1, which the trailer's /Info entry
    // relies on.
    StartObject("<<");
    WriteStream("/CreationDate(D:" + FormatDateTime("yyyymmddhhnnss", LocalNow()) + ")");
    WriteStream("/Title(" + TextToPdfText(Title) + ")");
    if (!Author.empty())
        WriteStream("/Author(" + TextToPdfText(Author) + ")");
    if (!Subject.empty())
        WriteStream("/Subject(" + TextToPdfText(Subject) + ")");
    if (!Keywords.empty())
        WriteStream("/Keywords(" + TextToPdfText(Keywords) + ")");
    WriteStream("/Producer(Yarquen version 1.0)");
    FinishObject(">>");
    ReserveObject(); // 2: the page tree
    ReserveObject(); // 3: the resources
    FPages.push_back(0);
    FPageStarted = true;
}

void TPdfDoc::StartPage() {
    if (FPageStarted)
        FinishPage();
    // The 0 holds the page's place until FinishPage puts the page's object number there.
    FPages.push_back(0);
    FPageStarted = true;
}

void TPdfDoc::WriteStreamObject(int Number, std::string_view Dictionary, std::string_view Data) {
    StartObjectEx(Number, "<<");
    WriteStream(Dictionary);
    WriteStream(">>");
    WriteStream("stream");
    // Written without a line end, so that the stream holds just the bytes of Data; the caller's
    // Dictionary must give their count as /Length.
    Write(Data);
    FinishObject("endstream");
}

void TPdfDoc::FinishPage() {
    if (!FPageStarted)
        return;
    std::size_t Length = 0;
    // Each line is written with a two-byte line end: lines of 10 and 5 characters give 12 + 7 =
    // 19.
    for (const std::string& Line : FPdfPage->Content())
        Length += Line.size() + 2;
    const int Content = StartObject("<<");
    WriteStream("/Length " + std::to_string(Length));
    WriteStream(">>");
    WriteStream("stream");
    for (const std::string& Line : FPdfPage->Content())
        WriteStream(Line);
    FinishObject("endstream");
    // Images of this page, from the last back: a main image goes just before its mask.
    for (std::size_t i = FImages.size(); i > FFirstImageOfPage; --i)
        WriteImage(static_cast<int>(i - 1));
    // Images added from here on belong to the next page, so no image is written twice.
    FFirstImageOfPage = FImages.size();
    FPages.back() = StartObject("<<");
    WriteStream("/Type /Page");
    WriteStream("/Parent " + RefString(2));
    WriteStream("/Contents " + RefString(Content));
    FinishObject(">>");
    FPdfPage->Clear();
    FPageStarted = false;
}

void TPdfDoc::WriteImage(int Index) {
    TPdfImage& Image = *FImages[Index].Image;
    // The number StartObject is about to assign, needed here for the mask reference and the
    // resource entry.
    const int Number = static_cast<int>(FObjects.size()) + 1;
    StartObject("<<");
    WriteStream("/Type /XObject");
    WriteStream("/Subtype /Image");
    WriteStream("/Width " + std::to_string(Image.Width()));
    WriteStream("/Height " + std::to_string(Image.Height()));
    // The mask must become the very next object. As FinishPage goes backwards, the mask has to be
    // added just before its main image and on the same page: with the mask at index 0 and the
    // image at 1, the image becomes object 7, say, and the mask 8.
    if (Image.HasMask())
        WriteStream("/SMask " + RefString(Number + 1));
    WriteStream(Image.Masked() ? "/ColorSpace /DeviceGray" : "/ColorSpace /DeviceRGB");
    WriteStream("/BitsPerComponent " + std::to_string(Image.BitsPerComponent()));
    WriteStream("/Length " + std::to_string(Image.CodeStream().size()));
    // Filters are listed in decoding order: base-85 is undone first, then zlib, the reverse of
    // CompressZlib.
    WriteStream(Image.CompressMode() == cmZlib ? "/Filter [/ASCII85Decode /FlateDecode]" : "/Filter [/ASCII85Decode]");
    WriteStream(">>");
    WriteStream("stream");
    Write(Image.CodeStream());
    FinishObject("endstream");
    // Kept for the resources object in EndDoc: index 3 written as object 12 gives " /Im3 12 0 R".
    FImages[Index].Text = " /Im" + std::to_string(Index) + " " + RefString(Number);
}

int TPdfDoc::AddImage(std::unique_ptr<TPdfImage> Image) {
    // The document takes ownership, and the returned index is the number in the image's /Im name.
    FImages.push_back({std::string(), std::move(Image)});
    return static_cast<int>(FImages.size()) - 1;
}

void TPdfDoc::EndDoc() {
    // The last page must be finished first, as this writes its images and settles its object
    // number. Font files follow once the drawn characters of all pages are known.
    FinishPage();
    for (const TFontEntry& Entry : FFonts)
        if (Entry.FontFileNumber)
            EmbeddFont(Entry);
    const int Root = StartObject("<<");
    WriteStream("/Type /Catalog");
    WriteStream("/Pages " + RefString(2));
    FinishObject(">>");

    StartObjectEx(2, "<<");
    WriteStream("/Type /Pages");
    WriteStream("/Kids [");
    for (int Page : FPages)
        WriteStream(RefString(Page));
    WriteStream("]");
    WriteStream("/Count " + std::to_string(FPages.size()));
    WriteStream("/Resources " + RefString(3));
    // The page objects carry no size of their own and inherit this one, so all pages share it.
    // FScale gives points: a height of 2970 tenths of a millimetre becomes 841.89.
    WriteStream("/MediaBox [ 0 0 " + FloatToPdf(FPageWidth * FScale) + " " + FloatToPdf(FPageHeight * FScale) + " ]");
    FinishObject(">>");

    StartObjectEx(3, "<<");
    WriteStream("/ProcSet [ /PDF/Text/ImageC ]");
    WriteStream("/Font <<");
    // The index here must match the /F name that GetPdfFontId returned for use in page content.
    for (std::size_t i = 0; i < FFonts.size(); ++i)
        WriteStream("/F" + std::to_string(i) + " " + RefString(FFonts[i].ObjectNumber));
    WriteStream(">>");
    if (!FImages.empty()) {
        WriteStream("/XObject <<");
        for (const TImageEntry& Image : FImages)
            WriteStream(Image.Text);
        WriteStream(" >>");
    }
    FinishObject(">>");

    // Taken before the keyword is written, since startxref has to point at "xref" itself.
    const std::uint64_t XRef = FPosition;
    WriteStream("xref");
    // One more than the objects, for the free entry 0 that heads the table.
    WriteStream("0 " + std::to_string(FObjects.size() + 1));
    WriteStream("0000000000 65535 f");
    char Entry[32];
    for (std::uint64_t Offset : FObjects) {
        // An entry is 18 characters, and the line end makes up the 20 bytes the format demands.
        std::snprintf(Entry, sizeof Entry, "%010llu 00000 n", static_cast<unsigned long long>(Offset));
        WriteStream(Entry);
    }
    WriteStream("trailer");
    WriteStream("<<");
    WriteStream("/Size " + std::to_string(FObjects.size() + 1));
    WriteStream("/Root " + RefString(Root));
    WriteStream("/Info " + RefString(1));
    // Characters of the file name may be parentheses or backslashes, which would break the string.
    const std::string Ident = EscapePdfString(FFileIdent);
    WriteStream("/ID [(" + Ident + ") (" + Ident + ")]");
    WriteStream(">>");
    WriteStream("startxref");
    WriteStream(std::to_string(XRef));
    WriteStream("%%EOF");
    if (FStream)
        FStream->flush();
}

int TPdfDoc::GetPdfFontId(std::string_view FontName, std::int32_t Style) {
    // Name and style together identify a font; a repeated request returns the existing index and
    // writes nothing.
    const std::string Id = TPdfFontManager::MakeFontID(FontName, Style);
    for (std::size_t i = 0; i < FFonts.size(); ++i)
        if (StringsEqual(FFonts[i].Id, Id))
            return static_cast<int>(i);
    const TPdfFont& Font = PdfFontManager().GetFont(FontName, Style);
    const int Index = static_cast<int>(FFonts.size());
    int FontFile = 0;
    // Only the number is reserved here, because the subset depends on characters still to be
    // drawn; EndDoc writes the file. FontFile stays 0 for a font that is not embedded.
    if (Font.FEmbedded && FEmbeddFonts && !IsNonEmbeddedFont(FontName) && !Font.FFontData.empty())
        FontFile = ReserveObject();
    // These objects go out at once, even while a page is being drawn, which works because page
    // content is still held in FPdfPage. This must not be called between StartObject and
    // FinishObject.
    const int Widths = StartObject("[");
    WriteStream(Font.GetWidthData());
    FinishObject("]");
    const int Descriptor = StartObject("<<");
    WriteStream("/Type /FontDescriptor");
    WriteStream("/FontName /" + EncodeSpaces(FontName));
    WriteStream("/Ascent " + std::to_string(RoundEven(Font.FAscent)));
    // Negated because PDF measures the descent from the baseline upwards.
    WriteStream("/Descent " + std::to_string(RoundEven(-Font.FDescent)));
    WriteStream("/ItalicAngle " + std::to_string(RoundEven(Font.FItalicAngle / 10.0L)));
    WriteStream("/CapHeight " + std::to_string(RoundEven(Font.FAscent)));
    WriteStream(Font.FCharset != 0 ? "/Flags 4" : "/Flags 32");
    WriteStream("/FontBBox [0 0 0 0]");
    if (FontFile)
        WriteStream("/FontFile2 " + RefString(FontFile));
    FinishObject(">>");
    const int Object = StartObject("<<");
    WriteStream("/Type /Font");
    WriteStream("/Subtype /TrueType");
    WriteStream("/Name /F" + std::to_string(Index));
    WriteStream("/BaseFont /" + EncodeSpaces(Id));
    WriteStream("/Encoding /WinAnsiEncoding");
    // The range must be the one GetWidthData covers: 32 to 255 gives 224 widths.
    WriteStream("/FirstChar " + std::to_string(Font.FFirstChar));
    WriteStream("/LastChar " + std::to_string(Font.FLastChar));
    WriteStream("/Widths " + RefString(Widths));
    WriteStream("/FontDescriptor " + RefString(Descriptor));
    FinishObject(">>");
    // The pointer stays valid because the font manager keeps its fonts for the life of the
    // process.
    FFonts.push_back({Id, Object, &Font, FontFile, {}});
    return Index;
}

void TPdfDoc::NoteCharacters(int FontIndex, std::string_view Text) {
    std::bitset<256>& Drawn = FFonts.at(FontIndex).Drawn;
    // Unsigned, so that bytes from 128 up index the upper half of the set instead of turning
    // negative.
    for (unsigned char Code : Text)
        Drawn.set(Code);
}

// The font file compressed and base-85 encoded, with only the glyphs of the characters drawn.
void TPdfDoc::EmbeddFont(const TFontEntry& Entry) {
    // Drawn holds character codes, while the subsetter is given the characters they stand for in
    // this face.
    std::vector<char32_t> Characters;
    for (int Code = 0; Code < 256; ++Code)
        if (Entry.Drawn.test(Code))
            Characters.push_back(Entry.Font->CharacterOf(static_cast<unsigned char>(Code)));
    const std::string Subset = SubsetTrueType(Entry.Font->FFontData, Characters);
    std::string Data;
    CompressZlib(Subset, Data);
    // /Length counts the encoded bytes and /Length1 the subset before compression.
    WriteStreamObject(Entry.FontFileNumber,
                      "/Filter [/ASCII85Decode /FlateDecode]\r\n/Length " + std::to_string(Data.size()) +
                          "\r\n/Length1 " + std::to_string(Subset.size()),
                      Data);
}

const TPdfFont& TPdfDoc::GetPdfFont(int Index) const { return *FFonts.at(Index).Font; }

} // namespace ombrel
