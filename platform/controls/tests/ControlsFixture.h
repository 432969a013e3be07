// Test fixture of the control layer: the manual clock, a clean input state and forms that are
// freed after each test; and a custom control that records its messages and paints one colour.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <canvas/DC.h>
#include <winmsg/timers.h>

#include "controls/Application.h"
#include "controls/CustomControl.h"
#include "controls/Forms.h"
#include "controls/Input.h"
#include "controls/Painting.h"

namespace controls::testing {

// Records every message number it gets; paints its client area in Fill.
class TRecordingControl : public TCustomControl {
public:
    explicit TRecordingControl(TComponent* AOwner, TColor AFill = canvas::RGB(255, 0, 0))
        : TCustomControl(AOwner), Fill(AFill) {}

    std::vector<UINT> Received;
    TColor Fill;
    int Paints = 0;
    LRESULT DlgCode = 0;
    std::function<void(TMessage&)> OnMessage;

    int Count(UINT Msg) const { return static_cast<int>(std::count(Received.begin(), Received.end(), Msg)); }

protected:
    void WndProc(TMessage& Message) override {
        Received.push_back(Message.Msg);
        if (OnMessage) {
            OnMessage(Message);
            if (Message.Msg == 0)
                return;
        }
        if (Message.Msg == WM_GETDLGCODE) {
            Message.Result = DlgCode;
            return;
        }
        TCustomControl::WndProc(Message);
    }
    void Paint() override {
        ++Paints;
        Canvas().Brush().Color = Fill;
        Canvas().FillRect(ClientRect());
    }
};

// Position and size of a control in a test.
struct TBox {
    std::int32_t X, Y, W, H;
};

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        winmsg::UseManualClock(true);
        Driver.Reset();
    }
    void TearDown() override {
        Forms.clear();
        Driver.Reset();
        Application().OnException = nullptr;
        winmsg::UseManualClock(false);
    }

    TCustomForm* NewForm(TBox Bounds) {
        Forms.push_back(std::make_unique<TCustomForm>(nullptr));
        TCustomForm* F = Forms.back().get();
        F->SetBounds(Bounds.X, Bounds.Y, Bounds.W, Bounds.H);
        F->Show();
        ProcessMessages();
        return F;
    }

    template <class T, class... Args>
    T* NewChild(TWinControl* Parent, TBox Bounds, Args&&... args) {
        auto* C = new T(Parent, std::forward<Args>(args)...);
        C->SetBounds(Bounds.X, Bounds.Y, Bounds.W, Bounds.H);
        C->SetParent(Parent);
        return C;
    }

    // Screen point of a client point of a control.
    static TPoint At(TControl* C, std::int32_t X, std::int32_t Y) { return C->ClientToScreen({X, Y}); }

    static TColor PixelAt(const TWinControl& C, std::int32_t X, std::int32_t Y) {
        return canvas::PixelToColor(WindowSurface(C)->Pixel(X, Y));
    }

    TInputDriver Driver;
    std::vector<std::unique_ptr<TCustomForm>> Forms;
};

} // namespace controls::testing
