// Reading a form description of 500 controls (50 panels of 9 controls, each with a caption, its
// bounds and some fonts): with the design host's translation (localised dialogs, half of the
// captions known to the host's translation manager, the fonts offered to the host) against the
// same read without a host (no translation manager). Goal: at most 1.5 times. The model's own
// routines alone are measured too, to show what the form-reading hooks cost by themselves.
// This program exports the test host's functions.

#include <benchmark/benchmark.h>

#include <string>

#include <controls/FormClasses.h>
#include <controls/FormReader.h>
#include <controls/Forms.h>

#include "FakeHost.h"
#include "MemoryTranslations.h"
#include "xpcontrols/BaseForms.h"
#include "xpcontrols/XPControlsLibrary.h"

namespace {

class TBenchForm : public xpcontrols::TBaseFormWithHelp {
public:
    using TBaseFormWithHelp::TBaseFormWithHelp;
};

std::string Description() {
    std::string D = "object BenchForm: TBenchForm\n  ClientWidth = 800\n  ClientHeight = 600\n"
                    "  Caption = 'Parts of the catalogue'\n";
    for (int P = 0; P < 50; ++P) {
        const std::string Panel = "Panel" + std::to_string(P);
        D += "  object " + Panel + ": TCustomControl\n    Left = " + std::to_string(P % 10 * 80) +
             "\n    Top = " + std::to_string(P / 10 * 120) + "\n    Width = 80\n    Height = 120\n" +
             "    Caption = 'Group " + std::to_string(P) + "'\n    Font.Height = -12\n";
        for (int C = 0; C < 9; ++C) {
            D += "    object Label" + std::to_string(P) + "_" + std::to_string(C) + ": TControl\n" +
                 "      Left = 4\n      Top = " + std::to_string(4 + C * 12) +
                 "\n      Width = 72\n      Height = 12\n      Caption = 'Field ''" + std::to_string(C) + "'' of " +
                 std::to_string(P) + "'\n    end\n";
        }
        D += "  end\n";
    }
    return D + "end\n";
}

// The test host with a translation manager that knows every other caption.
fakehost::TMemoryTranslations* MakeManager() {
    auto* M = new fakehost::TMemoryTranslations;
    M->Texts[{u"BenchForm", u"Caption.'Parts of the catalogue'"}] = u"Teile des Katalogs";
    for (int P = 0; P < 50; ++P)
        for (int C = 0; C < 9; C += 2) {
            std::string Context = "Label" + std::to_string(P) + "_" + std::to_string(C);
            std::string Key = "Caption.'Field ''''" + std::to_string(C) + "'''' of " + std::to_string(P) + "'";
            M->Texts[{std::u16string(Context.begin(), Context.end()), std::u16string(Key.begin(), Key.end())}] =
                u"Feld";
        }
    return M;
}

std::int32_t KeepFont(tessaly::LOGFONTW*) { return 1; }

enum class TMode { ModelOnly, NoHost, Host };

void ReadForm(benchmark::State& State, TMode Mode) {
    static const bool Registered = [] {
        controls::RegisterFormClass({"TBenchForm", "TCustomForm", &controls::IsFormClass<TBenchForm>, nullptr, {}});
        return true;
    }();
    (void)Registered;
    const std::string Text = Description();
    fakehost::TMemoryTranslations* Manager = Mode == TMode::Host ? MakeManager() : nullptr;
    fakehost::TranslationManager = Manager;
    fakehost::UseLocalizedDialogs = Mode == TMode::Host;
    fakehost::UpdateFont = &KeepFont;
    if (Mode != TMode::ModelOnly)
        xpcontrols::StartXPControls();
    for (auto _ : State) {
        TBenchForm Form(nullptr);
        controls::ReadComponentText(&Form, Text);
        benchmark::DoNotOptimize(Form.ComponentCount());
    }
    xpcontrols::FinishXPControls();
    fakehost::TranslationManager = nullptr;
    if (Manager != nullptr)
        Manager->Release();
    State.SetItemsProcessed(State.iterations() * 500);
}

void BM_FormRead_ModelOnly(benchmark::State& State) { ReadForm(State, TMode::ModelOnly); }
void BM_FormRead_NoHost(benchmark::State& State) { ReadForm(State, TMode::NoHost); }
void BM_FormRead_HostTranslation(benchmark::State& State) { ReadForm(State, TMode::Host); }

BENCHMARK(BM_FormRead_ModelOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FormRead_NoHost)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FormRead_HostTranslation)->Unit(benchmark::kMicrosecond);

} // namespace
