// ombrel-xapp: runs a stand-alone application (application type 0). It loads the application's
// library with the run mode of its switch (master; --ntservice: service; -x: debug); the library
// picks its ports, writes its Apache configuration and starts Apache as this program's child,
// whose serving process loads the library again through mod_ombrel. SIGTERM and SIGINT shut the
// application down, SIGHUP restarts it (the process that started this one is told through its
// event); Apache is stopped and the program ends with exit code 0. When Apache ends on its own,
// or the application cannot start, the program ends with exit code 1.
#include "ExtensionLibrary.h"
#include "HostOptions.h"
#include "XAppOptions.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <pthread.h>
#include <thread>

namespace {

using namespace ombrel;

using TInitiateShutDown = void (*)(int32_t Restart);
using TWaitForServer = int32_t (*)(char* Message, uint32_t Size);
using TStopServer = void (*)();

std::filesystem::path ProgramDir() {
    std::error_code Error;
    auto Self = std::filesystem::read_symlink("/proc/self/exe", Error);
    return Error ? std::filesystem::current_path() : Self.parent_path();
}

int Run(const xapp::TXAppOptions& Options) {
    // Signals are taken by the thread below, not by the library's threads or Apache's start.
    sigset_t Signals;
    sigemptyset(&Signals);
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&Signals, s);
    pthread_sigmask(SIG_BLOCK, &Signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // The library reads its root and run mode while it starts, as it loads.
    setenv("OMBREL_ROOT_DIRECTORY", Options.RootDirectory.c_str(), 1);
    setenv("OMBREL_SERVER_MODE", Options.ServerMode.c_str(), 1);
    unsetenv("OMBREL_SERVING_HOST");
    host::THostOptions Where;
    Where.RootDirectory = Options.RootDirectory;
    Where.Library = Options.Library;
    host::TExtensionLibrary Library(host::ResolveLibraryPath(Where, ProgramDir()));
    std::string Description;
    if (!Library.Start(Description)) {
        std::cerr << "ombrel-xapp: the application failed to start"
                  << (Description.empty() ? std::string() : ": " + Description) << "\n";
        return 1;
    }
    auto InitiateShutDown = reinterpret_cast<TInitiateShutDown>(Library.Symbol("InitiateShutDown"));
    auto WaitForServer = reinterpret_cast<TWaitForServer>(Library.Symbol("WaitForServer"));
    auto StopServer = reinterpret_cast<TStopServer>(Library.Symbol("StopServer"));
    if (!InitiateShutDown || !WaitForServer || !StopServer) {
        std::cerr << "ombrel-xapp: the library does not run stand-alone applications\n";
        return 1;
    }
    std::cout << "ombrel-xapp: running " << Description << " (" << Options.ServerMode << ")" << std::endl;

    std::thread Stopper([&] {
        int Signal = 0;
        sigwait(&Signals, &Signal);
        InitiateShutDown(Signal == SIGHUP ? 1 : 0);
        StopServer();
    });
    char Message[1024] = "";
    if (WaitForServer(Message, sizeof Message) != 0) {
        std::cerr << "ombrel-xapp: " << Message << "\n";
        // Apache ended on its own: the application still shuts down.
        InitiateShutDown(0);
        Stopper.detach();
        return 1;
    }
    Stopper.join();
    std::cout << "ombrel-xapp: stopped" << std::endl;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const xapp::TXAppOptions Options = xapp::ParseXAppOptions(std::vector<std::string>(argv + 1, argv + argc));
        if (Options.Help) {
            std::cout << xapp::cXAppUsage;
            return 0;
        }
        return Run(Options);
    } catch (const xapp::EUsageError& E) {
        std::cerr << "ombrel-xapp: " << E.what() << "\n" << xapp::cXAppUsage;
        return 1;
    } catch (const std::exception& E) {
        std::cerr << "ombrel-xapp: " << E.what() << "\n";
        return 1;
    }
}
