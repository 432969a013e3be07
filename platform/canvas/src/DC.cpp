// Device context state, clipping and transforms.

#include <canvas/DC.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace canvas {
namespace {

// Keeps the drawing state, its saved copies and the list of visible rectangles. The clip region is
// held in device coordinates, while drawing calls use logical ones and pass through the transform,
// which is limited to quarter turns and mirrorings plus a shift. VisibleRects() caches the clip
// cut to the bitmap, so code that changes the bitmap or the clip must clear FVisibleValid.
bool IsQuarterTurn(const TXForm& F) {
    auto Unit = [](std::int32_t V) { return V >= -1 && V <= 1; };
    if (!Unit(F.M11) || !Unit(F.M12) || !Unit(F.M21) || !Unit(F.M22))
        return false;
    const bool Straight = F.M12 == 0 && F.M21 == 0 && F.M11 != 0 && F.M22 != 0;
    const bool Turned = F.M11 == 0 && F.M22 == 0 && F.M12 != 0 && F.M21 != 0;
    return Straight || Turned;
}

// With M12 = 1, M21 = -1 and the rest 0, the point (2, 3) becomes (-3, 2).
TPoint MapPoint(const TXForm& F, std::int32_t X, std::int32_t Y) {
    return {X * F.M11 + Y * F.M21 + F.Dx, X * F.M12 + Y * F.M22 + F.Dy};
}

int RegionKind(const TRegion& R) {
    if (R.IsEmpty())
        return NULLREGION;
    return R.Rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

} // namespace

TDC::TDC(TBitmap32* Bitmap) : FBitmap(Bitmap) {}

TBitmap32* TDC::SelectBitmap(TBitmap32* Bitmap) {
    TBitmap32* Old = FBitmap;
    FBitmap = Bitmap;
    FVisibleValid = false;
    return Old;
}

// The returned level counts from 1 and can be passed to RestoreDC.
int TDC::SaveDC() {
    FSaved.push_back(FState);
    return static_cast<int>(FSaved.size());
}

bool TDC::RestoreDC(int Level) {
    const int Count = static_cast<int>(FSaved.size());
    // Negative levels count back from the newest: with 3 saved states, -1 gives 3 and -3 gives 1.
    // Level 0 is refused.
    const int Target = Level < 0 ? Count + Level + 1 : Level;
    if (Target < 1 || Target > Count)
        return false;
    FState = FSaved[Target - 1];
    // Drops the restored state along with those saved after it, so a level can be restored once.
    FSaved.resize(Target - 1);
    FVisibleValid = false;
    return true;
}

int TDC::GetClipRgn(TRegion& Out) const {
    if (!FState.Clip)
        return 0;
    Out = *FState.Clip;
    return 1;
}

int TDC::SelectClipRgn(const TRegion* Region) {
    FVisibleValid = false;
    if (!Region) {
        FState.Clip.reset();
        return SIMPLEREGION;
    }
    // Taken as device coordinates without the transform, unlike the rectangles of the two methods
    // below.
    FState.Clip = *Region;
    return RegionKind(*FState.Clip);
}

int TDC::IntersectClipRect(std::int32_t Left, std::int32_t Top, std::int32_t Right, std::int32_t Bottom) {
    FVisibleValid = false;
    const TRect R = LogicalToDevice({Left, Top, Right, Bottom});
    // No clip means the whole bitmap is open, so the intersection starts from its bounds.
    if (!FState.Clip)
        FState.Clip = TRegion(FBitmap ? FBitmap->BoundsRect() : TRect{});
    FState.Clip->Intersect(R);
    return RegionKind(*FState.Clip);
}

int TDC::ExcludeClipRect(std::int32_t Left, std::int32_t Top, std::int32_t Right, std::int32_t Bottom) {
    FVisibleValid = false;
    const TRect R = LogicalToDevice({Left, Top, Right, Bottom});
    if (!FState.Clip)
        FState.Clip = TRegion(FBitmap ? FBitmap->BoundsRect() : TRect{});
    FState.Clip->Exclude(R);
    return RegionKind(*FState.Clip);
}

TRect TDC::GetClipBox() const {
    TRect Box;
    for (const TRect& R : VisibleRects())
        Box = UnionRect(Box, R);
    if (Box.IsEmpty())
        return {};
    // Back to logical coordinates through the inverse of the transform.
    const TXForm& F = FState.Transform;
    // For quarter turns the determinant is 1 or -1 and equals its own reciprocal, so multiplying
    // by it gives an exact integer inverse.
    const std::int32_t Det = F.M11 * F.M22 - F.M12 * F.M21;
    TXForm Inv{F.M22 * Det, -F.M12 * Det, -F.M21 * Det, F.M11 * Det, 0, 0};
    // The shift has to be undone through the turned axes. With Dx = 5 and no turn, Inv.Dx is -5
    // and a box from 5 to 15 reads as 0 to 10.
    const TPoint Shift = MapPoint(Inv, F.Dx, F.Dy);
    Inv.Dx = -Shift.X;
    Inv.Dy = -Shift.Y;
    const TPoint A = MapPoint(Inv, Box.Left, Box.Top), B = MapPoint(Inv, Box.Right, Box.Bottom);
    return NormalizeRect({A.X, A.Y, B.X, B.Y});
}

TColor TDC::SetTextColor(TColor Color) { return std::exchange(FState.TextColor, Color); }
TColor TDC::SetBkColor(TColor Color) { return std::exchange(FState.BkColor, Color); }
int TDC::SetBkMode(int Mode) { return std::exchange(FState.BkMode, Mode); }
int TDC::SetStretchBltMode(int Mode) { return std::exchange(FState.StretchMode, Mode); }

bool TDC::SetWorldTransform(const TXForm& Form) {
    // Other transforms are refused because the rectangle mapping and the inverse in GetClipBox
    // depend on this form.
    if (!IsQuarterTurn(Form))
        return false;
    FState.Transform = Form;
    return true;
}

// Maps the pixel as a unit square and takes its top left corner. With M11 = -1 and Dx = 10,
// logical pixel 0 spans 10 to 9 and so is device pixel 9, where mapping the point alone would give
// 10.
TPoint TDC::LogicalToDevicePixel(std::int32_t X, std::int32_t Y) const {
    const TPoint A = MapPoint(FState.Transform, X, Y), B = MapPoint(FState.Transform, X + 1, Y + 1);
    return {std::min(A.X, B.X), std::min(A.Y, B.Y)};
}

TRect TDC::LogicalToDevice(const TRect& R) const {
    const TPoint A = MapPoint(FState.Transform, R.Left, R.Top), B = MapPoint(FState.Transform, R.Right, R.Bottom);
    // Without this, normalizing would turn an inverted rectangle into a real area.
    if (R.IsEmpty())
        return {};
    return NormalizeRect({A.X, A.Y, B.X, B.Y});
}

const std::vector<TRect>& TDC::VisibleRects() const {
    if (!FVisibleValid) {
        FVisible.clear();
        if (FBitmap && !FBitmap->Empty()) {
            if (!FState.Clip) {
                FVisible.push_back(FBitmap->BoundsRect());
            } else {
                for (const TRect& R : FState.Clip->Rects())
                    if (TRect C = IntersectRect(R, FBitmap->BoundsRect()); !C.IsEmpty())
                        FVisible.push_back(C);
            }
        }
        FVisibleValid = true;
    }
    return FVisible;
}

// True implies that the point lies inside the bitmap, so the blits use it as their bounds check as
// well.
bool TDC::Visible(std::int32_t X, std::int32_t Y) const {
    for (const TRect& R : VisibleRects())
        if (R.Contains(X, Y))
            return true;
    return false;
}

} // namespace canvas
