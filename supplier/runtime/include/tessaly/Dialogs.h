#pragma once
// Message dialogs of the host runtime. There is no screen to show them on: every dialog goes to
// the dialog sink, which never blocks and answers as the dialog's default button would. The
// standard sink hands the dialog as one line to the failure log (FailureLog.h), the library's one
// writer of standard error; a host may install its own (a log, a test).
// In test mode (IsTestMode) a dialog writes one line to standard output and ends the process
// with exit code 1 instead.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

namespace tessaly {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum class TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp,
    mbClose
};

// A set of buttons, bit = ordinal of TMsgDlgBtn.
class TMsgDlgButtons {
public:
    constexpr TMsgDlgButtons() = default;
    constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
        for (auto b : buttons)
            FBits |= Bit(b);
    }
    constexpr bool Contains(TMsgDlgBtn b) const { return (FBits & Bit(b)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }

private:
    static constexpr uint16_t Bit(TMsgDlgBtn b) { return static_cast<uint16_t>(1u << static_cast<unsigned>(b)); }
    uint16_t FBits = 0;
};

// Modal results.
using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
                       mrAll = 8, mrNoToAll = 9, mrYesToAll = 10, mrClose = 11;

// The answer of a dialog's default button: OK when present, else Yes, else Retry, else the first
// button of the set in the order of TMsgDlgBtn (Help answers mrNone); mrNone for no button.
TModalResult DefaultModalResult(TMsgDlgButtons buttons);

struct TDialogMessage {
    std::string Caption;
    std::string Message;
    TMsgDlgType DialogType;
    TModalResult Result; // what the dialog answers
};

using TDialogSink = std::function<void(const TDialogMessage&)>;
// Installs a sink (an empty one restores the standard sink) and answers the previous one.
TDialogSink SetDialogSink(TDialogSink sink);

// Texts are UTF-8.
TModalResult ShowDialogWithCaption(const std::string& caption, const std::string& message, TMsgDlgType dialogType,
                                   bool stayOnTop, TMsgDlgButtons buttons);
// Caption "Error" when none is given; OK button only.
TModalResult ShowErrorDialog(const std::string& message, const std::string* caption = nullptr, bool stayOnTop = false);
// Caption "Warning" when none is given; OK button only.
TModalResult ShowWarningDialog(const std::string& message, const std::string* caption = nullptr);

} // namespace tessaly
