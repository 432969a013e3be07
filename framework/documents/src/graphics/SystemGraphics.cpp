/*
 * Keeps a font, pen and brush selected in a drawing context and loads BMP, JPEG, GIF and PNG bytes
 * into a picture with BMP-style headers. Opening a context creates its handle and then the three
 * tools, which select themselves through it and do so again only when their state changes.
 * TMemoryDC is such a context over a bitmap it owns, and a loaded picture keeps its pixels in one.
 * BMP bytes are parsed field by field, while the other kinds are decoded first and get headers
 * built to match. Loaders clear FIsEmpty last, and after that further loads do nothing.
 */
#include <ombrel/documents/SystemGraphics.h>

#include <ombrel/runtime/FacadeText.h>

#include <canvas/ImageCodecs.h>

#include <algorithm>
#include <cstring>

namespace ombrel {

namespace {

// Reads low byte first: 42 4D in hex gives 0x4D42. The casts to unsigned char keep bytes above 127
// from becoming negative. There is no bounds check, so the caller must know that At + 1 lies
// within the data.
std::uint16_t Read16(std::string_view B, std::size_t At) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(B[At]) | static_cast<unsigned char>(B[At + 1]) << 8);
}

std::uint32_t Read32(std::string_view B, std::size_t At) {
    // The high half is widened before the shift, so that its top bit does not run into the sign of
    // an int.
    return static_cast<std::uint32_t>(Read16(B, At)) | static_cast<std::uint32_t>(Read16(B, At + 2)) << 16;
}

constexpr std::size_t FileHeaderSize = 14;
constexpr std::size_t CoreHeaderSize = 12;
constexpr std::size_t InfoHeaderSize = 40;
constexpr std::uint32_t BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_JPEG = 4, BI_PNG = 5;

} // namespace

// SetState selects the font at once, so the context must already have its handle when this runs.
TDeviceFont::TDeviceFont(TAbstractDeviceDC& ADeviceDC) : DeviceDC(ADeviceDC) { SetState("Arial", 0, 0, 10); }

void TDeviceFont::SetState(std::string_view Name, TColor Color, std::int32_t Style, std::int32_t Size) {
    // An unchanged state costs no new selection. FCreated forces the first one, even if the fields
    // happen to equal the wanted values already.
    if (FCreated && StringsEqual(Name, fName) && Color == fColor && Size == fSize && Style == fStyle)
        return;
    fName = std::string(Name);
    fColor = Color;
    fStyle = Style;
    fSize = Size;
    SelectIntoScrnDC();
}

void TDeviceFont::SelectIntoScrnDC() {
    canvas::TFont Font;
    Font.Name = fName;
    // Points to pixels, multiplied before dividing so that only the end result is cut: size 10 at
    // 96 dots per inch is 960 / 72 = 13, stored as -13.
    Font.Height = -(fSize * DeviceDC.YResolution() / 72);
    Font.Bold = fStyle & 1;
    Font.Italic = fStyle & 2;
    Font.Underline = fStyle & 4;
    Font.StrikeOut = fStyle & 8;
    DeviceDC.Handle().SetFont(Font);
    FCreated = true;
}

TDeviceBrush::TDeviceBrush(TAbstractDeviceDC& ADeviceDC) : DeviceDC(ADeviceDC) { SetState(0, 0); }

void TDeviceBrush::SetState(TColor Color, std::int32_t Style) {
    if (FCreated && Color == fColor && Style == fStyle)
        return;
    fColor = Color;
    fStyle = Style;
    canvas::TBrush Brush;
    Brush.Color = Color;
    // A style out of range is pulled to the nearest end, so 9 is drawn as 7. fStyle keeps the 9,
    // and the early return compares with that unclamped value.
    Brush.Style = static_cast<canvas::TBrushStyle>(std::clamp(Style, 0, 7));
    DeviceDC.Handle().SetBrush(Brush);
    FCreated = true;
}

TDevicePen::TDevicePen(TAbstractDeviceDC& ADeviceDC) : DeviceDC(ADeviceDC) { SetState(fColor, 0, 1); }

void TDevicePen::SetState(TColor Color, std::int32_t Style, std::int32_t Width) {
    if (FCreated && Color == fColor && Style == fStyle && Width == fWidth)
        return;
    fColor = Color;
    fStyle = Style;
    fWidth = Width;
    canvas::TPen Pen;
    Pen.Color = Color;
    // Only the style is clamped, to 0 to 6; colour and width pass through unchanged.
    Pen.Style = static_cast<canvas::TPenStyle>(std::clamp(Style, 0, 6));
    Pen.Width = Width;
    DeviceDC.Handle().SetPen(Pen);
    FCreated = true;
}

