// Alpha images: reading the compressed alpha format, and the alpha bitmap graphic with its
// shared pixel store, canvas, conversions and drawing.

#include <xpcontrols/AlphaImage.h>

#include <fstream>

#include <canvas/Bitmap.h>
#include <canvas/Picture.h>
#include <canvas/PngImage.h>
#include <xpcontrols/AlphaFormat.h>
#include <xpcontrols/XPGraphics.h>

namespace xpcontrols {
namespace {

using canvas::TPixel;

constexpr TPixel OpaqueBlack = 0xFF000000u;

[[noreturn]] void BadBitmap() { throw canvas::EInvalidGraphic("Bitmap image is not valid"); }

canvas::TBitmap32 ReadAlphaStream(std::istream& Stream) {
    canvas::TBitmap32 Bits;
    if (!DecodeAlphaFormat(canvas::ReadStreamBytes(Stream), Bits))
        BadBitmap();
    return Bits;
}

} // namespace

void TAlphaImage::LoadFromFile(const std::string& FileName) {
    std::ifstream In(FileName, std::ios::binary);
    if (!In)
        throw canvas::EInvalidGraphic("Cannot open file \"" + FileName + "\"");
    LoadFromStream(In);
}

// FBits changes only after the whole stream has been decoded, so an exception leaves the old image
// in place.
void TAlphaImage::LoadFromStream(std::istream& Stream) { FBits = ReadAlphaStream(Stream); }

void TAlphaImage::ReplaceColor(canvas::TColor SrcColor, canvas::TColor DstColor) {
    const TPixel From = canvas::ColorToPixel(SrcColor) & 0xFFFFFF, To = canvas::ColorToPixel(DstColor) & 0xFFFFFF;
    for (std::int32_t Y = 0; Y < FBits.Height(); ++Y) {
        TPixel* Row = FBits.ScanLine(Y);
        for (std::int32_t X = 0; X < FBits.Width(); ++X)
            if ((Row[X] & 0xFFFFFF) == From)
                Row[X] = (Row[X] & 0xFF000000u) | To;
    }
}

// Selects the store's pixels into a context of its own on first drawing; the context is dropped
// whenever the store is replaced or resized.
class TAlphaBitmap::TAlphaBitmapCanvas : public canvas::TCanvas {
public:
    explicit TAlphaBitmapCanvas(TAlphaBitmap& Owner) : FOwner(Owner) {}

