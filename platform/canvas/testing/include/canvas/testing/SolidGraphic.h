#pragma once
// A graphic for tests of conversions between graphics: a kind no graphic of the tree converts
// from, which paints its rectangle in one colour, leaving its first LeftMargin columns as they
// were. One thread at a time.

#include <gtest/gtest.h>

#include <canvas/Canvas.h>
#include <canvas/Graphic.h>

namespace canvas::testing {

class TSolidGraphic : public TGraphic {
public:
    TSolidGraphic(std::int32_t Width, std::int32_t Height, TColor Color, std::int32_t LeftMargin = 0)
        : FWidth(Width), FHeight(Height), FColor(Color), FLeftMargin(LeftMargin) {}

    static std::unique_ptr<TGraphic> New() { return std::make_unique<TSolidGraphic>(1, 1, clBlack); }
    const char* ClassName() const override { return "TSolidGraphic"; }
    TGraphicClass GraphicClass() const override { return &New; }
    void Draw(TCanvas& Canvas, const TRect& Rect) override {
        Canvas.Brush().Color = FColor;
        Canvas.Brush().Style = TBrushStyle::bsSolid;
        Canvas.FillRect(canvas::Rect(Rect.Left + FLeftMargin, Rect.Top, Rect.Right, Rect.Bottom));
    }
    void SetWidth(std::int32_t Value) override { FWidth = Value; }
    void SetHeight(std::int32_t Value) override { FHeight = Value; }
    void LoadFromStream(std::istream&) override {}
    void SaveToStream(std::ostream&) override {}

protected:
    bool GetEmpty() const override { return FWidth <= 0 || FHeight <= 0; }
    std::int32_t GetWidth() const override { return FWidth; }
    std::int32_t GetHeight() const override { return FHeight; }

private:
    std::int32_t FWidth, FHeight;
    TColor FColor;
    std::int32_t FLeftMargin;
};

} // namespace canvas::testing
