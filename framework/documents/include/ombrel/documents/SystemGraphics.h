// Device graphics over the raster canvas: a memory device context with its font, pen and brush
// (96 pixels per inch), and TDeviceGraphic, a picture decoded from BMP, JPEG, GIF or PNG bytes
// by the canvas decoder, kept with the bitmap headers and palette a BMP of it would carry. The
// PDF writer reads its pixels. Each object belongs to one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <canvas/Bitmap32.h>
#include <canvas/DC.h>
#include <ombrel/runtime/Colors.h>

namespace ombrel {

class TAbstractDeviceDC;

// Font style bits: 1 bold, 2 italic, 4 underline, 8 strike-out.
class TDeviceFont {
public:
    explicit TDeviceFont(TAbstractDeviceDC& DeviceDC);
    // Recreates the font only when something changed (the name compared without regard to case).
    void SetState(std::string_view Name, TColor Color, std::int32_t Style, std::int32_t Size);
    const std::string& Name() const { return fName; }
    std::int32_t Size() const { return fSize; }
    std::int32_t Style() const { return fStyle; }
    TColor Color() const { return fColor; }
    // There is no stock system font to ask: the default character set.
    std::uint8_t DefFontCharSet = 1;

private:
    void SelectIntoScrnDC();
    TAbstractDeviceDC& DeviceDC;
    std::string fName;
    std::int32_t fSize = 0;
    std::int32_t fStyle = 0;
    TColor fColor = 0;
    bool FCreated = false;
};

// Style 0 solid, 1 clear, 2 and above a hatch (index style - 2).
class TDeviceBrush {
public:
    explicit TDeviceBrush(TAbstractDeviceDC& DeviceDC);
    void SetState(TColor Color, std::int32_t Style);
    TColor Color() const { return fColor; }
    std::int32_t Style() const { return fStyle; }

private:
    TAbstractDeviceDC& DeviceDC;
    TColor fColor = 0;
    std::int32_t fStyle = 0;
    bool FCreated = false;
};

// Style 0 to 6: solid, dash, dot, dash-dot, dash-dot-dot, null, inside-frame.
class TDevicePen {
public:
    explicit TDevicePen(TAbstractDeviceDC& DeviceDC);
    void SetState(TColor Color, std::int32_t Style, std::int32_t Width);
    TColor Color() const { return fColor; }
    std::int32_t Style() const { return fStyle; }
    std::int32_t Width() const { return fWidth; }

private:
    TAbstractDeviceDC& DeviceDC;
    TColor fColor = 0;
    std::int32_t fStyle = 0;
    std::int32_t fWidth = 1;
    bool FCreated = false;
};

// A device context with its current font, pen and brush (owned).
class TAbstractDeviceDC {
public:
    TAbstractDeviceDC();
    virtual ~TAbstractDeviceDC();
    TAbstractDeviceDC(const TAbstractDeviceDC&) = delete;
    TAbstractDeviceDC& operator=(const TAbstractDeviceDC&) = delete;

    canvas::TDC& Handle() { return FHandle; }
    TDeviceFont& CurrentFont() { return *FCurrentFont; }
    TDevicePen& CurrentPen() { return *FCurrentPen; }
    TDeviceBrush& CurrentBrush() { return *FCurrentBrush; }
    std::int32_t XResolution() const { return 96; }
    std::int32_t YResolution() const { return 96; }

protected:
    // Call from the derived class's constructor and destructor.
    void Open();
    void Close();
    virtual void CreateHandle() {}
    virtual void ReleaseHandle() {}

