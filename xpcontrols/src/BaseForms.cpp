/*
 * Hooks control insertion, so that the nearest enclosing base form hears of each inserted control,
 * and exchanges the application's exception handler. StartBaseForms saves the routine and the
 * handler it replaces and FinishBaseForms puts them back, so the two belong in pairs. Installing
 * also fills in default font callbacks in the shared host flags where none are set.
 */
#include "xpcontrols/BaseForms.h"

#include <controls/Application.h>
#include <controls/ModelRoutines.h>
#include <tessaly/ExceptionReport.h>

#include "UnitStarts.h"
#include "xpcontrols/HostFonts.h"

namespace xpcontrols {

namespace {

using TInsertControl = void (*)(controls::TWinControl& Parent, controls::TControl* Control);

TInsertControl replacedInsertControl = nullptr;
std::function<void(std::exception_ptr)> replacedExceptionHandler;

void HostInsertControl(controls::TWinControl& Parent, controls::TControl* Control) {
    // The replaced routine does the real insertion, so it runs before the parent chain is walked.
    // The walk starts at the control itself and stops at the first match, so forms further out are
    // not told.
    replacedInsertControl(Parent, Control);
    for (controls::TControl* C = Control; C != nullptr; C = C->Parent())
        if (auto* Form = dynamic_cast<TBaseFormWithHelp*>(C)) {
            Form->ControlInserted(Control);
            return;
        }
}

std::int32_t FontUnchanged(tessaly::LOGFONTW*) { return 0; }

} // namespace

TBaseFormWithHelp::TBaseFormWithHelp(controls::TComponent* AOwner) : controls::TCustomForm(AOwner) {}

void TBaseFormWithHelp::ControlInserted(controls::TControl*) {}

void InstallControlHooks() {
    // A second install would save HostInsertControl as its own replaced routine and recurse
    // without end.
    if (replacedInsertControl != nullptr)
        return;
    replacedInsertControl = controls::ModelRoutines().InsertControl;
    controls::ModelRoutines().InsertControl = &HostInsertControl;
    THostFlags& Flags = HostFlags();
    if (Flags.HostDialogFont == nullptr)
        Flags.HostDialogFont = &NoHostDialogFont;
    if (Flags.FontAdjuster == nullptr)
        Flags.FontAdjuster = &FontUnchanged;
}

void RemoveControlHooks() {
    if (replacedInsertControl == nullptr)
        return;
    controls::ModelRoutines().InsertControl = replacedInsertControl;
    replacedInsertControl = nullptr;
}

namespace detail {

void StartBaseForms() {
    InstallControlHooks();
    replacedExceptionHandler = controls::Application().OnException;
    controls::Application().OnException = &tessaly::ApplicationExceptionHandler;
}

void FinishBaseForms() {
    controls::Application().OnException = std::move(replacedExceptionHandler);
    replacedExceptionHandler = nullptr;
    RemoveControlHooks();
}

} // namespace detail

} // namespace xpcontrols
