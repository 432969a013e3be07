// The class library's canvas: drawing objects handed to the context when they changed, and the
// change events around every drawing.

#include <canvas/Canvas.h>

#include <canvas/Graphic.h>

namespace canvas {

// Draws through a context that is obtained when first needed. RequiredState asks CreateHandle for
// one if there is none, then hands over the font, pen or brush a drawing needs, provided it
// differs from the copy last given. Methods that alter pixels run Changing(), the drawing and
// Changed() in that order; queries and pen moves skip the events. Handle() gives out the context
// after Changing() alone, so a caller drawing on it directly gets no Changed() from here.
TDC& TCanvas::Handle() {
    Changing();
    return RequiredState(csAll);
}

// The remembered copies describe the old context. Clearing them makes the next RequiredState hand
// the objects to the new one. The canvas does not own DC.
void TCanvas::SetHandle(TDC* DC) {
    FHandle = DC;
    FGivenFont.reset();
    FGivenPen.reset();
    FGivenBrush.reset();
}

TDC& TCanvas::RequiredState(unsigned Needed) {
    if (!FHandle)
        CreateHandle();
    // CreateHandle may leave the handle unset, which means this canvas cannot be drawn on now.
    if (!FHandle)
        throw EInvalidGraphicOperation("Canvas does not allow drawing");
    // An empty FGivenFont compares unequal to a real font, so the first use after SetHandle passes
    // it on.
    if ((Needed & csFont) && FGivenFont != FFont) {
        FHandle->SetFont(FFont);
        // The text colour belongs to the font here and has to travel with it.
        FHandle->SetTextColor(ColorToRGB(FFont.Color));
        FGivenFont = FFont;
    }
    if ((Needed & csPen) && FGivenPen != FPen) {
        FHandle->SetPen(FPen);
        FGivenPen = FPen;
    }
    if ((Needed & csBrush) && FGivenBrush != FBrush) {
        FHandle->SetBrush(FBrush);
        // A solid brush also fills the background, for example behind text; with other styles the
        // background stays untouched.
        if (FBrush.Style == TBrushStyle::bsSolid) {
            FHandle->SetBkColor(ColorToRGB(FBrush.Color));
            FHandle->SetBkMode(OPAQUE);
        } else
            FHandle->SetBkMode(TRANSPARENT);
        FGivenBrush = FBrush;
    }
    return *FHandle;
}

void TCanvas::Changing() {
    if (OnChanging)
        OnChanging();
}

void TCanvas::Changed() {
    if (OnChange)
        OnChange();
}

void TCanvas::FillRect(const TRect& R) {
    // Runs before RequiredState, so a brush changed by the handler is still handed over for this
    // drawing.
    Changing();
    RequiredState(csBrush).FillRect(R, FBrush);
    Changed();
}

void TCanvas::FrameRect(const TRect& R) {
    Changing();
    RequiredState(csBrush).FrameRect(R, FBrush);
    Changed();
}

void TCanvas::Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }

void TCanvas::Rectangle(std::int32_t Left, std::int32_t Top, std::int32_t Right, std::int32_t Bottom) {
    Changing();
    RequiredState(csPen | csBrush).Rectangle(Left, Top, Right, Bottom);
    Changed();
}

void TCanvas::MoveTo(std::int32_t X, std::int32_t Y) { RequiredState(0).MoveTo(X, Y); }

void TCanvas::LineTo(std::int32_t X, std::int32_t Y) {
    Changing();
    RequiredState(csPen | csBrush).LineTo(X, Y);
    Changed();
}

TPoint TCanvas::PenPos() { return RequiredState(0).PenPos(); }

void TCanvas::Polygon(std::span<const TPoint> Points) {
    Changing();
    RequiredState(csPen | csBrush).Polygon(Points);
    Changed();
}

void TCanvas::DrawFocusRect(const TRect& R) {
    Changing();
    RequiredState(csBrush).DrawFocusRect(R);
    Changed();
}

TColor TCanvas::Pixel(std::int32_t X, std::int32_t Y) { return RequiredState(0).GetPixel(X, Y); }

void TCanvas::SetPixel(std::int32_t X, std::int32_t Y, TColor Color) {
    Changing();
    RequiredState(csPen).SetPixel(X, Y, ColorToRGB(Color));
    Changed();
}

void TCanvas::TextOut(std::int32_t X, std::int32_t Y, std::u16string_view Text) {
    Changing();
    TDC& DC = RequiredState(csFont | csBrush);
    DC.TextOut(X, Y, Text);
    // Leaves the pen at the end of the text: drawn at X = 10 with a width of 35, the pen stands at
    // 45 on the same Y.
    DC.MoveTo(X + DC.GetTextExtentPoint(Text).cx, Y);
    Changed();
}

void TCanvas::TextRect(const TRect& R, std::int32_t X, std::int32_t Y, std::u16string_view Text) {
    Changing();
    TDC& DC = RequiredState(csFont | csBrush);
    // The rectangle is filled behind the text unless the brush style is bsClear.
    DC.ExtTextOut(X, Y, ETO_CLIPPED | (FBrush.Style != TBrushStyle::bsClear ? ETO_OPAQUE : 0), &R, Text);
    Changed();
}

TSize TCanvas::TextExtent(std::u16string_view Text) { return RequiredState(csFont).GetTextExtentPoint(Text); }

std::int32_t TCanvas::DrawText(std::u16string_view Text, TRect& R, std::uint32_t Format) {
    Changing();
    const std::int32_t Height = RequiredState(csFont | csBrush).DrawText(Text, R, Format);
    Changed();
    return Height;
}

void TCanvas::Draw(std::int32_t X, std::int32_t Y, TGraphic& Graphic) {
    if (!Graphic.Empty())
        StretchDraw(Bounds(X, Y, Graphic.Width(), Graphic.Height()), Graphic);
}

void TCanvas::StretchDraw(const TRect& R, TGraphic& Graphic) {
    if (Graphic.Empty())
        return;
    Changing();
    // Makes a canvas without a context throw before the graphic starts drawing. The graphic may
    // call Handle() itself, as TBitmap does, and then OnChanging fires again.
    RequiredState(csAll);
    Graphic.Draw(*this, R);
    Changed();
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas& Canvas, const TRect& Source) {
    Changing();
    TDC& DC = RequiredState(csBrush);
    // The source is just read, so it needs no drawing objects and its events stay silent. The
    // target gets its brush because the copy mode may combine it with the pixels.
    const TDC& Src = Canvas.RequiredState(0);
    DC.StretchBlt(Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), &Src, Source.Left, Source.Top, Source.Width(),
                  Source.Height(), FCopyMode);
    Changed();
}

TRect TCanvas::ClipRect() { return RequiredState(0).GetClipBox(); }

} // namespace canvas