// The base class neither opens nor closes the context. During its constructor and destructor a
// virtual call would not reach the derived CreateHandle or ReleaseHandle, so the derived class
// calls Open and Close itself.
TAbstractDeviceDC::TAbstractDeviceDC() = default;
TAbstractDeviceDC::~TAbstractDeviceDC() = default;

// The handle comes first, because each tool selects itself into it while being constructed.
void TAbstractDeviceDC::Open() {
    CreateHandle();
    FCurrentFont = std::make_unique<TDeviceFont>(*this);
    FCurrentPen = std::make_unique<TDevicePen>(*this);
    FCurrentBrush = std::make_unique<TDeviceBrush>(*this);
}

// The tools hold a reference to this context and go before the handle is released.
void TAbstractDeviceDC::Close() {
    FCurrentFont.reset();
    FCurrentPen.reset();
    FCurrentBrush.reset();
    ReleaseHandle();
}

TMemoryDC::TMemoryDC() { Open(); }
TMemoryDC::~TMemoryDC() { Close(); }

// The handle gets the address of the member, not of the argument, which is gone after the call.
// The context must therefore stay at its place in memory as long as the bitmap is selected.
void TMemoryDC::SetBitmap(canvas::TBitmap32 Bitmap) {
    FBitmap = std::move(Bitmap);
    FHandle.SelectBitmap(&FBitmap);
}

void TMemoryDC::CreateHandle() { FHandle.SelectBitmap(&FBitmap); }
// Detaches the bitmap while it still exists; the destructor runs this through Close before the
// members are destroyed.
void TMemoryDC::ReleaseHandle() { FHandle.SelectBitmap(nullptr); }

TDeviceGraphic::TDeviceGraphic() = default;
TDeviceGraphic::~TDeviceGraphic() = default;

std::int32_t TDeviceGraphic::Width() const { return FIsEmpty ? 0 : tempbmiHeader.biWidth; }
std::int32_t TDeviceGraphic::Height() const { return FIsEmpty ? 0 : tempbmiHeader.biHeight; }

// Without a memory context, as before a load or after a BMP load with FullLoad off, the result is
// a shared empty bitmap, so the returned reference is valid in every case.
const canvas::TBitmap32& TDeviceGraphic::Bitmap() const {
    static const canvas::TBitmap32 Empty;
    return FMemoryDC ? FMemoryDC->Bitmap() : Empty;
}

// Chooses the loader by extension, given without its dot; "jpeg" is not listed and ends as
// gsUnknown. FGraphicSource is set even if decoding then fails, so FIsEmpty and not the source
// tells whether a picture was loaded.
void TDeviceGraphic::LoadFromStream(std::string_view Bytes, std::string_view Extension) {
    if (!FIsEmpty)
        return;
    const std::string Ext = LowerCase(Extension);
    if (Ext == "bmp") {
        FGraphicSource = gsBitmap;
        LoadFromBitmapStream(Bytes);
    } else if (Ext == "jpg") {
        FGraphicSource = gsJPeg;
        LoadFromJPegStream(Bytes);
        // The original JPEG bytes are kept beside the decoded bitmap, but only once they have
        // proved decodable.
        if (!FIsEmpty)
            FImageStream = std::string(Bytes);
    } else if (Ext == "gif") {
        FGraphicSource = gsGif;
        LoadFromGifStream(Bytes);
    } else if (Ext == "png") {
        FGraphicSource = gsPng;
        LoadFromPngStream(Bytes);
    } else {
        FGraphicSource = gsUnknown;
    }
}

