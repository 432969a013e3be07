#pragma once
// A timer component: while enabled with a positive interval, OnTimer runs every Interval
// milliseconds of the message clock (winmsg's, manual in tests) through a utility window of
// its own. Disabling or destroying it inside OnTimer is safe. GUI thread only.

#include <cstdint>

#include "controls/Application.h"
#include "controls/Control.h"

namespace controls {

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    std::uint32_t Interval() const { return FInterval; }
    void SetInterval(std::uint32_t Value);

    TNotifyEvent OnTimer;

private:
    void UpdateTimer();
    void WndProc(TMessage& Message);

    HWND FWindow = 0;
    bool FEnabled = true;
    std::uint32_t FInterval = 1000;
};

} // namespace controls
