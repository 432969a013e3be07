/*
 * Runs the application-wide services: exception reporting, main-window hooks, message-only utility
 * windows and system colour changes. A utility window carries a raw pointer to its method object;
 * UtilityMethods owns that object, keyed by handle, and Desktop().UtilityWindows lists the same
 * handles for broadcasts. Messages arrive in UtilityProc, which calls the method and passes
 * exceptions to HandleException.
 */
#include "controls/Application.h"

#include <iostream>
#include <unordered_map>

#include "Desktop.h"

namespace controls {

namespace {

std::unordered_map<HWND, std::unique_ptr<TWindowMethod>>& UtilityMethods() {
    static std::unordered_map<HWND, std::unique_ptr<TWindowMethod>> methods;
    return methods;
}

LRESULT UtilityProc(HWND, UINT message, WPARAM wParam, LPARAM lParam, void* user) {
    TMessage M{message, wParam, lParam, 0};
    try {
        (*static_cast<TWindowMethod*>(user))(M);
    } catch (...) {
        // The exception stops here instead of unwinding into the message code that called; the
        // sender gets whatever Result held by then.
        Application().HandleException(std::current_exception());
    }
    return M.Result;
}

} // namespace

TApplication& Application() {
    static TApplication application;
    return application;
}

void TApplication::HandleException(std::exception_ptr Error) {
    if (OnException) {
        OnException(Error);
        return;
    }
    try {
        // Rethrowing recovers the concrete type from the exception_ptr, so Error must not be null.
        std::rethrow_exception(Error);
    } catch (const std::exception& E) {
        std::cerr << E.what() << '\n';
    } catch (...) {
        std::cerr << "Unknown exception\n";
    }
}

int TApplication::HookMainWindow(TWindowHook Hook) {
    FHooks.emplace_back(++FLastHook, std::move(Hook));
    return FLastHook;
}

void TApplication::UnhookMainWindow(int Id) {
    std::erase_if(FHooks, [Id](const auto& Entry) { return Entry.first == Id; });
}

bool TApplication::RunMainWindowHooks(TMessage& Message) {
    // Hooks run in registration order on a copy of the list, so a hook may add or remove hooks;
    // one removed during the pass still runs.
    for (const auto& Entry : std::vector<std::pair<int, TWindowHook>>(FHooks))
        if (Entry.second(Message))
            return true;
    return false;
}

HWND AllocateHWnd(TWindowMethod Method) {
    auto Holder = std::make_unique<TWindowMethod>(std::move(Method));
    HWND H = winmsg::CreateMessageWindow(&UtilityProc, Holder.get());
    if (H == 0)
        throw std::runtime_error("Error creating window");
    // The map takes over the heap object without moving it, so the pointer given to the window
    // stays valid.
    UtilityMethods()[H] = std::move(Holder);
    detail::Desktop().UtilityWindows.push_back(H);
    return H;
}

void DeallocateHWnd(HWND Window) {
    auto It = UtilityMethods().find(Window);
    if (It == UtilityMethods().end())
        return;
    // The method must outlive the window, because messages sent during destruction still go
    // through it.
    winmsg::DestroyWindow(Window);
    std::erase(detail::Desktop().UtilityWindows, Window);
    UtilityMethods().erase(It);
}

void SetSysColors(int Count, const int* Indexes, const TColor* Colors) {
    for (int I = 0; I < Count; ++I)
        canvas::SetSysColor(Indexes[I], Colors[I]);
    // Colours are all set before the first notification, so receivers see the complete new set.
    for (TWinControl* Top : std::vector<TWinControl*>(detail::Desktop().TopLevels))
        if (Top->HandleAllocated())
            winmsg::SendMessage(Top->Handle(), WM_SYSCOLORCHANGE, 0, 0);
    for (HWND H : std::vector<HWND>(detail::Desktop().UtilityWindows))
        winmsg::SendMessage(H, WM_SYSCOLORCHANGE, 0, 0);
}

} // namespace controls