// Parses into local variables and fills the members only after the last check, so a rejected
// stream leaves the picture empty. With FullLoad off the headers and colour table are read but no
// pixels are decoded.
void TDeviceGraphic::LoadFromBitmapStream(std::string_view Bytes) {
    if (!FIsEmpty)
        return;
    // Every field is checked against the stream before anything is allocated or read.
    const std::size_t Size = Bytes.size();
    // The smallest acceptable start is 14 + 12 = 26 bytes, which also covers the reads up to the
    // header size below. 0x4D42 is the "BM" mark.
    if (Size < FileHeaderSize + CoreHeaderSize || Read16(Bytes, 0) != 0x4D42)
        return;
    TBitmapFileHeader File;
    File.bfType = Read16(Bytes, 0);
    File.bfSize = Read32(Bytes, 2);
    File.bfReserved1 = Read16(Bytes, 6);
    File.bfReserved2 = Read16(Bytes, 8);
    File.bfOffBits = Read32(Bytes, 10);
    TBitmapInfoHeader Info;
    const std::size_t I = FileHeaderSize;
    Info.biSize = Read32(Bytes, I);
    // The 12-byte core header of OS/2 pictures: 16-bit sizes, three-byte table entries.
    const bool Core = Info.biSize == CoreHeaderSize;
    if (Core) {
        // The width is taken as unsigned, the height as signed: 0xFFF6 becomes -10, a picture
        // stored from the top row down.
        Info.biWidth = Read16(Bytes, I + 4);
        Info.biHeight = static_cast<std::int16_t>(Read16(Bytes, I + 6));
        Info.biPlanes = Read16(Bytes, I + 8);
        Info.biBitCount = Read16(Bytes, I + 10);
    } else {
        if (Info.biSize < InfoHeaderSize || Size < FileHeaderSize + InfoHeaderSize)
            return;
        Info.biWidth = static_cast<std::int32_t>(Read32(Bytes, I + 4));
        Info.biHeight = static_cast<std::int32_t>(Read32(Bytes, I + 8));
        Info.biPlanes = Read16(Bytes, I + 12);
        Info.biBitCount = Read16(Bytes, I + 14);
        Info.biCompression = Read32(Bytes, I + 16);
        Info.biSizeImage = Read32(Bytes, I + 20);
        Info.biXPelsPerMeter = static_cast<std::int32_t>(Read32(Bytes, I + 24));
        Info.biYPelsPerMeter = static_cast<std::int32_t>(Read32(Bytes, I + 28));
        Info.biClrUsed = Read32(Bytes, I + 32);
        Info.biClrImportant = Read32(Bytes, I + 36);
    }
    // INT32_MIN is refused because its positive counterpart does not fit the signed height stored
    // further down.
    if (Info.biSize > Size - FileHeaderSize || Info.biWidth <= 0 || Info.biHeight == 0 || Info.biHeight == INT32_MIN)
        return;
    const std::uint32_t Bits = Info.biBitCount;
    std::uint64_t Colors = Info.biClrUsed;
    // For palette pictures a count of 0 means the full table, so 8 bits give 256 colours. A count
    // beyond what the bits can address is refused.
    if (Bits >= 1 && Bits <= 8) {
        if (Colors == 0)
            Colors = 1u << Bits;
        else if (Colors > (1u << Bits))
            return;
    }
    // The colour table follows the header's own size (and the three masks of a 40-byte header
    // with bit fields); it must lie within the stream, as must the pixels at their offset.
    std::uint64_t TableStart = FileHeaderSize + Info.biSize;
    if (Info.biCompression == BI_BITFIELDS && Info.biSize == InfoHeaderSize)
        TableStart += 12;
    // These tests also keep the later unsigned subtractions from Size from wrapping below zero.
    if (TableStart > Size || File.bfOffBits < FileHeaderSize + Info.biSize || File.bfOffBits >= Size)
        return;
    // Uncompressed rows must all lie within the stream; compressed pixels are checked as decoded.
    const bool Compressed = Info.biCompression == BI_RLE8 || Info.biCompression == BI_RLE4 ||
                            Info.biCompression == BI_JPEG || Info.biCompression == BI_PNG;
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32 * 4
    // gives 16 bytes.
    const std::uint64_t Stride = (static_cast<std::uint64_t>(Info.biWidth) * Bits + 31) / 32 * 4;
    const std::uint64_t Rows = Info.biHeight < 0 ? -static_cast<std::int64_t>(Info.biHeight) : Info.biHeight;
    if (!Compressed && Stride * Rows > Size - File.bfOffBits)
        return;
    canvas::TDecodedImage Decoded;
    if (FullLoad && !canvas::DecodeImage(Bytes, "bmp", Decoded))
        return;
    // Embedded JPEG or PNG pixels hold their own size, which must be the header's.
    if (FullLoad && (static_cast<std::uint64_t>(Decoded.Bitmap.Width()) != static_cast<std::uint64_t>(Info.biWidth) ||
                     static_cast<std::uint64_t>(Decoded.Bitmap.Height()) != Rows))
        return;

    // No check below rejects the picture any more. The height is stored as the positive row count,
    // so -20 in the file reads back as 20.
    bmFileHeader = File;
    tempbmiHeader = Info;
    tempbmiHeader.biHeight = static_cast<std::int32_t>(Rows);
    numColors = static_cast<std::uint32_t>(Colors);
    // The table as far as it lies within the stream; palette entries past it stay black.
    const std::size_t Entry = Core ? 3 : 4;
    // A table cut short by the end of the stream is shortened: 256 colours with 100 bytes left and
    // four-byte entries give 25. numColors keeps the declared count.
    FColorTable.resize(static_cast<std::size_t>(std::min<std::uint64_t>(Colors, (Size - TableStart) / Entry)));
    for (std::size_t k = 0; k < FColorTable.size(); ++k) {
        const std::size_t At = TableStart + Entry * k;
        // The entry is blue, green, red in the file, so red lands in bits 16 to 23, where the
        // palette loop below picks it up. A fourth byte is skipped.
        FColorTable[k] = Read16(Bytes, At) | static_cast<std::uint32_t>(static_cast<unsigned char>(Bytes[At + 2]))
                                                 << 16;
    }
    const std::uint64_t End = std::min<std::uint64_t>(File.bfSize, Size);
    // A declared size that does not reach past the pixel offset is ignored. In a stream of 1000
    // bytes with offset 54, a bfSize of 900 gives 846, and a bfSize of 0 gives 946.
    FImageSize = static_cast<std::uint32_t>(End > File.bfOffBits ? End - File.bfOffBits : Size - File.bfOffBits);
    lpLogPalette = std::make_unique<TLogPalette>();
    lpLogPalette->palVersion = 0x300;
    // The cap matters for pictures of more than 8 bits, whose declared colour count was not
    // limited above.
    lpLogPalette->palNumEntries = static_cast<std::uint16_t>(std::min<std::uint32_t>(numColors, 256));
    for (std::uint32_t k = 0; k < std::min<std::size_t>(lpLogPalette->palNumEntries, FColorTable.size()); ++k) {
        const std::uint32_t Entry = FColorTable[k];
        lpLogPalette->palPalEntry[k] = {static_cast<std::uint8_t>(Entry >> 16), static_cast<std::uint8_t>(Entry >> 8),
                                        static_cast<std::uint8_t>(Entry), 0};
    }
    if (FullLoad) {
        FMemoryDC = std::make_unique<TMemoryDC>();
        FMemoryDC->SetBitmap(std::move(Decoded.Bitmap));
    }
    FIsEmpty = false;
}

