// A PDF 1.3 document written by the framework's own writer: information dictionary, pages with
// their content streams, TrueType fonts in WinAnsiEncoding (embedded where allowed), images with
// soft masks, every stream ASCII base-85 encoded. The output is the caller's memory buffer
// (OutStream) or a file. A document, its page and its images belong to one thread; fonts come
// from the process-wide font manager (PdfFont.h).
//
// Use: create, set properties, BeginDoc, draw on Page() with StartPage between pages, EndDoc,
// then read the buffer.
#pragma once

#include <bitset>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <ombrel/documents/PdfPage.h>

namespace ombrel {

class TPdfFont;
class TPdfImage;

enum TPdfUnit { pdfuPoint = 0, pdfuTenth = 1 };
enum TPdfImageCompressMode { cmNone = 0, cmZlib = 1 };

class TPdfDoc {
public:
    // A page of 596 x 842 points, expressed in tenths of a millimetre (2103 x 2970).
    TPdfDoc();
    ~TPdfDoc();
    TPdfDoc(const TPdfDoc&) = delete;
    TPdfDoc& operator=(const TPdfDoc&) = delete;

    std::string Title, Subject, Author, Keywords;

    const std::string& FileName() const { return FFileName; }
    void SetFileName(std::string_view Name);
    TPdfUnit PdfUnit() const { return FPdfUnit; }
    // Converts the page size to the new unit.
    void SetProperty_PdfUnit(TPdfUnit Unit);
    std::int32_t PageWidth() const { return FPageWidth; }
    std::int32_t PageHeight() const { return FPageHeight; }
    void SetPageWidth(std::int32_t Value) { FPageWidth = Value; }
    void SetPageHeight(std::int32_t Value) { FPageHeight = Value; }
    bool EmbeddFonts() const { return FEmbeddFonts; }
    void SetEmbeddFonts(bool Value) { FEmbeddFonts = Value; }
    TPdfImageCompressMode ImageCompressMode() const { return FImageCompressMode; }
    void SetImageCompressMode(TPdfImageCompressMode Mode) { FImageCompressMode = Mode; }
    // The caller's buffer (not owned): when set, BeginDoc empties it and all output goes there.
    std::string* OutStream() const { return FOutStream; }
    void SetOutStream(std::string* Stream) { FOutStream = Stream; }
    // The document unit to PDF points; document units per screen pixel.
    long double Scale() const { return FScale; }
    long double UnitPerPixel() const;
    const std::string& FileIdent() const { return FFileIdent; }

    void BeginDoc();
    void StartPage();
    void FinishPage();
    void EndDoc();
    TPdfPage& Page() { return *FPdfPage; }
    std::size_t PageCount() const { return FPages.size(); }

    // The resource number of the font (name, style bits), writing its objects on first use. An
    // embedded font's file is written by EndDoc, cut down to the characters drawn with it.
    int GetPdfFontId(std::string_view FontName, std::int32_t Style);
    // Records the Windows-1252 codes of Text as drawn with the font of that resource number.
    void NoteCharacters(int FontIndex, std::string_view Text);
    const TPdfFont& GetPdfFont(int Index) const;
    // Takes an image for the page being built; its index names it "/Im" + index.
    int AddImage(std::unique_ptr<TPdfImage> Image);
    int ImageCount() const { return static_cast<int>(FImages.size()); }

private:
    struct TFontEntry {
        std::string Id;
        int ObjectNumber = 0;
        const TPdfFont* Font = nullptr;
        int FontFileNumber = 0; // reserved for the embedded file, 0 when not embedded
        std::bitset<256> Drawn;
    };
    struct TImageEntry {
        std::string Text;
        std::unique_ptr<TPdfImage> Image;
    };

    void FileNameChanged();
    void OpenFile();
    void Write(std::string_view Bytes);
    void WriteStream(std::string_view Line);
    int StartObject(std::string_view FirstLine);
    void StartObjectEx(int Number, std::string_view FirstLine);
    void FinishObject(std::string_view LastLine);
    int ReserveObject();
    static std::string RefString(int Number);
    void WriteStreamObject(int Number, std::string_view Dictionary, std::string_view Data);
    void EmbeddFont(const TFontEntry& Entry);
    void WriteImage(int Index);

    std::vector<int> FPages;
    std::vector<std::uint64_t> FObjects;
    std::vector<TFontEntry> FFonts;
    std::vector<TImageEntry> FImages;
    std::unique_ptr<std::ofstream> FStream;
    std::string* FOutStream = nullptr;
    std::uint64_t FPosition = 0;
    TPdfUnit FPdfUnit = pdfuPoint;
    std::unique_ptr<TPdfPage> FPdfPage;
    std::string FFileName, FFileIdent;
    std::int32_t FPageHeight = 842, FPageWidth = 596;
    long double FScale = 1;
    TPdfImageCompressMode FImageCompressMode = cmZlib;
    bool FEmbeddFonts = false;
    bool FPageStarted = false;
    std::size_t FFirstImageOfPage = 0;
};

} // namespace ombrel
