#pragma once
// The control model's replaceable routines: reading a component's data, a text value and a
// property from a form description, and joining a component to its owner or a control to its
// parent. Each entry starts as the model's own routine (DefaultModelRoutines); a library that
// wants more around them installs its own at its start, calls the default from it, and puts the
// defaults back at its finish. The table belongs to the GUI thread.

#include <string>

namespace controls {

class TComponent;
class TControl;
class TReader;
class TWinControl;

struct TModelRoutines {
    // Reads the properties and then the child components of Instance.
    void (*ReadData)(TReader& Reader, TComponent* Instance);
    // Reads the next value as a text; any other kind of value raises EReadError.
    std::u16string (*ReadString)(TReader& Reader);
    // Reads one assignment (a property path, "=" and a value) into Instance.
    void (*ReadProperty)(TReader& Reader, TComponent* Instance);
    void (*InsertComponent)(TComponent& Owner, TComponent* Component);
    void (*InsertControl)(TWinControl& Parent, TControl* Control);
    // Whether a pass that scales a form's controls to its text size is running.
    bool (*FormScalingRunning)();
};

// The routines in use.
TModelRoutines& ModelRoutines();
// The model's own routines.
const TModelRoutines& DefaultModelRoutines();

} // namespace controls
