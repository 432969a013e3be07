/*
 * Answers dialog requests without a window: the text goes to a replaceable sink and the caller
 * gets a result computed from the offered buttons. The error and warning helpers fill in a caption
 * and a lone OK button, then go through ShowDialogWithCaption. The sink is shared by the whole
 * process and guarded by one lock; the standard sink passes the text to LogFailure.
 */
#include "tessaly/Dialogs.h"

#include <iostream>
#include <mutex>

#include "tessaly/FailureLog.h"
#include "tessaly/Process.h"

namespace tessaly {
namespace {

const char* TypeName(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::mtWarning:
        return "Warning";
    case TMsgDlgType::mtError:
        return "Error";
    case TMsgDlgType::mtInformation:
        return "Information";
    case TMsgDlgType::mtConfirmation:
        return "Confirmation";
    case TMsgDlgType::mtCustom:
        break;
    }
    return "Message";
}

void StandardSink(const TDialogMessage& dialog) {
    // An error dialog with caption "Setup" and message "No disk" is logged as "[dialog Error]
    // Setup: No disk".
    LogFailure(std::string("[dialog ") + TypeName(dialog.DialogType) + "] " + dialog.Caption + ": " + dialog.Message);
}

std::mutex& SinkLock() {
    static std::mutex lock;
    return lock;
}

TDialogSink& CurrentSink() {
    static TDialogSink sink = StandardSink;
    return sink;
}

} // namespace

// OK, Yes and Retry win in that order, whatever else is offered. Otherwise the button with the
// lowest ordinal decides: ordinals 1 and 3 together give mrNo. An empty set gives mrNone.
TModalResult DefaultModalResult(TMsgDlgButtons buttons) {
    if (buttons.Contains(TMsgDlgBtn::mbOK))
        return mrOk;
    if (buttons.Contains(TMsgDlgBtn::mbYes))
        return mrYes;
    if (buttons.Contains(TMsgDlgBtn::mbRetry))
        return mrRetry;
    // Indexed by the ordinal of TMsgDlgBtn, so the entries must stay in the order of that enum.
    static constexpr TModalResult kResults[] = {mrYes,    mrNo,  mrOk,      mrCancel,   mrAbort, mrRetry,
                                                mrIgnore, mrAll, mrNoToAll, mrYesToAll, mrNone,  mrClose};
    for (size_t i = 0; i < std::size(kResults); ++i)
        if (buttons.Contains(static_cast<TMsgDlgBtn>(i)))
            return kResults[i];
    return mrNone;
}

// Hands back the sink it replaces, so that a caller can put it back later. An empty sink
// reinstates the standard one, which keeps the installed sink callable.
TDialogSink SetDialogSink(TDialogSink sink) {
    std::lock_guard guard(SinkLock());
    TDialogSink previous = std::move(CurrentSink());
    CurrentSink() = sink ? std::move(sink) : TDialogSink(StandardSink);
    return previous;
}

TModalResult ShowDialogWithCaption(const std::string& caption, const std::string& message, TMsgDlgType dialogType,
                                   bool /*stayOnTop: no window to keep on top*/, TMsgDlgButtons buttons) {
    if (IsTestMode()) {
        std::cout << "ShowDialogWithCaption with" << caption << ' ' << message << '\n';
        TerminateWithExitCode(1);
    }
    const TDialogMessage dialog{caption, message, dialogType, DefaultModalResult(buttons)};
    TDialogSink sink;
    {
        // The sink is copied under the lock but called outside it, so a sink may itself show a
        // dialog or install another sink without deadlock.
        std::lock_guard guard(SinkLock());
        sink = CurrentSink();
    }
    sink(dialog);
    return dialog.Result;
}

TModalResult ShowErrorDialog(const std::string& message, const std::string* caption, bool stayOnTop) {
    // Only a null caption gets the default; an empty string is kept as the caption.
    return ShowDialogWithCaption(caption ? *caption : "Error", message, TMsgDlgType::mtError, stayOnTop,
                                 {TMsgDlgBtn::mbOK});
}

TModalResult ShowWarningDialog(const std::string& message, const std::string* caption) {
    return ShowDialogWithCaption(caption ? *caption : "Warning", message, TMsgDlgType::mtWarning, false,
                                 {TMsgDlgBtn::mbOK});
}

} // namespace tessaly
