// ombrel-host: serves an extension library (libOmbrel.so) over HTTP with civetweb. Every request
// goes to the library's HttpExtensionProc through an extension control block; SIGTERM or SIGINT
// stops the listener, shuts the library down and ends the program with exit code 0. A library
// whose start-up failed ends the program with exit code 1.
#include "ExtensionLibrary.h"
#include "ExtensionRequest.h"
#include "HostOptions.h"

#include <civetweb.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <strings.h>
#include <unistd.h>

namespace {

using namespace ombrel::host;

constexpr const char* cWorkerThreads = "16";

class TCivetConnection : public IClientConnection {
public:
    explicit TCivetConnection(mg_connection* Conn) : FConn(Conn) {}
    long ReadBody(void* Buffer, std::size_t Size) override { return mg_read(FConn, Buffer, Size); }
    bool Send(const void* Data, std::size_t Size) override {
        return mg_write(FConn, Data, Size) == static_cast<int>(Size);
    }

private:
    mg_connection* FConn;
};

TRequestInfo RequestInfoOf(mg_connection* Conn) {
    const mg_request_info* ri = mg_get_request_info(Conn);
    TRequestInfo Info;
    Info.Method = ri->request_method ? ri->request_method : "";
    Info.Path = ri->local_uri ? ri->local_uri : "/";
    Info.QueryString = ri->query_string ? ri->query_string : "";
    Info.HttpVersion = ri->http_version ? ri->http_version : "1.1";
    Info.RemoteAddress = ri->remote_addr;
    Info.RemotePort = ri->remote_port;
    Info.LocalPort = ri->server_port;
    Info.ContentLength = ri->content_length;
    for (int i = 0; i < ri->num_headers; ++i) {
        std::string Name = ri->http_headers[i].name ? ri->http_headers[i].name : "";
        std::string Value = ri->http_headers[i].value ? ri->http_headers[i].value : "";
        if (strcasecmp(Name.c_str(), "Transfer-Encoding") == 0 && strcasecmp(Value.c_str(), "chunked") == 0)
            Info.Chunked = true;
        Info.Headers.emplace_back(std::move(Name), std::move(Value));
    }
    return Info;
}

struct THostState {
    TExtensionLibrary* Library;
    std::string LocalAddress;
};

int BeginRequest(mg_connection* Conn) {
    auto* State = static_cast<THostState*>(mg_get_user_data(mg_get_context(Conn)));
    TCivetConnection Connection(Conn);
    TRequestInfo Info = RequestInfoOf(Conn);
    Info.LocalAddress = State->LocalAddress;
    TExtensionRequest Request(std::move(Info), Connection);
    if (Request.PrepareBody())
        Request.Finish(State->Library->HandleRequest(Request.Ecb()));
    return Request.StatusCode() > 0 ? Request.StatusCode() : 200;
}

std::filesystem::path ProgramDir() {
    std::error_code Error;
    auto Self = std::filesystem::read_symlink("/proc/self/exe", Error);
    return Error ? std::filesystem::current_path() : Self.parent_path();
}

int Run(const THostOptions& Options) {
    // The library's own threads, and civetweb's, leave the stop signals to sigwait below.
    sigset_t Stop;
    sigemptyset(&Stop);
    sigaddset(&Stop, SIGTERM);
    sigaddset(&Stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &Stop, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // The library reads its root directory while it starts, as it loads.
    setenv("OMBREL_ROOT_DIRECTORY", Options.RootDirectory.c_str(), 1);
    TExtensionLibrary Library(ResolveLibraryPath(Options, ProgramDir()));
    std::string Description;
    if (!Library.Start(Description)) {
        // A library that failed to start says why in the description field.
        std::cerr << "ombrel-host: the application failed to start"
                  << (Description.empty() ? std::string() : ": " + Description) << "\n";
        return 1;
    }

    mg_init_library(0);
    THostState State{&Library, Options.Address};
    std::string Ports = ListeningPort(Options.Address, Options.Port);
    const char* CivetOptions[] = {"listening_ports",   Ports.c_str(), "num_threads", cWorkerThreads,
                                  "enable_keep_alive", "no",          nullptr};
    mg_callbacks Callbacks{};
    Callbacks.begin_request = BeginRequest;
    mg_context* Context = mg_start(&Callbacks, &State, CivetOptions);
    if (!Context) {
        std::cerr << "ombrel-host: cannot listen on " << Ports << "\n";
        Library.Stop();
        mg_exit_library();
        return 1;
    }
    std::cout << "ombrel-host: serving " << Description << " on http://" << Ports << "/" << std::endl;

    int Signal = 0;
    sigwait(&Stop, &Signal);
    mg_stop(Context);
    mg_exit_library();
    Library.Stop();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return Run(ParseHostOptions(std::vector<std::string>(argv + 1, argv + argc)));
    } catch (const EUsageError& E) {
        std::cerr << "ombrel-host: " << E.what() << "\n" << cHostUsage;
        return 2;
    } catch (const std::exception& E) {
        std::cerr << "ombrel-host: " << E.what() << "\n";
        return 1;
    }
}
