/*
 * Scales values and controls by the ratio of a form's present text height to the one it was
 * designed with. GetFormTextHeights supplies both heights, and the scaling functions rely on its
 * result: if it fails, values and controls stay as they are and a scale manager gets two zeros.
 * The start and finish functions set and reset the routine through which the control library asks
 * whether scaling is running.
 */
#include "xpcontrols/FormScaling.h"

#include <controls/ModelRoutines.h>
#include <tessaly/HighDPI.h>

#include "UnitStarts.h"

namespace xpcontrols {

bool GetFormTextHeights(controls::TCustomForm* Form, int& Current, int& Design) {
    Current = 0;
    Design = 0;
    if (Form == nullptr)
        return false;
    canvas::TCanvas& Canvas = Form->Canvas();
    // The form's font must be on the canvas before measuring, or the height would belong to
    // whatever font was set there last.
    Canvas.Font() = Form->Font();
    Current = Canvas.TextHeight(u"0");
    Design = Form->DesignTextHeight();
    return Current != 0 && Design != 0;
}

int ScaleByFormFont(controls::TCustomForm* Form, int Value) {
    int Current = 0, Design = 0;
    // A value of 100 with heights 16 and 13 gives 100 * 16 / 13, rounded to 123.
    return GetFormTextHeights(Form, Current, Design) ? tessaly::MulDiv(Value, Current, Design) : Value;
}

void ScaleControlsByForm(controls::TCustomForm* Form, const std::vector<controls::TControl*>& Controls) {
    int Current = 0, Design = 0;
    if (!GetFormTextHeights(Form, Current, Design))
        return;
    tessaly::TScalingControlsScope Scaling;
    for (controls::TControl* Control : Controls)
        if (Control != nullptr)
            Control->ChangeScale(Current, Design);
}

void SetParentForm(tessaly::TScaleManager& Manager, controls::TCustomForm* Form) {
    int Current = 0, Design = 0;
    if (GetFormTextHeights(Form, Current, Design))
        Manager.SetTextHeights(Current, Design);
    else
        Manager.SetTextHeights(0, 0);
}

namespace detail {

void StartFormScaling() { controls::ModelRoutines().FormScalingRunning = &tessaly::IsScalingControls; }

void FinishFormScaling() {
    controls::ModelRoutines().FormScalingRunning = controls::DefaultModelRoutines().FormScalingRunning;
}

} // namespace detail

} // namespace xpcontrols
