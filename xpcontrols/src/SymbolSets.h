#pragma once
// The smooth text renderer's glyph cache: one symbol set per font, holding each character's grey
// coverage at the font's size once it has been drawn. Entries are allocated in pages of 256 code
// points on first use, so a set costs memory only for the characters it has met; a surrogate
// pair is one entry. The store keeps at most 1000 sets and about 1,000,000 bytes (coverage and
// pages together), evicting whole sets round-robin when a new font comes. Sets are shared
// pointers, so an evicted set stays valid for the drawing that still holds it.
// GUI thread only: the store is process-wide and unlocked.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <canvas/GdiObjects.h>

namespace xpcontrols::detail {

// One character: Width x Height coverage bytes, row by row from the top; 0 is full ink, 255 the
// background. Width and Height are -1 until the character has been drawn.
struct TSmoothGlyph {
    std::int32_t Width = -1;
    std::int32_t Height = -1;
    std::int32_t Advance = 0;
    std::vector<std::uint8_t> Data;
    bool Rendered() const { return Width >= 0; }
};

// A set's font measured once at its own size. Without a usable font nothing is drawn.
struct TSetMetrics {
    bool Usable = false;
    std::int32_t CellHeight = 0; // ascent + descent + descent: room for the underline
    std::int32_t Ascent = 0;
    std::int32_t Factor = 1; // characters are drawn at this multiple of the size
};

class TSmoothSymbolSet {
public:
    static constexpr std::size_t PageSize = 256;
    using TPage = std::array<TSmoothGlyph, PageSize>;

    explicit TSmoothSymbolSet(const canvas::TFont& Font) : FFont(Font) {}
    const canvas::TFont& Font() const { return FFont; }

    // The entry of C, its page allocated when first asked for.
    TSmoothGlyph& Entry(char32_t C);
    // Records the coverage bytes of an entry just drawn.
    void Rendered(const TSmoothGlyph& Glyph) { FCoverageBytes += Glyph.Data.size(); }
    // Coverage bytes plus the pages' own size.
    std::size_t Bytes() const { return FCoverageBytes + FPages.size() * sizeof(TPage); }

    // Filled by the first drawing that needs it.
    std::optional<TSetMetrics> Metrics;

private:
    canvas::TFont FFont;
    std::unordered_map<char32_t, std::unique_ptr<TPage>> FPages; // by code point / PageSize
    TPage* FLastPage = nullptr;                                  // the page last asked for
    char32_t FLastKey = 0;
    std::size_t FCoverageBytes = 0;
};

class TSymbolSetStore {
public:
    static constexpr std::size_t MaxSets = 1000;
    static constexpr std::size_t ByteBudget = 1'000'000;

    // The set of Font (name, height, style and pitch compared; the colour is not part of it),
    // made when there is none: in the first empty slot, or, with every slot used or the budget
    // exceeded, in the slot of the next set round-robin, which is evicted.
    std::shared_ptr<TSmoothSymbolSet> SetFor(const canvas::TFont& Font);
    // Frees every set and rewinds the eviction cursor.
    void Clear();

    std::size_t SetCount() const;
    std::size_t Bytes() const;

private:
    std::array<std::shared_ptr<TSmoothSymbolSet>, MaxSets> FSlots;
    std::size_t FCursor = MaxSets - 1; // the slot last evicted; the first eviction takes slot 0
    std::size_t FLastFound = 0;
};

// The process-wide store.
TSymbolSetStore& SymbolSets();

} // namespace xpcontrols::detail
