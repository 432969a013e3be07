#pragma once
// Start and finish of the control library: the one place where its units' state is set up and
// freed, in a fixed order (finish runs the units backwards). Nothing of the library runs at
// static initialisation. Call both from the GUI thread; a second start without a finish, or a
// finish without a start, does nothing.

namespace xpcontrols {

void StartXPControls();
void FinishXPControls();

} // namespace xpcontrols
