// The library's units started in order and finished in reverse.

#include <xpcontrols/XPControlsLibrary.h>

#include <iterator>

#include "AlphaImageUnit.h"
#include "UnitStarts.h"

namespace xpcontrols {
namespace {

struct TUnit {
    void (*Start)();
    void (*Finish)();
};

// In the order the units depend on each other.
constexpr TUnit Units[] = {
    {detail::StartAlphaImage, detail::FinishAlphaImage},
    {detail::StartSmoothText, detail::FinishSmoothText},
    {detail::StartXPControlUtils, detail::FinishXPControlUtils},
    {detail::StartXPControlsUnit, detail::FinishXPControlsUnit},
    {detail::StartXPEdits2, detail::FinishXPEdits2},
    {detail::StartXPScrolls, detail::FinishXPScrolls},
    {detail::StartWinXPButtons, detail::FinishWinXPButtons},
    {detail::StartFormScaling, detail::FinishFormScaling},
    {detail::StartFormReaderHooks, detail::FinishFormReaderHooks},
    {detail::StartBaseForms, detail::FinishBaseForms},
};

// A flag, not a count: repeated starts do nothing, and a single finish undoes them all.
bool Started = false;

} // namespace

void StartXPControls() {
    if (Started)
        return;
    for (const TUnit& Unit : Units)
        Unit.Start();
    // Set only after the last unit, so if a start function throws, the library does not count as
    // started and the next call begins again with the first unit.
    Started = true;
}

void FinishXPControls() {
    if (!Started)
        return;
    // Going backwards lets each unit finish while the units it depends on are still up: base forms
    // go first, the alpha image unit last.
    for (auto It = std::rbegin(Units); It != std::rend(Units); ++It)
        It->Finish();
    Started = false;
}

} // namespace xpcontrols
