#pragma once
// The application object of the GUI thread: the handler that an event handler's exception
// reaches (the message loop goes on), the main form and main-window hooks, utility windows
// (a window with a message callback and no control), and the system-colour change that all
// top-level and utility windows hear. The GUI thread is the one that made the application (the
// first call of Application()); the object belongs to it.

#include <exception>
#include <functional>
#include <thread>

#include "controls/Messages.h"

namespace controls {

class TCustomForm;

using TWindowMethod = std::function<void(TMessage&)>;
// A main-window hook answers true when it handled the message.
using TWindowHook = std::function<bool(TMessage&)>;

class TApplication {
public:
    // Passes an exception to OnException when set, else writes its text to standard error.
    void HandleException(std::exception_ptr Error);
    std::function<void(std::exception_ptr)> OnException;

    TCustomForm* MainForm() const { return FMainForm; }
    void SetMainForm(TCustomForm* Form) { FMainForm = Form; }

    int HookMainWindow(TWindowHook Hook);
    void UnhookMainWindow(int Id);
    // Runs the hooks in order; true when one handled the message.
    bool RunMainWindowHooks(TMessage& Message);

    // Whether the caller runs on the GUI thread.
    bool OnMainThread() const { return std::this_thread::get_id() == FMainThreadId; }

    bool Active() const { return FActive; }
    void SetActive(bool Value) { FActive = Value; }

private:
    TCustomForm* FMainForm = nullptr;
    std::vector<std::pair<int, TWindowHook>> FHooks;
    int FLastHook = 0;
    bool FActive = true;
    std::thread::id FMainThreadId = std::this_thread::get_id();
};

TApplication& Application();

// A utility window: its messages go to Method (exceptions to the application).
HWND AllocateHWnd(TWindowMethod Method);
void DeallocateHWnd(HWND Window);

// Changes system colours (canvas table) and sends WM_SYSCOLORCHANGE to every top-level and
// utility window.
void SetSysColors(int Count, const int* Indexes, const TColor* Colors);

} // namespace controls
