#pragma once
// The in-place editor base the library's edits stand on: a windowed control with a modified
// flag, a changed hook and the two text accessors an editor host reads and writes. No grid or
// tree hosts an editor here, so activation and editor styles have no part in it. GUI thread
// only.

#include <string>

#include "xpcontrols/XPControls.h"

namespace xpcontrols {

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
