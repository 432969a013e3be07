// Test fixture of the control library's controls: the manual clock, the default system version,
// preference and resolution restored, forms freed after each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <controls/Application.h>
#include <controls/Forms.h>
#include <controls/Input.h>
#include <controls/Metrics.h>
#include <tessaly/HighDPI.h>
#include <winmsg/timers.h>

#include "xpcontrols/ResourceBitmaps.h"
#include "xpcontrols/XPControlUtils.h"
#include "xpcontrols/XPControlsLibrary.h"

namespace xpcontrols::testing {

class XPFixture : public ::testing::Test {
protected:
    void SetUp() override {
        winmsg::UseManualClock(true);
        Driver.Reset();
    }
    void TearDown() override {
        Forms.clear();
        Driver.Reset();
        controls::SetOSVersion({});
        SetUseLunaPreference(true);
        tessaly::SetScreenPixelsPerInch(96);
        InitXPMetrics();
        controls::Application().OnException = nullptr;
        winmsg::UseManualClock(false);
    }

    controls::TCustomForm* NewForm(std::int32_t Width = 200, std::int32_t Height = 150) {
        Forms.push_back(std::make_unique<controls::TCustomForm>(nullptr));
        controls::TCustomForm* F = Forms.back().get();
        F->SetBounds(100, 100, Width, Height);
        F->Show();
        controls::ProcessMessages();
        return F;
    }

    controls::TInputDriver Driver;
    std::vector<std::unique_ptr<controls::TCustomForm>> Forms;
};

// The same with the library started (and finished after the test), the emulated look allowed.
class XPStartedFixture : public XPFixture {
protected:
    void SetUp() override {
        XPFixture::SetUp();
        StartXPControls();
        SetUseLunaPreference(true);
    }
    void TearDown() override {
        SetResourceFinder(nullptr);
        FinishXPControls();
        XPFixture::TearDown();
    }
};

} // namespace xpcontrols::testing
