// Points and rectangles as small dispatch objects for the platform's dispatch interfaces: each
// wrapper holds its value (a copy) and answers IDispTPoint or IDispTRect, its dispatch members
// through the SDK libraries. The creator holds the first reference. One caller at a time.
#pragma once

#include <ole/ole.h>
#include <supplier/PlatformInterfaces.h>

#include "DispatchObject.h"

namespace tessaly {

class TPointWrapper final : public TDispatchObject<supplier::IDispTPoint> {
public:
    explicit TPointWrapper(const supplier::TPoint& point) : FPoint(point) {}

    HRESULT GetX(int32_t* result) override;
    HRESULT SetX(int32_t value) override;
    HRESULT GetY(int32_t* result) override;
    HRESULT SetY(int32_t value) override;
    const TSdkClass& SdkClass() const override;

private:
    supplier::TPoint FPoint;
};

class TRectWrapper final : public TDispatchObject<supplier::IDispTRect> {
public:
    explicit TRectWrapper(const supplier::TRect& rect) : FRect(rect) {}

    HRESULT GetLeft(int32_t* result) override;
    HRESULT SetLeft(int32_t value) override;
    HRESULT GetTop(int32_t* result) override;
    HRESULT SetTop(int32_t value) override;
    HRESULT GetRight(int32_t* result) override;
    HRESULT SetRight(int32_t value) override;
    HRESULT GetBottom(int32_t* result) override;
    HRESULT SetBottom(int32_t value) override;
    // A new point over (Left, Top); it does not follow later changes.
    HRESULT GetTopLeft(supplier::IDispTPoint** result) override;
    // Reads X (DISPID 33) and Y (DISPID 35) of any point object; the rectangle changes only when
    // both were read.
    HRESULT SetTopLeft(IDispatch* point) override;
    HRESULT GetBottomRight(supplier::IDispTPoint** result) override;
    HRESULT SetBottomRight(IDispatch* point) override;
    const TSdkClass& SdkClass() const override;

private:
    supplier::TRect FRect;
};

// A new wrapper over a copy of the value, as its IDispatch.
ole::ComPtr<IDispatch> PointToDispatch(const supplier::TPoint& point);
ole::ComPtr<IDispatch> RectToDispatch(const supplier::TRect& rect);

} // namespace tessaly
