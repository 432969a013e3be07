// Start and finish of the smooth text renderer's process-wide state.

#include "SymbolSets.h"
#include "UnitStarts.h"

namespace xpcontrols::detail {

void StartSmoothText() { SymbolSets().Clear(); }

void FinishSmoothText() { SymbolSets().Clear(); }

} // namespace xpcontrols::detail