    // The handle is cleared first, so the canvas does not keep a pointer to a context that is
    // gone.
    void FreeContext() {
        SetHandle(nullptr);
        FDC.reset();
    }

protected:
    void CreateHandle() override {
        // The context draws straight into the owner's current store. Code that replaces FImage
        // must therefore call FreeContext first, or the canvas would go on drawing into the old
        // pixels.
        FDC = std::make_unique<canvas::TDC>(&FOwner.FImage->Bits);
        SetHandle(FDC.get());
    }

private:
    TAlphaBitmap& FOwner;
    std::unique_ptr<canvas::TDC> FDC;
};

TAlphaBitmap::TAlphaBitmap() : FImage(std::make_shared<TAlphaBitmapImage>()) {}

TAlphaBitmap::~TAlphaBitmap() = default;

void TAlphaBitmap::FreeContext() {
    if (FCanvas)
        FCanvas->FreeContext();
}

// Puts a new store in place instead of resizing the old one, which other holders may still use.
// Width and Height are recorded even when no pixels are made, so setting the width to 16 and then
// the height to 16 on an empty bitmap gives 16 by 16.
void TAlphaBitmap::NewImage(std::int32_t Width, std::int32_t Height, TPixel Fill) {
    auto Image = std::make_shared<TAlphaBitmapImage>();
    if (Width > 0 && Height > 0)
        Image->Bits = canvas::TBitmap32(Width, Height, Fill);
    Image->Width = Width;
    Image->Height = Height;
    FreeContext();
    FImage = std::move(Image);
}

// Splits off a copy before pixels are written, if the store has another holder. The context goes
// first, since it points at the pixels of the shared store.
void TAlphaBitmap::MakePrivate() {
    if (FImage.use_count() > 1) {
        FreeContext();
        FImage = std::make_shared<TAlphaBitmapImage>(*FImage);
    }
}

// FIsAlpha is settled before SetTransparent is called, because that call rewrites the alpha bytes
// only while FIsAlpha is false: plain sources get their bottom-left colour keyed out, while PNG
// images keep the alpha computed here. A null source gives an empty alpha bitmap, and assigning a
// bitmap to itself returns without a change notice.
void TAlphaBitmap::Assign(const canvas::TGraphic* Source) {
    if (Source == this)
        return;
    if (!Source) {
        NewImage(0, 0, 0);
        FIsAlpha = true;
    } else if (const auto* Other = dynamic_cast<const TAlphaBitmap*>(Source)) {
        FreeContext();
        FImage = Other->FImage;
        FIsAlpha = Other->FIsAlpha;
        // The source still holds the store just taken over, so this makes the copy at once.
        MakePrivate();
    } else if (const auto* Bitmap = dynamic_cast<const canvas::TBitmap*>(Source)) {
        NewImage(Bitmap->Width(), Bitmap->Height(), OpaqueBlack);
        FIsAlpha = false;
        if (HandleAllocated()) {
            canvas::TDC From(const_cast<canvas::TBitmap32*>(&Bitmap->Image())); // read only
            Canvas().Handle().BitBlt(0, 0, Width(), Height(), &From, 0, 0, canvas::SRCCOPY);
        }
        SetTransparent(true);
    } else if (const auto* Png = dynamic_cast<const canvas::TPngImage*>(Source)) {
        NewImage(Png->Width(), Png->Height(), OpaqueBlack);
        FIsAlpha = true;
        for (std::int32_t Y = 0; Y < FImage->Bits.Height(); ++Y) {
            const TPixel* In = Png->Image().ScanLine(Y);
            TPixel* Out = FImage->Bits.ScanLine(Y);
            for (std::int32_t X = 0; X < FImage->Bits.Width(); ++X) {
                const std::uint32_t A = Png->HasAlpha() ? In[X] >> 24 : 255;
                // Rounds to nearest, so 1 at alpha 128 gives (128 + 127) / 255 = 1 instead of
                // vanishing.
                auto Mul = [A](std::uint32_t C) { return (C * A + 127) / 255; };
                Out[X] =
                    Mul(In[X] & 0xFF) | (Mul((In[X] >> 8) & 0xFF) << 8) | (Mul((In[X] >> 16) & 0xFF) << 16) | (A << 24);
            }
        }
        SetTransparent(true);
    } else {
        // The source is drawn over the background colour, so where it leaves the bottom-left
        // corner untouched, that colour becomes the key.
        NewImage(Source->Width(), Source->Height(), canvas::ColorToPixel(FBackgroundColor));
        FIsAlpha = false;
        if (HandleAllocated())
            Canvas().Draw(0, 0, const_cast<canvas::TGraphic&>(*Source)); // drawing leaves the source as it is
        SetTransparent(true);
    }
    Changed();
}

void TAlphaBitmap::Assign(const canvas::TPicture& Source) { Assign(Source.Graphic()); }

void TAlphaBitmap::Draw(canvas::TCanvas& Canvas, const canvas::TRect& Rect) {
    DrawRect(Canvas, canvas::Rect(0, 0, Width(), Height()), Rect);
}

void TAlphaBitmap::DrawBit(canvas::TCanvas& Canvas, std::int32_t Left, std::int32_t Top) {
    DrawRect(Canvas, canvas::Rect(0, 0, Width(), Height()), canvas::Bounds(Left, Top, Width(), Height()));
}

// Alpha bitmaps are blended by their own alpha; others are drawn with the bottom-left colour as
// the transparent one. An empty bitmap returns early, before a context is made or that corner
// pixel is read.
void TAlphaBitmap::DrawRect(canvas::TCanvas& Canvas, const canvas::TRect& SourceRect, const canvas::TRect& DestRect) {
    if (Empty())
        return;
    canvas::TDC& Dest = Canvas.Handle();
    canvas::TDC& Src = this->Canvas().Handle();
    Dest.SetStretchBltMode(canvas::HALFTONE);
    if (FIsAlpha)
        AlphaBlendStretch(Dest, DestRect.Left, DestRect.Top, DestRect.Width(), DestRect.Height(), Src, SourceRect.Left,
                          SourceRect.Top, SourceRect.Width(), SourceRect.Height());
    else
        StretchTransparentBitmap(Dest, DestRect.Left, DestRect.Top, DestRect.Width(), DestRect.Height(), Src,
                                 SourceRect.Left, SourceRect.Top, SourceRect.Width(), SourceRect.Height(),
                                 BottomLeftColor());
}

void TAlphaBitmap::SetWidth(std::int32_t Value) {
    // Keeps the old pixels alive while NewImage replaces the store.
    const std::shared_ptr<TAlphaBitmapImage> Old = FImage;
    NewImage(Value, Old->Height, OpaqueBlack);
    const std::int32_t W = std::min(Old->Bits.Width(), FImage->Bits.Width());
    for (std::int32_t R = 0; R < std::min(Old->Bits.Height(), FImage->Bits.Height()); ++R)
        std::copy_n(Old->Bits.ScanLine(Old->Bits.Height() - 1 - R), W,
                    FImage->Bits.ScanLine(FImage->Bits.Height() - 1 - R));
}

// Rows are matched from the bottom up: growing from 10 rows to 12 moves old row 9 to row 11 and
// leaves rows 0 and 1 opaque black.
void TAlphaBitmap::SetHeight(std::int32_t Value) {
    const std::shared_ptr<TAlphaBitmapImage> Old = FImage;
    NewImage(Old->Width, Value, OpaqueBlack);
    const std::int32_t W = std::min(Old->Bits.Width(), FImage->Bits.Width());
    for (std::int32_t R = 0; R < std::min(Old->Bits.Height(), FImage->Bits.Height()); ++R)
        std::copy_n(Old->Bits.ScanLine(Old->Bits.Height() - 1 - R), W,
                    FImage->Bits.ScanLine(FImage->Bits.Height() - 1 - R));
}

canvas::TColor TAlphaBitmap::BottomLeftColor() const {
    return canvas::PixelToColor(FImage->Bits.Pixel(0, FImage->Bits.Height() - 1));
}

// For a bitmap without alpha of its own, alpha is derived from the key colour: pixels equal to the
// bottom-left one get 0 and the rest 255, or all get 255 when Value is false. The colour bits
// stay, so the same key is found on the next call.
void TAlphaBitmap::SetTransparent(bool Value) {
    canvas::TGraphic::SetTransparent(Value);
    if (FIsAlpha || FImage->Bits.Empty())
        return;
    MakePrivate();
    canvas::TBitmap32& Bits = FImage->Bits;
    const TPixel Key = Bits.Pixel(0, Bits.Height() - 1) & 0xFFFFFF;
    for (std::int32_t Y = 0; Y < Bits.Height(); ++Y) {
        TPixel* Row = Bits.ScanLine(Y);
        for (std::int32_t X = 0; X < Bits.Width(); ++X)
            Row[X] = (Row[X] & 0xFFFFFF) | (Value && (Row[X] & 0xFFFFFF) == Key ? 0 : 0xFF000000u);
    }
}

void TAlphaBitmap::LoadFromStream(std::istream& Stream) {
    const std::istream::pos_type Start = Stream.tellg();
    char Magic[2] = {};
    Stream.read(Magic, 2);
    const bool Got = Stream.gcount() == 2;
    // Reading past the end of a short stream sets the fail state, which would make the seek back
    // fail too.
    Stream.clear();
    Stream.seekg(Start);
    if (Got && static_cast<unsigned char>(Magic[0]) == 0x78 && static_cast<unsigned char>(Magic[1]) == 0xDA) {
        LoadAlphaData(Stream);
        return;
    }
    // Data with neither mark has four bytes skipped and is then read as a plain bitmap.
    if (!(Got && Magic[0] == 'B' && Magic[1] == 'M'))
        Stream.ignore(4);
    canvas::TBitmap Plain;
    Plain.LoadFromStream(Stream);
    Assign(&Plain);
}

void TAlphaBitmap::LoadAlphaData(std::istream& Stream) {
    // Reading comes first because it throws on bad data, and the current image then stays. The new
    // pixels go into a fresh store, so other holders of the old one see no change.
    canvas::TBitmap32 Bits = ReadAlphaStream(Stream);
    const std::int32_t W = Bits.Width(), H = Bits.Height();
    NewImage(0, 0, 0);
    FImage->Bits = std::move(Bits);
    FImage->Width = W;
    FImage->Height = H;
    FIsAlpha = true;
    Changed();
}

// Writes the alpha bytes as they stand, also for a bitmap whose alpha came from the key colour;
// loading the result makes it an alpha bitmap.
void TAlphaBitmap::SaveToStream(std::ostream& Stream) {
    canvas::WriteStreamBytes(Stream, EncodeAlphaFormat(FImage->Bits));
}

void TAlphaBitmap::LoadFromClipboardFormat(std::uint16_t, std::string_view) {
    throw canvas::EInvalidGraphicOperation("Clipboard does not support alpha images");
}

void TAlphaBitmap::SaveToClipboardFormat(std::uint16_t&, std::string&) {
    throw canvas::EInvalidGraphicOperation("Clipboard does not support alpha images");
}

// Calls may be nested. The outermost one splits off a shared store, so that rows can then be
// written without touching other bitmaps.
void TAlphaBitmap::BeginUpdate() {
    if (FUpdateCount++ == 0)
        MakePrivate();
}

void TAlphaBitmap::EndUpdate() {
    // The count is tested first so that a surplus EndUpdate does not push it below zero.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Changed();
}

void TAlphaBitmap::Changed() {
    if (FUpdateCount == 0)
        canvas::TGraphic::Changed();
}

canvas::TCanvas& TAlphaBitmap::Canvas() {
    if (!FCanvas) {
        FCanvas = std::make_unique<TAlphaBitmapCanvas>(*this);
        FCanvas->OnChange = [this] { Changed(); };
    }
    return *FCanvas;
}

// The pointer is good until the store is replaced, as by SetWidth or Assign. BeginUpdate, not this
// call, separates a shared store.
TPixel* TAlphaBitmap::ScanLine(std::int32_t Row) { return FImage->Bits.ScanLine(Row); }

// Turning it off clears the flag only; the grey written earlier stays.
void TAlphaBitmap::SetMonochrome(bool Value) {
    if (!Value) {
        FImage->Monochrome = false;
        return;
    }
    MakePrivate();
    FImage->Monochrome = true;
    canvas::TBitmap32& Bits = FImage->Bits;
    for (std::int32_t Y = 0; Y < Bits.Height(); ++Y) {
        TPixel* Row = Bits.ScanLine(Y);
        for (std::int32_t X = 0; X < Bits.Width(); ++X) {
            const std::uint32_t A = Row[X] >> 24;
            if (A == 0)
                continue;
            // The grey of the straight colour, held premultiplied again.
            auto Straight = [A](std::uint32_t C) { return std::min<std::uint32_t>(C * 255 / A, 255); };
            const std::uint32_t G = (77 * Straight((Row[X] >> 16) & 0xFF) + 151 * Straight((Row[X] >> 8) & 0xFF) +
                                     28 * Straight(Row[X] & 0xFF)) /
                                    256;
            // Halves the distance to white, then premultiplies: opaque red gives G = 77 * 255 /
            // 256 = 76 and a level of 255 - 179 / 2 = 166, while opaque black becomes 128.
            const std::uint32_t Level = (255 - (255 - G) / 2) * A / 255;
            Row[X] = Level | (Level << 8) | (Level << 16) | (A << 24);
        }
    }
    Changed();
}

} // namespace xpcontrols
