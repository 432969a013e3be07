// Test support: /usr/sbin/apache2 started from the project's configuration template with
// mod_ombrel, on a free loopback port, its files in a folder of its own; stopped
// (and its folder removed) when the object goes, whatever the test did.
#pragma once

#include <filesystem>
#include <string>

namespace ombrel::apache::testing {

class TApacheProcess {
public:
    // Copies Root into the state folder (made writable for Apache's user) and serves it with Library;
    // a LocalOrrin text given is written beside the root, readable by Apache's user.
    TApacheProcess(const std::filesystem::path& Root, const std::string& Library, const std::string& LocalOrrin = {});
    ~TApacheProcess();
    TApacheProcess(const TApacheProcess&) = delete;
    TApacheProcess& operator=(const TApacheProcess&) = delete;

    // Waits until Apache answers on its port; false when it ended first or never answered.
    bool WaitServing();
    // Stops Apache (SIGTERM) and waits for it; its exit code.
    int Stop();

    int Port() const { return FPort; }
    // The main Apache process (its child serves the requests).
    int Pid() const { return FPid; }
    const std::filesystem::path& Root() const { return FRoot; }
    // Apache's error log and the application's own log.
    std::string ErrorLog() const;
    std::string ApplicationLog() const;

private:
    std::filesystem::path FState, FRoot;
    int FPort;
    int FPid = -1;
};

} // namespace ombrel::apache::testing
