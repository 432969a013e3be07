#pragma once
// The base of the library's forms that want to hear of their controls: every control inserted
// into the form, or into any control inside it, is announced to the nearest such form above it
// through ControlInserted. The control hooks that make this so replace the control model's
// InsertControl routine at the library's start and put it back at its finish. GUI thread only.

#include <controls/Forms.h>

namespace xpcontrols {

class TBaseFormWithHelp : public controls::TCustomForm {
public:
    // A form made without a form description (a description is read into it afterwards, if at
    // all).
    explicit TBaseFormWithHelp(controls::TComponent* AOwner);

    // A control was inserted into this form or into a control inside it; the base does nothing.
    virtual void ControlInserted(controls::TControl* Control);
};

// Replaces the InsertControl routine and sets the host flags' callbacks the host left unset (no
// dialog font; an adjuster that changes nothing); RemoveControlHooks puts the routine back.
void InstallControlHooks();
void RemoveControlHooks();

} // namespace xpcontrols
