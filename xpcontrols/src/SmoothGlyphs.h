#pragma once
// One drawing's access to a symbol set: characters not drawn yet are drawn through the font
// service at a multiple of the size and box-filtered into the set. The enlarged font is opened
// on the first character that needs it and closed with this object, so the font service keeps
// no enlarged glyphs. GUI thread; the object lives for one call.

#include <memory>

#include <canvas/FontService.h>

#include "SymbolSets.h"

namespace xpcontrols::detail {

class TGlyphSource {
public:
    explicit TGlyphSource(std::shared_ptr<TSmoothSymbolSet> Set);
    ~TGlyphSource();
    TGlyphSource(const TGlyphSource&) = delete;
    TGlyphSource& operator=(const TGlyphSource&) = delete;

    const TSetMetrics& Metrics() const { return *FSet->Metrics; }
    const canvas::TFont& Font() const { return FSet->Font(); }
    // The character's entry, drawn on first use. Without a usable font: all zero.
    const TSmoothGlyph& Glyph(char32_t C);

private:
    void Render(char32_t C, TSmoothGlyph& Entry);

    std::shared_ptr<TSmoothSymbolSet> FSet;
    std::unique_ptr<canvas::TSizedFont> FLarge;
    bool FLargeOpened = false;
};

// The pixel height a font asks for at Factor times its size (0 is the default em of 16).
std::int32_t ScaledHeight(std::int32_t Height, std::int32_t Factor);

} // namespace xpcontrols::detail
