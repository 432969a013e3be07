#pragma once
// The in-place editor base the library's edits stand on: a windowed control with a modified
// flag, a changed hook and the two text accessors an editor host reads and writes. No grid or
// tree hosts an editor here, so activation and editor styles have no part in it.
// TdxViewData is what a host hands an editor class to draw a cell that is not being edited: the
// value and the cell's layout, font and colours, and the measuring it asks for (the results are
// written back). GUI thread only.

#include <cstdint>
#include <string>

#include <canvas/GdiObjects.h>
#include <canvas/Geometry.h>

#include "xpcontrols/XPControls.h"

namespace xpcontrols {

enum class TdxTextAlignment { taLeft, taRight, taCenter };

struct TdxViewData {
    std::u16string Value;
    canvas::TRect CellRect;
    // The cell's inner style: a 2-pixel inset instead of 1 pixel and the margins.
    bool InnerStyle = false;
    std::int32_t LeftMargin = 0;
    std::int32_t TopMargin = 0;
    std::int32_t RightMargin = 0;
    TdxTextAlignment Alignment = TdxTextAlignment::taLeft;
    bool WordWrap = false;
    bool EndEllipsis = false;
    canvas::TFont Font;
    canvas::TColor TextColor = canvas::clWindowText;
    canvas::TColor BackColor = canvas::clWindow;
    // The active editor draws this cell on a control; the class leaves it alone.
    bool DrawnByActiveEditor = false;
    // Measuring asked for, and its results.
    bool CalcHeight = false;
    std::int32_t DrawnHeight = 0;
    std::int32_t LineCount = 0;
};

class TdxInplaceEdit : public TXPCustomControl {
public:
    using TXPCustomControl::TXPCustomControl;

    bool Modified() const { return FModified; }
    void SetModified(bool Value) { FModified = Value; }
    // Whether the editor edits text; hosts ask it.
    virtual bool IsEditClass() const { return false; }
    std::u16string EditingText() { return GetEditingText(); }
    void SetEditingText(const std::u16string& Value) { SetEditingTextValue(Value); }

protected:
    virtual std::u16string GetEditingText() = 0;
    virtual void SetEditingTextValue(const std::u16string& Value) = 0;

private:
    bool FModified = false;
};

} // namespace xpcontrols
