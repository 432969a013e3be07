// Point sizes of fonts and the face comparison a device context reopens its font by.

#include <canvas/GdiObjects.h>

#include <canvas/DC.h>

namespace canvas {
namespace {

// A * B / C rounded half away from zero, in 64 bits.
std::int32_t MulDivRound(std::int64_t A, std::int64_t B, std::int64_t C) {
    const std::int64_t P = A * B;
    const std::int64_t Q = (P >= 0 ? P + C / 2 : P - C / 2) / C;
    return static_cast<std::int32_t>(Q);
}

} // namespace

std::int32_t TFont::Size() const { return MulDivRound(-static_cast<std::int64_t>(Height), 72, TDC::PixelsPerInch); }

void TFont::SetSize(std::int32_t Points) { Height = -MulDivRound(Points, TDC::PixelsPerInch, 72); }

bool TFont::SameFace(const TFont& Other) const {
    return Name == Other.Name && Height == Other.Height && Bold == Other.Bold && Italic == Other.Italic &&
           Underline == Other.Underline && StrikeOut == Other.StrikeOut && Pitch == Other.Pitch;
}

} // namespace canvas
