/*
 * Fires OnTimer from WM_TIMER messages sent to a private window, with UpdateTimer applying the
 * enabled state and interval.
 */
#include "controls/Timer.h"

namespace controls {

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
    FWindow = AllocateHWnd([this](TMessage& M) { WndProc(M); });
    UpdateTimer();
}

TTimer::~TTimer() {
    FEnabled = false;
    UpdateTimer();
    DeallocateHWnd(FWindow);
}

void TTimer::SetEnabled(bool Value) {
    if (FEnabled == Value)
        return;
    FEnabled = Value;
    UpdateTimer();
}

void TTimer::SetInterval(std::uint32_t Value) {
    if (FInterval == Value)
        return;
    FInterval = Value;
    UpdateTimer();
}

void TTimer::UpdateTimer() {
    // Stopping first restarts the count after a change; a zero interval leaves the timer stopped.
    winmsg::KillTimer(FWindow, 1);
    if (FEnabled && FInterval > 0 && !Destroying())
        winmsg::SetTimer(FWindow, 1, FInterval);
}

void TTimer::WndProc(TMessage& Message) {
    // FEnabled is tested again to ignore a late message.
    if (Message.Msg == WM_TIMER && FEnabled && OnTimer)
        OnTimer(this);
}

} // namespace controls
