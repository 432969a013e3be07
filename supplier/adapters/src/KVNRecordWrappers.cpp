/*
 * Implements the point and rectangle wrappers through a few shared helpers, so that the members
 * differ only in the field they name. Plain coordinates go through Get and Set, while corners are
 * converted to and from point objects by NewPoint and ReadPoint. Those two run guarded because
 * allocation and late-bound reads can throw. PointToDispatch and RectToDispatch create the
 * wrappers that callers pass as dispatch arguments.
 */
#include "KVNRecordWrappers.h"

#include <supplier/DispCall.h>

#include "BorderGuard.h"

namespace tessaly {

using supplier::TPoint;
using supplier::TRect;

namespace {

constexpr DISPID DISPID_Point_GetX = 33;
constexpr DISPID DISPID_Point_GetY = 35;

const IID* const PointInterfaces[] = {&supplier::IID_IDispTPoint};
const IID* const RectInterfaces[] = {&supplier::IID_IDispTRect};
// SdkClass returns these by reference, so all wrappers of a kind share one constant descriptor.
const TSdkClass PointWrapperClass{&DispatchObjectClass, PointInterfaces};
const TSdkClass RectWrapperClass{&DispatchObjectClass, RectInterfaces};

// A null result answers E_UNEXPECTED here, not the E_POINTER that the adapter members use.
HRESULT Get(int32_t value, int32_t* result) {
    if (result == nullptr)
        return E_UNEXPECTED;
    *result = value;
    return S_OK;
}

HRESULT Set(int32_t& field, int32_t value) {
    field = value;
    return S_OK;
}

HRESULT NewPoint(int32_t x, int32_t y, supplier::IDispTPoint** result) {
    if (result == nullptr)
        return E_UNEXPECTED;
    *result = nullptr;
    return Guarded([&]() -> HRESULT {
        *result = new TPointWrapper(TPoint{x, y});
        return S_OK;
    });
}

HRESULT ReadPoint(IDispatch* point, int32_t& x, int32_t& y) {
    return Guarded([&]() -> HRESULT {
        // x and y refer straight into the rectangle, so both values are read into locals first. If
        // X reads as 5 and Y then fails, Left keeps its old value.
        const int32_t newX = supplier::DispInteger(point, DISPID_Point_GetX);
        const int32_t newY = supplier::DispInteger(point, DISPID_Point_GetY);
        x = newX;
        y = newY;
        return S_OK;
    });
}

} // namespace

HRESULT TPointWrapper::GetX(int32_t* result) { return Get(FPoint.X, result); }
HRESULT TPointWrapper::SetX(int32_t value) { return Set(FPoint.X, value); }
HRESULT TPointWrapper::GetY(int32_t* result) { return Get(FPoint.Y, result); }
HRESULT TPointWrapper::SetY(int32_t value) { return Set(FPoint.Y, value); }
const TSdkClass& TPointWrapper::SdkClass() const { return PointWrapperClass; }

HRESULT TRectWrapper::GetLeft(int32_t* result) { return Get(FRect.Left, result); }
HRESULT TRectWrapper::SetLeft(int32_t value) { return Set(FRect.Left, value); }
HRESULT TRectWrapper::GetTop(int32_t* result) { return Get(FRect.Top, result); }
HRESULT TRectWrapper::SetTop(int32_t value) { return Set(FRect.Top, value); }
HRESULT TRectWrapper::GetRight(int32_t* result) { return Get(FRect.Right, result); }
HRESULT TRectWrapper::SetRight(int32_t value) { return Set(FRect.Right, value); }
HRESULT TRectWrapper::GetBottom(int32_t* result) { return Get(FRect.Bottom, result); }
HRESULT TRectWrapper::SetBottom(int32_t value) { return Set(FRect.Bottom, value); }
HRESULT TRectWrapper::GetTopLeft(supplier::IDispTPoint** result) { return NewPoint(FRect.Left, FRect.Top, result); }
// Moves one corner only and does not shift the rectangle: (0, 0, 10, 10) given the point (5, 5)
// becomes (5, 5, 10, 10). Nothing checks that Left stays below Right.
HRESULT TRectWrapper::SetTopLeft(IDispatch* point) { return ReadPoint(point, FRect.Left, FRect.Top); }
HRESULT TRectWrapper::GetBottomRight(supplier::IDispTPoint** result) {
    return NewPoint(FRect.Right, FRect.Bottom, result);
}
HRESULT TRectWrapper::SetBottomRight(IDispatch* point) { return ReadPoint(point, FRect.Right, FRect.Bottom); }
const TSdkClass& TRectWrapper::SdkClass() const { return RectWrapperClass; }

ole::ComPtr<IDispatch> PointToDispatch(const TPoint& point) {
    return ole::ComPtr<IDispatch>::Attach(new TPointWrapper(point));
}

// Attach adopts the reference the new object starts with. A failed allocation throws from here, so
// interface members must call this inside a guard, as DrawLargeImageProportional does.
ole::ComPtr<IDispatch> RectToDispatch(const TRect& rect) {
    return ole::ComPtr<IDispatch>::Attach(new TRectWrapper(rect));
}

} // namespace tessaly