// The picture as the BMP its decoder would have written: 24 bits, or 32 with alpha.
void TDeviceGraphic::LoadDecoded(std::string_view Bytes, std::string_view Kind) {
    if (!FIsEmpty)
        return;
    canvas::TDecodedImage Decoded;
    if (!canvas::DecodeImage(Bytes, Kind, Decoded))
        return;
    const canvas::TBitmap32& B = Decoded.Bitmap;
    const std::uint32_t Bits = Decoded.HasAlpha ? 32 : 24;
    const std::uint64_t Stride = (static_cast<std::uint64_t>(B.Width()) * Bits + 31) / 32 * 4;
    const std::uint64_t PixelBytes = Stride * B.Height();
    // 54 is the 14-byte file header plus the 40-byte information header, with no colour table
    // between them and the pixels. The total is held at the largest 32-bit value instead of
    // wrapping round.
    bmFileHeader = {0x4D42, static_cast<std::uint32_t>(std::min<std::uint64_t>(54 + PixelBytes, UINT32_MAX)), 0, 0, 54};
    tempbmiHeader = {};
    tempbmiHeader.biSize = 40;
    tempbmiHeader.biWidth = B.Width();
    tempbmiHeader.biHeight = B.Height();
    tempbmiHeader.biPlanes = 1;
    tempbmiHeader.biBitCount = static_cast<std::uint16_t>(Bits);
    tempbmiHeader.biSizeImage = static_cast<std::uint32_t>(PixelBytes);
    tempbmiHeader.biXPelsPerMeter = tempbmiHeader.biYPelsPerMeter = 3780;
    FColorTable.clear();
    numColors = 0;
    FImageSize = static_cast<std::uint32_t>(bmFileHeader.bfSize - 54);
    lpLogPalette = std::make_unique<TLogPalette>();
    lpLogPalette->palVersion = 0x300;
    FHasAlpha = Decoded.HasAlpha;
    FMemoryDC = std::make_unique<TMemoryDC>();
    // B refers to this bitmap, so its width and height had to be read before the move.
    FMemoryDC->SetBitmap(std::move(Decoded.Bitmap));
    FIsEmpty = false;
}

// The three loaders differ only in the kind they name to the decoder.
void TDeviceGraphic::LoadFromJPegStream(std::string_view Bytes) { LoadDecoded(Bytes, "jpg"); }
void TDeviceGraphic::LoadFromGifStream(std::string_view Bytes) { LoadDecoded(Bytes, "gif"); }
void TDeviceGraphic::LoadFromPngStream(std::string_view Bytes) { LoadDecoded(Bytes, "png"); }

} // namespace ombrel
