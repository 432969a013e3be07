// The desktop host of a stand-alone application: what it shows a person who runs it (the about
// text, the server's logs) and how a shut-down or restart is handed to the process that started
// it. On this platform there is no tray icon, window or browser: the texts go to an output
// stream (standard output) and the starting process waits on the named events of the debug
// channel. TCustomDesktopInterface asks ten questions that TDesktopInterface answers from the
// application object and the catalogue. The application object owns its interface; its
// operations run on the thread that handles the stop signals.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace ombrel {

class TXApp;

class TCustomDesktopInterface {
public:
    TCustomDesktopInterface();
    virtual ~TCustomDesktopInterface();
    TCustomDesktopInterface(const TCustomDesktopInterface&) = delete;
    TCustomDesktopInterface& operator=(const TCustomDesktopInterface&) = delete;

    virtual std::string ApplicationName() = 0;
    virtual std::string ModuleFileName() = 0;
    virtual int32_t HttpPort() = 0;
    virtual std::string EventName() = 0;
    virtual std::string RootDirectory() = 0;
    virtual std::string CacheFolder() = 0;
    virtual void OnTerminate() = 0;
    virtual bool Terminated() = 0;
    virtual bool NeedShutDown() = 0;
    virtual TXApp& GetXApp() = 0;

    // Starts no browser on this platform ("-nb" is accepted and changes nothing).
    void LaunchBrowser();
    // "Name: ...", "Version: ", "Description: " and "Path: ..." lines to Output.
    void ShowAboutMessage();
    // The log file FileName of the cache folder to Output; nothing when it does not exist.
    void ViewLogFile(const std::string& FileName);
    // Master and service only: OnTerminate, then the event "ap" + process id + "_restart"
    // (Restart) or "_shutdown" is set when the starting process made it.
    void InitiateShutDown(bool Restart);

    // Where the texts go; standard output unless a caller sets another stream.
    std::ostream* Output;
};

// The interface of the current interface's process; null while none exists.
TCustomDesktopInterface* CurrentDesktopInterface();

class TDesktopInterface : public TCustomDesktopInterface {
public:
    explicit TDesktopInterface(TXApp& App) : FApp(App) {}

    std::string ApplicationName() override;
    std::string ModuleFileName() override;
    int32_t HttpPort() override;
    std::string EventName() override;
    std::string RootDirectory() override;
    std::string CacheFolder() override;
    void OnTerminate() override;
    bool Terminated() override;
    bool NeedShutDown() override;
    TXApp& GetXApp() override { return FApp; }

private:
    TXApp& FApp;
};

} // namespace ombrel
