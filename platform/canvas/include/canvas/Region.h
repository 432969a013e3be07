#pragma once
// A region: a set of pixels held as a list of rectangles that do not overlap. The clip region of
// a device context is one. A plain value; one thread at a time.

#include <vector>

#include <canvas/Geometry.h>

namespace canvas {

class TRegion {
public:
    TRegion() = default;
    explicit TRegion(const TRect& R);

    bool IsEmpty() const { return FRects.empty(); }
    const std::vector<TRect>& Rects() const { return FRects; }
    // The smallest rectangle holding the region (all zero when empty).
    TRect BoundsRect() const;
    bool Contains(std::int32_t X, std::int32_t Y) const;

    // Keeps only the pixels inside R.
    void Intersect(const TRect& R);
    void Intersect(const TRegion& Other);
    // Removes the pixels inside R.
    void Exclude(const TRect& R);
    // Adds the pixels of R.
    void Union(const TRect& R);
    void Offset(std::int32_t DX, std::int32_t DY);

    // Same pixels, whatever the rectangles.
    friend bool operator==(const TRegion& A, const TRegion& B);

private:
    std::vector<TRect> FRects;
};

} // namespace canvas
