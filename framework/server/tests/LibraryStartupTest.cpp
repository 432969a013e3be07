/*
 * Starts and stops small module lists through the library's start-up calls, and binds application
 * events by operation name. The step functions append to one shared vector, gvSteps, so a start-up
 * test can compare the whole order of calls at once; it clears the vector, runs StartLibrary, and
 * then passes the same array to StopLibrary. The event test needs no modules: it calls
 * SetEventHandler on its own TXApp subclass, which answers the name lookup in MethodAddress.
 */
#include "ServerTestSupport.h"

#include <ombrel/server/LibraryStartup.h>
#include <ombrel/server/XApp.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace ombrel {
namespace {

using namespace ombrel::testing;

std::vector<std::string> gvSteps;

void InitFirst() { gvSteps.push_back("init first"); }
void StopFirst() { gvSteps.push_back("stop first"); }
void InitSecond() { gvSteps.push_back("init second"); }
void StopSecond() { gvSteps.push_back("stop second"); }
// Throws before it records anything, so the step leaves no trace in gvSteps; its message is looked
// for in StartupFailure() instead.
void InitFailing() { throw std::runtime_error("no supplier system"); }
void InitNever() { gvSteps.push_back("init never"); }
void StopNever() { gvSteps.push_back("stop never"); }
void MainBlock() { gvSteps.push_back("main"); }

TEST(LibraryStartup, ModulesStartInOrderAndStopInReverseAroundTheMainBlock) {
    TTestRoot Root;
    // gvSteps outlives a single test, so steps left by an earlier one would spoil the comparison
    // of the whole list.
    gvSteps.clear();
    const TLibraryModule Modules[] = {
        {"first", InitFirst, StopFirst}, {"empty", nullptr, nullptr}, {"second", InitSecond, StopSecond}};
    StartLibrary(Modules, MainBlock);
    EXPECT_FALSE(XApp().StartupFailed());
    StopLibrary(Modules);
    EXPECT_EQ(gvSteps, (std::vector<std::string>{"init first", "init second", "main", "stop second", "stop first"}));
}

// A failing step is the start-up failure: nothing after it runs, and only the modules that
// started are finalised.
TEST(LibraryStartup, AFailingModuleEndsTheStartAndIsRecorded) {
    TTestRoot Root;
    gvSteps.clear();
    // The failing module carries StopNever too, so stopping a module whose init threw would show
    // up as "stop never".
    const TLibraryModule Modules[] = {{"first", InitFirst, StopFirst},
                                      {"_RT_Supplier_Procs", InitFailing, StopNever},
                                      {"later", InitNever, StopNever}};
    StartLibrary(Modules, MainBlock);
    EXPECT_TRUE(XApp().StartupFailed());
    EXPECT_NE(XApp().StartupFailure().find("_RT_Supplier_Procs"), std::string::npos) << XApp().StartupFailure();
    EXPECT_NE(XApp().StartupFailure().find("no supplier system"), std::string::npos) << XApp().StartupFailure();
    EXPECT_NE(Root.Capture->Text().find("FATAL Module _RT_Supplier_Procs failed to start"), std::string::npos)
        << Root.Capture->Text();
    // The full array is passed although the start broke off at its second entry. The expected list
    // then holds neither "main" nor a stop for the second and third modules.
    StopLibrary(Modules);
    EXPECT_EQ(gvSteps, (std::vector<std::string>{"init first", "stop first"}));
}

class TPublishingXApp : public TXApp {
public:
    int Started = 0;
    bool Printed = false;

protected:
    // The two operations return different event types, and that type decides which events each can
    // bind to; other names go to the base class.
    TXAppMethod MethodAddress(std::string_view Name) override {
        if (Name == "Begin")
            return TNotifyEvent([this](TXApp&) { ++Started; });
        if (Name == "Print")
            return TPrintHTMLEvent([this](THttpResponse&, bool& Print) { Printed = Print = true; });
        return TXApp::MethodAddress(Name);
    }
};

// Events bind by name in any letter case to an operation of their own kind only.
TEST(XAppEvents, SetEventHandlerBindsPublishedOperationsOfTheEventsKind) {
    TTestRoot Root;
    TPublishingXApp App;
    App.SetEventHandler("onstart", "Begin");
    ASSERT_TRUE(App.OnStart);
    App.OnStart(App);
    EXPECT_EQ(App.Started, 1);

    App.SetEventHandler("OnPrintHTMLHeader", "Print");
    ASSERT_TRUE(App.OnPrintHTMLHeader);
    App.SetEventHandler("OnShutdown", "Print"); // another kind: unassigned
    EXPECT_FALSE(App.OnShutdown);
    // OnStart was bound above, so a failed lookup clears an existing handler rather than keeping
    // the old one.
    App.SetEventHandler("OnStart", "Missing"); // no such operation: unassigned
    EXPECT_FALSE(App.OnStart);
    App.SetEventHandler("OnSomething", "Begin"); // no such event: ignored
    App.SetEventHandler("OnBeforeUploadFinalize", "Begin");
    EXPECT_FALSE(App.OnBeforeUploadFinalize);
    for (const char* Event : {"OnPrintHTML", "OnPrintHTMLBodyStart", "OnPrintLoadingMessage", "OnPrintHTMLBodyEnd"})
        App.SetEventHandler(Event, "Print");
    EXPECT_TRUE(App.OnPrintHTML && App.OnPrintHTMLBodyStart && App.OnPrintLoadingMessage && App.OnPrintHTMLBodyEnd);
}

} // namespace
} // namespace ombrel
