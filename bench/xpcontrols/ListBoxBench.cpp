// The list box: 10,000 strings added one by one to a sorted list box in natural order against
// the same additions inside an update bracket (goal: at most 2 times), and a full repaint of a
// list box showing 50 rows against DrawText of the same 50 strings on a bare canvas (goal: at
// most 1.5 times). Compare the rows of one run.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <canvas/Bitmap32.h>
#include <canvas/Canvas.h>
#include <canvas/DC.h>
#include <controls/Forms.h>
#include <controls/Input.h>
#include <winmsg/timers.h>

#include "xpcontrols/XPControlUtils.h"
#include "xpcontrols/XPControlsLibrary.h"
#include "xpcontrols/XPLists.h"

namespace {

std::vector<std::u16string> Texts(int N) {
    std::vector<std::u16string> Out;
    Out.reserve(static_cast<std::size_t>(N));
    // A fixed shuffle, so sorted insertion lands all over the list.
    for (int I = 0; I < N; ++I) {
        std::string S = "Part " + std::to_string((I * 7919) % N) + " of lot " + std::to_string(I % 37);
        Out.emplace_back(S.begin(), S.end());
    }
    return Out;
}

struct TListSetup {
    explicit TListSetup(int Rows) {
        winmsg::UseManualClock(true);
        xpcontrols::StartXPControls();
        Form.SetBounds(0, 0, 320, Rows * 16 + 60);
        Form.Show();
        List = new xpcontrols::TXPListBox(&Form);
        List->SetStyle(xpcontrols::TXPListBoxStyle::lbOwnerDrawFixed);
        List->SetBounds(10, 10, 280, Rows * 16 + 4);
        List->SetParent(&Form);
        List->HandleNeeded();
        List->SetHeight(List->Height() - List->ClientHeight() + Rows * 16);
        controls::ProcessMessages();
    }
    ~TListSetup() {
        xpcontrols::FinishXPControls();
        winmsg::UseManualClock(false);
    }
    controls::TCustomForm Form{nullptr};
    xpcontrols::TXPListBox* List;
};

void BM_ListBox_SortedAddOneByOne(benchmark::State& State) {
    const std::vector<std::u16string> Items = Texts(10000);
    for (auto _ : State) {
        TListSetup Setup(20);
        Setup.List->SetSorted(true);
        for (const std::u16string& S : Items)
            Setup.List->Items().Add(S);
        benchmark::DoNotOptimize(Setup.List->ItemsAreaWidth());
    }
}
BENCHMARK(BM_ListBox_SortedAddOneByOne)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ListBox_SortedAddInBracket(benchmark::State& State) {
    const std::vector<std::u16string> Items = Texts(10000);
    for (auto _ : State) {
        TListSetup Setup(20);
        Setup.List->SetSorted(true);
        Setup.List->Items().BeginUpdate();
        for (const std::u16string& S : Items)
            Setup.List->Items().Add(S);
        Setup.List->Items().EndUpdate();
        benchmark::DoNotOptimize(Setup.List->ItemsAreaWidth());
    }
}
BENCHMARK(BM_ListBox_SortedAddInBracket)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ListBox_Repaint50Rows(benchmark::State& State) {
    TListSetup Setup(50);
    Setup.List->SetStyle(xpcontrols::TXPListBoxStyle::lbStandard);
    for (const std::u16string& S : Texts(50))
        Setup.List->Items().Add(S);
    controls::ProcessMessages();
    for (auto _ : State)
        Setup.List->Repaint();
}
BENCHMARK(BM_ListBox_Repaint50Rows)->Iterations(2000);

void BM_Canvas_DrawText50Rows(benchmark::State& State) {
    const std::vector<std::u16string> Items = Texts(50);
    canvas::TBitmap32 Bitmap(280, 50 * 16);
    canvas::TDC DC(&Bitmap);
    canvas::TCanvas Canvas;
    Canvas.SetHandle(&DC);
    for (auto _ : State)
        for (int I = 0; I < 50; ++I) {
            canvas::TRect R{2, I * 16, 280, I * 16 + 16};
            Canvas.DrawText(Items[static_cast<std::size_t>(I)], R,
                            canvas::DT_SINGLELINE | canvas::DT_VCENTER | canvas::DT_NOPREFIX);
        }
}
BENCHMARK(BM_Canvas_DrawText50Rows)->Iterations(2000);

} // namespace
