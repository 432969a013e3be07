#pragma once
// Points, sizes and rectangles of the canvas, in pixels. A rectangle holds the pixels from Left
// to Right - 1 and from Top to Bottom - 1: right and bottom are exclusive. Plain values.

#include <algorithm>
#include <cstdint>

namespace canvas {

struct TPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

struct TRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;

    std::int32_t Width() const { return Right - Left; }
    std::int32_t Height() const { return Bottom - Top; }
    // No pixel inside: zero size, or right left of left, or bottom above top.
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(std::int32_t X, std::int32_t Y) const { return X >= Left && X < Right && Y >= Top && Y < Bottom; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

constexpr TRect Rect(std::int32_t Left, std::int32_t Top, std::int32_t Right, std::int32_t Bottom) {
    return {Left, Top, Right, Bottom};
}
constexpr TRect Bounds(std::int32_t Left, std::int32_t Top, std::int32_t Width, std::int32_t Height) {
    return {Left, Top, Left + Width, Top + Height};
}

// The common part of two rectangles; an empty rectangle (all zero) when they do not meet.
inline TRect IntersectRect(const TRect& A, const TRect& B) {
    TRect R{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom)};
    return R.IsEmpty() ? TRect{} : R;
}
// The smallest rectangle holding both; an empty one counts for nothing.
inline TRect UnionRect(const TRect& A, const TRect& B) {
    if (A.IsEmpty())
        return B.IsEmpty() ? TRect{} : B;
    if (B.IsEmpty())
        return A;
    return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right), std::max(A.Bottom, B.Bottom)};
}
inline TRect OffsetRect(const TRect& R, std::int32_t DX, std::int32_t DY) {
    return {R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY};
}
inline TRect InflateRect(const TRect& R, std::int32_t DX, std::int32_t DY) {
    return {R.Left - DX, R.Top - DY, R.Right + DX, R.Bottom + DY};
}
// The same rectangle with Left <= Right and Top <= Bottom.
inline TRect NormalizeRect(const TRect& R) {
    return {std::min(R.Left, R.Right), std::min(R.Top, R.Bottom), std::max(R.Left, R.Right), std::max(R.Top, R.Bottom)};
}

} // namespace canvas
