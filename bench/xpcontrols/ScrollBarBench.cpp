// The scroll bar's thumb dragged through the input driver (hit test, scTrack, repaint) against
// direct paints of the same 17 x 400 bar, 10,000 of each in one run: compare the two rows; the
// goal is a drag move at most 1.5 times a paint.

#include <benchmark/benchmark.h>

#include <controls/Forms.h>
#include <controls/Input.h>
#include <winmsg/timers.h>

#include "xpcontrols/XPControlsLibrary.h"
#include "xpcontrols/XPScrolls.h"

namespace {

struct TBarSetup {
    TBarSetup() {
        winmsg::UseManualClock(true);
        xpcontrols::StartXPControls();
        Form.SetBounds(0, 0, 60, 440);
        Form.Show();
        Bar = new xpcontrols::TCustomXPScrollBar(&Form);
        Bar->SetKind(xpcontrols::TScrollBarKind::sbVertical);
        Bar->SetBounds(10, 10, 17, 400);
        Bar->SetParams(0, 0, 10000);
        Bar->SetPageSize(500);
        Bar->SetParent(&Form);
        controls::ProcessMessages();
    }
    ~TBarSetup() {
        Driver.Reset();
        xpcontrols::FinishXPControls();
        winmsg::UseManualClock(false);
    }
    controls::TCustomForm Form{nullptr};
    xpcontrols::TCustomXPScrollBar* Bar;
    controls::TInputDriver Driver;
};

void BM_ScrollBar_ThumbDragMove(benchmark::State& State) {
    TBarSetup Setup;
    canvas::TRect Thumb = Setup.Bar->ThumbRect();
    canvas::TPoint Start = Setup.Bar->ClientToScreen({8, (Thumb.Top + Thumb.Bottom) / 2});
    Setup.Driver.MouseDown(controls::TMouseButton::mbLeft, Start);
    int Step = 0;
    for (auto _ : State) {
        // Down the track and back, a pixel a move, so every move changes the position.
        int Offset = Step % 600 < 300 ? Step % 300 : 300 - Step % 300;
        Setup.Driver.MouseMove({Start.X, Start.Y + Offset});
        ++Step;
    }
    Setup.Driver.MouseUp(controls::TMouseButton::mbLeft, Start);
}
BENCHMARK(BM_ScrollBar_ThumbDragMove)->Iterations(10000);

void BM_ScrollBar_DirectPaint(benchmark::State& State) {
    TBarSetup Setup;
    for (auto _ : State)
        Setup.Bar->Repaint();
}
BENCHMARK(BM_ScrollBar_DirectPaint)->Iterations(10000);

} // namespace
