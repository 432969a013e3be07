/*
 * Writes the application's texts and logs to a stream and passes a stop or restart on as a named
 * event. The base class does the work and gets its facts through virtual questions, which the
 * derived class answers from the application object and the catalogue. A process-wide atomic
 * pointer holds the interface constructed last.
 */
#include "DesktopInterface.h"

#include <ombrel/server/Catalog.h>
#include <ombrel/runtime/DebugChannel.h>
#include <ombrel/runtime/SystemExt.h>
#include <ombrel/runtime/Voziz.h>
#include <ombrel/server/XApp.h>

#include <atomic>
#include <fstream>
#include <iostream>

namespace ombrel {

namespace {

std::atomic<TCustomDesktopInterface*> gvDesktopInterface{nullptr};

} // namespace

TCustomDesktopInterface::TCustomDesktopInterface() : Output(&std::cout) { gvDesktopInterface = this; }

TCustomDesktopInterface::~TCustomDesktopInterface() {
    TCustomDesktopInterface* Self = this;
    // Clears the pointer only if it still names this object, so destroying an older interface
    // leaves a newer one registered.
    gvDesktopInterface.compare_exchange_strong(Self, nullptr);
}

TCustomDesktopInterface* CurrentDesktopInterface() { return gvDesktopInterface; }

void TCustomDesktopInterface::LaunchBrowser() {}

void TCustomDesktopInterface::ShowAboutMessage() {
    *Output << "Name: " << ApplicationName() << "\r\nVersion: \r\nDescription: \r\nPath: " << ModuleFileName()
            << "\r\n";
    Output->flush();
}

void TCustomDesktopInterface::ViewLogFile(const std::string& FileName) {
    // For an application named Shop, the file error.log is looked for in the folder _ShopCache
    // under the root directory.
    std::string Path = RootDirectory() + PathDelim + "_" + ApplicationName() + "Cache" + PathDelim + FileName;
    if (!FileExists(Path))
        return;
    std::ifstream In(Path, std::ios::binary);
    *Output << In.rdbuf();
    Output->flush();
}

void TCustomDesktopInterface::InitiateShutDown(bool Restart) {
    if (!NeedShutDown())
        return;
    // The application is told to terminate before the event wakes whoever waits on it. Process
    // 4711 signals "ap4711_restart" or "ap4711_shutdown".
    OnTerminate();
    TDebugEvent Event("ap" + std::to_string(GetCurrentProcessId()) + (Restart ? "_restart" : "_shutdown"));
    Event.SetHandle();
    Event.Signal();
}

std::string TDesktopInterface::ApplicationName() { return TXApp::GetProperty_ApplicationName(); }
std::string TDesktopInterface::ModuleFileName() { return Catalog().GetProperty_ModuleFileName(); }
int32_t TDesktopInterface::HttpPort() { return Catalog().HttpPort; }
std::string TDesktopInterface::EventName() {
    return FApp.GetProperty_ServerName() + cDebugEvent_ZPH_WrokerProcessReady();
}
std::string TDesktopInterface::RootDirectory() { return Catalog().GetProperty_RootDirectory(); }
std::string TDesktopInterface::CacheFolder() { return FApp.CacheFolder; }
void TDesktopInterface::OnTerminate() { FApp.OnTerminate(); }
bool TDesktopInterface::Terminated() { return FApp.Terminated; }
bool TDesktopInterface::NeedShutDown() {
    TRunMode Mode = FApp.GetProperty_ServerMode();
    return Mode == TRunMode::rmMaster || Mode == TRunMode::rmService;
}

} // namespace ombrel
