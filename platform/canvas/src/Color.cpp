// The live system-colour table and colour resolution.

#include <canvas/Color.h>

#include <atomic>

#include <canvas/SystemColorTable.h>

namespace canvas {
namespace {

// Holds the system colours in atomics, filled with defaults on first use, so threads can read and
// replace single entries. Negative colours are looked up here by their low byte.
struct TLiveTable {
    std::atomic<TColor> Entries[SystemColorCount];
    TLiveTable() {
        for (int I = 0; I < SystemColorCount; ++I)
            Entries[I].store(DefaultSystemColors[I], std::memory_order_relaxed);
    }
};

TLiveTable& LiveTable() {
    static TLiveTable Table;
    return Table;
}

} // namespace

TColor SystemColor(int Index) {
    if (Index < 0 || Index >= SystemColorCount)
        return clBlack;
    return LiveTable().Entries[Index].load(std::memory_order_relaxed);
}

// Resolved before storing, so an entry given as a system colour keeps today's value and lookups
// need one step. Indexes out of range are ignored.
void SetSysColor(int Index, TColor Color) {
    if (Index >= 0 && Index < SystemColorCount)
        LiveTable().Entries[Index].store(ColorToRGB(Color), std::memory_order_relaxed);
}

TColor ColorToRGB(TColor Color) { return Color < 0 ? SystemColor(Color & 0xFF) : Color; }

TPixel ColorToPixel(TColor Color) { return RgbToPixel(ColorToRGB(Color)); }

} // namespace canvas
