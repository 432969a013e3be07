#pragma once
// Scaling by a form's text size: the ratio of the height of "0" measured on the form's canvas
// (in the form's font) to the form's design text height. GUI thread only; nothing is owned.

#include <vector>

#include <controls/Control.h>
#include <controls/Forms.h>
#include <tessaly/ScaleManager.h>

namespace xpcontrols {

// Current: the measured height, Design: the form's design text height. False for a nil form or
// when either is 0.
bool GetFormTextHeights(controls::TCustomForm* Form, int& Current, int& Design);
// Value * Current / Design, rounded, when the heights are known; else Value.
int ScaleByFormFont(controls::TCustomForm* Form, int Value);
// Changes the scale of every control by Current / Design when the heights are known, counting a
// scaling operation (tessaly::IsScalingControls) meanwhile, also when a control fails.
void ScaleControlsByForm(controls::TCustomForm* Form, const std::vector<controls::TControl*>& Controls);
// The scale manager back at its defaults, then scaled by the form's text heights when known.
void SetParentForm(tessaly::TScaleManager& Manager, controls::TCustomForm* Form);

} // namespace xpcontrols
