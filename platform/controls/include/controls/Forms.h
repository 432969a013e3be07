#pragma once
// The top-level container: a windowed control without a parent whose bounds are screen
// coordinates. It keeps the active control, moves the focus on Tab and arrow dialog keys, and
// has a client size, a canvas and a design text height for scaling. GUI thread only.

#include "controls/CustomControl.h"

namespace controls {

class TCustomForm : public TCustomControl {
public:
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;

    void Show();
    void Hide();
    void SetClientSize(std::int32_t AWidth, std::int32_t AHeight);

    TWinControl* ActiveControl() const;
    // The next (or previous) focusable tab stop after Current in tab order, wrapping.
    TWinControl* FindNextControl(TWinControl* Current, bool GoForward) const;
    void SelectNext(TWinControl* Current, bool GoForward);

    std::int32_t& DesignTextHeight() { return FDesignTextHeight; }

protected:
    void Dispatch(TMessage& Message) override;

private:
    std::int32_t FDesignTextHeight = 13;
};

} // namespace controls
