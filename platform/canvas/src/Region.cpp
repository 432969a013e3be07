// Region arithmetic on lists of disjoint rectangles.

#include <canvas/Region.h>

namespace canvas {
namespace {

// Appends the parts of A outside B (at most four rectangles).
void Subtract(const TRect& A, const TRect& B, std::vector<TRect>& Out) {
    // The strips above and below take the full width of A, and the side pieces only the rows of
    // Common, so no two pieces overlap. Cutting (3, 3, 6, 6) out of (0, 0, 10, 10) gives areas 30,
    // 40, 9 and 12, which is 100 - 9 = 91.
    const TRect Common = IntersectRect(A, B);
    if (Common.IsEmpty()) {
        Out.push_back(A);
        return;
    }
    if (A.Top < Common.Top)
        Out.push_back({A.Left, A.Top, A.Right, Common.Top});
    if (Common.Bottom < A.Bottom)
        Out.push_back({A.Left, Common.Bottom, A.Right, A.Bottom});
    if (A.Left < Common.Left)
        Out.push_back({A.Left, Common.Top, Common.Left, Common.Bottom});
    if (Common.Right < A.Right)
        Out.push_back({Common.Right, Common.Top, A.Right, Common.Bottom});
}

// Gives the number of pixels covered only while the rectangles are disjoint. The product is taken
// in 64 bits because width times height can exceed 32.
std::int64_t Area(const std::vector<TRect>& Rects) {
    std::int64_t Sum = 0;
    for (const TRect& R : Rects)
        Sum += static_cast<std::int64_t>(R.Width()) * R.Height();
    return Sum;
}

} // namespace

TRegion::TRegion(const TRect& R) {
    if (!R.IsEmpty())
        FRects.push_back(R);
}

TRect TRegion::BoundsRect() const {
    TRect B;
    for (const TRect& R : FRects)
        B = UnionRect(B, R);
    return B;
}

bool TRegion::Contains(std::int32_t X, std::int32_t Y) const {
    for (const TRect& R : FRects)
        if (R.Contains(X, Y))
            return true;
    return false;
}

// Parts of disjoint rectangles are disjoint too, so clipping each one alone keeps the list's rule.
void TRegion::Intersect(const TRect& Clip) {
    std::vector<TRect> Kept;
    for (const TRect& R : FRects)
        if (TRect C = IntersectRect(R, Clip); !C.IsEmpty())
            Kept.push_back(C);
    FRects.swap(Kept);
}

// Both lists are disjoint, so the overlaps of different pairs cannot share a pixel.
void TRegion::Intersect(const TRegion& Other) {
    std::vector<TRect> Kept;
    for (const TRect& R : FRects)
        for (const TRect& O : Other.FRects)
            if (TRect C = IntersectRect(R, O); !C.IsEmpty())
                Kept.push_back(C);
    FRects.swap(Kept);
}

void TRegion::Exclude(const TRect& Cut) {
    if (Cut.IsEmpty())
        return;
    std::vector<TRect> Kept;
    for (const TRect& R : FRects)
        Subtract(R, Cut, Kept);
    FRects.swap(Kept);
}

// Existing rectangles stay as they are; Add is cut down by each of them in turn, and only what is
// still uncovered is appended. Adding (0, 0, 4, 2) to a region of (0, 0, 3, 2) appends just (3, 0,
// 4, 2). Appending Add whole would break the disjointness that Area and the comparison rely on.
void TRegion::Union(const TRect& Add) {
    if (Add.IsEmpty())
        return;
    std::vector<TRect> Parts{Add};
    for (const TRect& R : FRects) {
        std::vector<TRect> Left;
        for (const TRect& P : Parts)
            Subtract(P, R, Left);
        Parts.swap(Left);
    }
    FRects.insert(FRects.end(), Parts.begin(), Parts.end());
}

void TRegion::Offset(std::int32_t DX, std::int32_t DY) {
    for (TRect& R : FRects)
        R = OffsetRect(R, DX, DY);
}

bool operator==(const TRegion& A, const TRegion& B) {
    // Equal areas and A within B means the same pixels, since the rectangles are disjoint.
    if (Area(A.FRects) != Area(B.FRects))
        return false;
    // The lists cannot be compared one by one, as the same pixels may be split into rectangles
    // differently.
    TRegion Common = A;
    Common.Intersect(B);
    return Area(Common.FRects) == Area(A.FRects);
}

} // namespace canvas