    canvas::TDC FHandle;
    std::unique_ptr<TDeviceFont> FCurrentFont;
    std::unique_ptr<TDevicePen> FCurrentPen;
    std::unique_ptr<TDeviceBrush> FCurrentBrush;
};

// A memory device context holding a bitmap (owned).
class TMemoryDC : public TAbstractDeviceDC {
public:
    TMemoryDC();
    ~TMemoryDC() override;
    void SetBitmap(canvas::TBitmap32 Bitmap);
    const canvas::TBitmap32& Bitmap() const { return FBitmap; }

protected:
    void CreateHandle() override;
    void ReleaseHandle() override;

private:
    canvas::TBitmap32 FBitmap;
};

enum TDeviceGraphicSource { gsUnknown = 0, gsBitmap = 1, gsJPeg = 2, gsGif = 3, gsPng = 4 };

struct TBitmapFileHeader {
    std::uint16_t bfType = 0;
    std::uint32_t bfSize = 0;
    std::uint16_t bfReserved1 = 0;
    std::uint16_t bfReserved2 = 0;
    std::uint32_t bfOffBits = 0;
};

struct TBitmapInfoHeader {
    std::uint32_t biSize = 0;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 0;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};

struct TPaletteEntry {
    std::uint8_t peRed = 0, peGreen = 0, peBlue = 0, peFlags = 0;
};

struct TLogPalette {
    std::uint16_t palVersion = 0;
    std::uint16_t palNumEntries = 0;
    TPaletteEntry palPalEntry[256];
};

class TDeviceGraphic {
public:
    TDeviceGraphic();
    ~TDeviceGraphic();
    TDeviceGraphic(const TDeviceGraphic&) = delete;
    TDeviceGraphic& operator=(const TDeviceGraphic&) = delete;

    // Only into an empty graphic. The extension (any case) picks the decoder: "bmp", "jpg",
    // "gif", "png"; others load nothing. A picture whose bytes are of another kind than the
    // extension names leaves the graphic empty. Never raises.
    void LoadFromStream(std::string_view Bytes, std::string_view Extension);
    void LoadFromBitmapStream(std::string_view Bytes);
    void LoadFromJPegStream(std::string_view Bytes);
    void LoadFromGifStream(std::string_view Bytes);
    void LoadFromPngStream(std::string_view Bytes);

    std::int32_t Width() const;
    std::int32_t Height() const;
    bool IsEmpty() const { return FIsEmpty; }
    bool IsGraphicEmpty() const { return !FMemoryDC; }
    // Set by the PNG and GIF loads for a picture with transparent pixels (written as 32 bits).
    bool HasAlpha() const { return FHasAlpha; }
    TDeviceGraphicSource GraphicSource() const { return FGraphicSource; }
    // The pixels, straight alpha; an empty bitmap while the graphic is empty.
    const canvas::TBitmap32& Bitmap() const;
    // The JPEG bytes as received.
    const std::string& ImageStream() const { return FImageStream; }

    // The record a BMP of the picture carries: headers as read (a top-down picture's height
    // positive), the colour table's entries that lie within the stream (blue, green, red,
    // reserved), the table's entry count, pixel bytes (file size - pixel offset, within the
    // stream), and the palette of the first 256 entries.
    const TBitmapFileHeader& FileHeader() const { return bmFileHeader; }
    const TBitmapInfoHeader& InfoHeader() const { return tempbmiHeader; }
    const std::vector<std::uint32_t>& ColorTable() const { return FColorTable; }
    std::uint32_t NumColors() const { return numColors; }
    std::uint32_t ImageSize() const { return FImageSize; }
    const TLogPalette& LogPalette() const { return *lpLogPalette; }

    // Decode the pixels, not only the header.
    bool FullLoad = true;

private:
    void LoadDecoded(std::string_view Bytes, std::string_view Kind);

    TDeviceGraphicSource FGraphicSource = gsUnknown;
    TBitmapInfoHeader tempbmiHeader;
    TBitmapFileHeader bmFileHeader;
    std::vector<std::uint32_t> FColorTable;
    std::uint32_t FImageSize = 0;
    std::uint32_t numColors = 0;
    bool FIsEmpty = true;
    std::string FImageStream;
    bool FHasAlpha = false;
    std::unique_ptr<TLogPalette> lpLogPalette;
    std::unique_ptr<TMemoryDC> FMemoryDC;
};

} // namespace ombrel
