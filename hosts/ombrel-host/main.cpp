// ombrel-host: serves an extension library (libOmbrel.so) over HTTP with civetweb. Every request
// goes to the library's HttpExtensionProc through an extension control block; SIGTERM or SIGINT
// tells the library it is stopping (the calls it holds answer), refuses new connections and ends
// idle ones at once (a balancer in front moves on), serves the connections accepted before (10
// seconds at most), stops the listener, shuts the library down and ends the program with exit
// code 0. A library whose start-up failed ends the program with exit code 1. A fatal signal ends
// it with a last line on standard error naming the signal.
//
// Connections stay open between requests. A connection reaches a worker only once a request of it
// is in, head and body (the head gate closes it when the head takes longer than the request
// time-out, the body longer than the body time-out or below a minimum rate), and goes back to the
// gate once answered, to wait there for its next request (the keep-alive time-out at most). Each
// connection served holds one of a bounded number of worker threads; a body too long for the gate
// is read by the worker at the minimum rate, and when clients wait for a worker while every worker
// holds a connection, the connections idle longest (a second at least) are ended for them.
// Requests whose body framing is ambiguous are refused and their connection closed.
#include "AcceptHook.h"
#include "BodyWatch.h"
#include "ClientConnections.h"
#include "ConnectionClose.h"
#include "ExtensionLibrary.h"
#include "ExtensionRequest.h"
#include "FatalSignals.h"
#include "HeadGate.h"
#include "HostOptions.h"
#include "ListenerStop.h"
#include "MallocThresholds.h"
#include "RequestFraming.h"
#include "RunningRequests.h"

#include <civetweb.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <malloc.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace ombrel::host;

// How often the free memory of the arenas goes back to the system.
constexpr int cTrimSeconds = 30;

// The connection of one request as civetweb gives it; a body is under the watch from its first
// read until it has been read whole (the handler's own time after that is no slow client's).
class TCivetConnection : public IClientConnection {
public:
    // BodyIn: the gate read the whole body; its reads wait for nothing.
    TCivetConnection(mg_connection* Conn, int Socket, TBodyWatch& Watch, bool BodyIn)
        : FConn(Conn), FClient(Socket), FSocket(BodyIn ? -1 : Socket), FWatch(Watch), FWatched(BodyIn) {}
    ~TCivetConnection() override { EndWatch(); }
    long ReadBody(void* Buffer, std::size_t Size) override {
        if (!FWatched) {
            FWatched = true;
            FWatch.Watch(FSocket);
        }
        const int Read = mg_read(FConn, Buffer, Size);
        if (Read > 0)
            FRead += static_cast<uint64_t>(Read);
        // A chunked body has no length and ends with a read of 0.
        const long long Length = mg_get_request_info(FConn)->content_length;
        if (Read == 0 || (Length >= 0 && FRead >= static_cast<uint64_t>(Length)))
            EndWatch();
        return Read;
    }
    bool Send(const void* Data, std::size_t Size) override {
        return mg_write(FConn, Data, Size) == static_cast<int>(Size);
    }
    bool Connected() override { return FClient < 0 || !PeerClosed(FClient); }

private:
    void EndWatch() {
        if (FWatched && FSocket >= 0)
            FWatch.Unwatch(FSocket);
        FSocket = -1;
    }
    mg_connection* FConn;
    const int FClient; // -1 when not known
    int FSocket;       // -1 once the body was read whole
    TBodyWatch& FWatch;
    bool FWatched = false;
    uint64_t FRead = 0;
};

THeaderList HeadersOf(const mg_request_info* ri) {
    THeaderList Headers;
    Headers.reserve(static_cast<std::size_t>(std::max(ri->num_headers, 0)));
    for (int i = 0; i < ri->num_headers; ++i)
        Headers.emplace_back(ri->http_headers[i].name ? ri->http_headers[i].name : "",
                             ri->http_headers[i].value ? ri->http_headers[i].value : "");
    return Headers;
}

TRequestInfo RequestInfoOf(mg_connection* Conn, THeaderList Headers) {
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
    for (const auto& [Name, Value] : Headers)
        if (SameToken(Name, "Transfer-Encoding"))
            Info.Chunked = true; // only "chunked" gets this far
    Info.KeepAlive = ClientKeepsAlive(Info.HttpVersion, Headers);
    Info.Headers = std::move(Headers);
    return Info;
}

struct THostState {
    TExtensionLibrary* Library;
    std::string LocalAddress;
    TBodyWatch* Watch;
    TRunningRequests* Running;
    TClientConnections* Connections;
    THeadGate* Gate;
};

THostState& StateOf(const mg_connection* Conn) {
    return *static_cast<THostState*>(mg_get_user_data(mg_get_context(Conn)));
}

// The table's record of a connection, found on its first request and kept as civetweb's data of
// the connection.
TClientConnections::TConnection* RecordOf(const mg_connection* Conn) {
    return static_cast<TClientConnections::TConnection*>(mg_get_user_connection_data(Conn));
}

int SocketOf(const mg_connection* Conn) {
    const auto* Record = RecordOf(Conn);
    return Record ? Record->Socket() : -1;
}

// The record of a connection with a request being served.
TClientConnections::TConnection* ServingRecord(const mg_connection* Conn) {
    TClientConnections& Connections = *StateOf(Conn).Connections;
    if (auto* Record = RecordOf(Conn)) {
        Connections.Busy(Record);
        return Record;
    }
    const mg_request_info* ri = mg_get_request_info(Conn);
    auto* Record = ri ? Connections.Serving(ri->remote_addr, ri->remote_port) : nullptr;
    mg_set_user_connection_data(Conn, Record);
    return Record;
}

// civetweb's listener thread takes connections through the head gate and reports what it accepts
// to the table of client connections; its workers read what the gate read of them first.
void* InitThread(const mg_context* Context, int ThreadType) {
    const auto* State = static_cast<THostState*>(mg_get_user_data(Context));
    if (ThreadType == 0)
        ReportAcceptsTo(State->Connections, State->Gate);
    else if (ThreadType == 1)
        FeedReadsFrom(State->Gate);
    return nullptr;
}

void ExitThread(const mg_context*, int ThreadType, void*) {
    if (ThreadType == 0)
        ReportAcceptsTo(nullptr, nullptr);
    else if (ThreadType == 1)
        FeedReadsFrom(nullptr);
}

int InitConnection(const mg_connection* Conn, void** Data) {
    StateOf(Conn).Connections->Taken();
    *Data = nullptr;
    return 0;
}

void ConnectionClose(const mg_connection* Conn) {
    StateOf(Conn).Gate->DropFeed(SocketOf(Conn));
    StateOf(Conn).Connections->Closed(RecordOf(Conn));
}

// How long a kept connection waits for its next request before it may be ended for a new client:
// a client using its connection sends the next request well within it.
constexpr auto cIdleBeforeEnding = std::chrono::seconds(1);

// How long a stop waits for the connections accepted before it to be served.
constexpr auto cStopDrain = std::chrono::seconds(10);

// How long a stop lets connection handshakes under way complete before it closes the listening
// sockets: a round trip within a data centre.
constexpr auto cHandshakeSettle = std::chrono::milliseconds(100);

// Ends the connection after the reply written so far, so civetweb neither reads a next request
// from it nor waits for the rest of a body.
void EndConnection(mg_connection* Conn) {
    if (int Socket = SocketOf(Conn); Socket >= 0)
        LingeringClose(Socket);
}

// A fixed reply that quotes nothing of the request, and the end of the connection.
void SendRefusal(mg_connection* Conn, int Status) {
    const char* Text = Status == 400   ? "Bad Request"
                       : Status == 408 ? "Request Timeout"
                       : Status == 413 ? "Payload Too Large"
                       : Status == 431 ? "Request Header Fields Too Large"
                       : Status == 503 ? "Service Unavailable"
                       : Status == 505 ? "HTTP Version Not Supported"
                       : Status < 500  ? "Bad Request"
                                       : "Internal Server Error";
    std::string Body = std::string(Text) + "\n";
    std::string Reply = "HTTP/1.1 " + std::to_string(Status) + " " + Text +
                        "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(Body.size()) +
                        "\r\nConnection: close\r\n\r\n" + Body;
    mg_write(Conn, Reply.data(), Reply.size());
    EndConnection(Conn);
}

int ServeRequest(mg_connection* Conn) {
    THostState* State = &StateOf(Conn);
    // Served, the connection waits for its next request: idle, it may be ended for a new client.
    struct TServing {
        TClientConnections& Connections;
        TClientConnections::TConnection* Record;
        ~TServing() {
            if (Record)
                Connections.Idle(Record);
        }
    } Serving{*State->Connections, ServingRecord(Conn)};
    // Once stopping, a request that arrives is refused rather than started.
    if (!State->Running->Begin()) {
        SendRefusal(Conn, 503);
        return 503;
    }
    struct TCountedOut {
        TRunningRequests& Running;
        ~TCountedOut() { Running.End(); }
    } CountedOut{*State->Running};
    const int Socket = SocketOf(Conn);
    const TRequestFeed* Feed = State->Gate->FeedOf(Socket);
    THeaderList Headers = HeadersOf(mg_get_request_info(Conn));
    if ((Feed && Feed->BadHead()) || !FramingFault(Headers).empty()) {
        SendRefusal(Conn, 400);
        return 400;
    }
    TCivetConnection Connection(Conn, Socket, *State->Watch, Feed && Feed->Whole());
    TRequestInfo Info = RequestInfoOf(Conn, std::move(Headers));
    Info.LocalAddress = State->LocalAddress;
    TExtensionRequest Request(std::move(Info), Connection);
    if (Request.PrepareBody())
        Request.Finish(State->Library->HandleRequest(Request.Ecb()));
    // Answered and kept, the connection waits for its next request in the gate, not in a worker.
    if (Request.MustEndConnection())
        EndConnection(Conn);
    else if (Request.KeepConnection())
        State->Gate->Return(Socket);
    return Request.StatusCode() > 0 ? Request.StatusCode() : 200;
}

// civetweb's request callback: no exception goes back into civetweb's C code. A request that
// raised is logged and answered 500, and its connection ends (a reply already streamed in part is
// cut short).
int BeginRequest(mg_connection* Conn) {
    try {
        return ServeRequest(Conn);
    } catch (const std::exception& E) {
        std::cerr << "ombrel-host: a request failed: " << E.what() << std::endl;
    } catch (...) {
        std::cerr << "ombrel-host: a request failed: an exception of an unknown kind" << std::endl;
    }
    try {
        SendRefusal(Conn, 500);
    } catch (...) {
        EndConnection(Conn);
    }
    return 500;
}

// civetweb's own error replies (an unreadable request line, a bad version) would quote the
// request; this one does not.
int HttpError(mg_connection* Conn, int Status, const char*) {
    ServingRecord(Conn);
    SendRefusal(Conn, Status);
    return 0;
}

// civetweb's listening sockets on its ports, for a stop to close them at once (civetweb closes
// them only when its listener thread next wakes, up to seconds later).
std::vector<int> ListeningSockets(const mg_context* Context) {
    mg_server_port Ports[8];
    const int Count = mg_get_server_ports(Context, 8, Ports);
    std::vector<int> Listeners;
    for (const auto& Entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        int Socket = -1;
        const std::string Name = Entry.path().filename().string();
        if (std::from_chars(Name.data(), Name.data() + Name.size(), Socket).ec != std::errc())
            continue;
        int Listening = 0;
        socklen_t Size = sizeof Listening;
        sockaddr_storage Address{};
        socklen_t AddressSize = sizeof Address;
        if (getsockopt(Socket, SOL_SOCKET, SO_ACCEPTCONN, &Listening, &Size) != 0 || !Listening ||
            getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &AddressSize) != 0 ||
            (Address.ss_family != AF_INET && Address.ss_family != AF_INET6))
            continue;
        // Both families keep the port at the same place.
        const int Port = ntohs(reinterpret_cast<const sockaddr_in&>(Address).sin_port);
        if (std::any_of(Ports, Ports + std::max(Count, 0), [&](const mg_server_port& P) { return P.port == Port; }))
            Listeners.push_back(Socket);
    }
    return Listeners;
}

std::filesystem::path ProgramDir() {
    std::error_code Error;
    auto Self = std::filesystem::read_symlink("/proc/self/exe", Error);
    return Error ? std::filesystem::current_path() : Self.parent_path();
}

int Run(const THostOptions& Options) {
    // Every request thread would otherwise get a malloc arena of its own, each keeping the peak of
    // its requests as free memory; the request threads share a few per core instead (see
    // MallocThresholds.h). MALLOC_ARENA_MAX in the environment still decides when set.
    if (!std::getenv("MALLOC_ARENA_MAX"))
        mallopt(M_ARENA_MAX, MallocArenas());
    // Freed arena tops kept between requests (they go back every cTrimSeconds, below; see
    // MallocThresholds.h). MALLOC_TRIM_THRESHOLD_ and MALLOC_MMAP_THRESHOLD_ in the environment
    // still decide when set.
    if (!std::getenv("MALLOC_TRIM_THRESHOLD_"))
        mallopt(M_TRIM_THRESHOLD, cMallocTrimThreshold);
    if (!std::getenv("MALLOC_MMAP_THRESHOLD_"))
        mallopt(M_MMAP_THRESHOLD, cMallocMmapThreshold);
    // The library's own threads, and civetweb's, leave the stop signals to sigtimedwait below.
    sigset_t Stop;
    sigemptyset(&Stop);
    sigaddset(&Stop, SIGTERM);
    sigaddset(&Stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &Stop, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // A crash (of a supplier plug-in, say) leaves its reason as the last line of the output.
    WriteLastLineOnFatalSignal("ombrel-host");

    std::error_code RootError;
    if (!std::filesystem::is_directory(Options.RootDirectory, RootError)) {
        std::cerr << "ombrel-host: the root folder \"" << Options.RootDirectory << "\" "
                  << (std::filesystem::exists(Options.RootDirectory, RootError) ? "is not a folder" : "does not exist")
                  << "\n";
        return 1;
    }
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
    TBodyWatch Watch(std::chrono::seconds(Options.RequestTimeout), static_cast<uint64_t>(Options.MinBodyRate),
                     std::chrono::seconds(Options.BodyTimeout));
    TRunningRequests Running;
    TClientConnections Connections(Options.Threads, cIdleBeforeEnding);
    TGateRules Rules;
    Rules.KeptTime = std::chrono::seconds(Options.KeepAliveTimeout);
    Rules.BodyTime = std::chrono::seconds(Options.BodyTimeout);
    Rules.Grace = std::chrono::seconds(Options.RequestTimeout);
    Rules.MinRate = static_cast<uint64_t>(Options.MinBodyRate);
    THeadGate Gate(std::chrono::seconds(Options.RequestTimeout), cHeadLimit, HeadsWaitingAtMost(Options.Threads),
                   Rules);
    THostState State{&Library, Options.Address, &Watch, &Running, &Connections, &Gate};
    std::string Ports = ListeningPort(Options.Address, Options.Port);
    std::string Threads = std::to_string(Options.Threads);
    std::string RequestTimeout = std::to_string(Options.RequestTimeout * 1000);
    std::string KeepAliveTimeout = std::to_string(Options.KeepAliveTimeout * 1000);
    const char* CivetOptions[] = {"listening_ports",
                                  Ports.c_str(),
                                  "num_threads",
                                  Threads.c_str(),
                                  "enable_keep_alive",
                                  "yes",
                                  "request_timeout_ms",
                                  RequestTimeout.c_str(),
                                  "keep_alive_timeout_ms",
                                  KeepAliveTimeout.c_str(),
                                  "tcp_nodelay",
                                  "1",
                                  nullptr};
    mg_callbacks Callbacks{};
    Callbacks.begin_request = BeginRequest;
    Callbacks.http_error = HttpError;
    Callbacks.init_thread = InitThread;
    Callbacks.exit_thread = ExitThread;
    Callbacks.init_connection = InitConnection;
    Callbacks.connection_close = ConnectionClose;
    mg_context* Context = mg_start(&Callbacks, &State, CivetOptions);
    if (!Context) {
        const std::string Reason = ListenFailure(Options.Address, Options.Port);
        std::cerr << "ombrel-host: cannot listen on " << Ports << (Reason.empty() ? "" : ": " + Reason) << "\n";
        Library.Stop();
        mg_exit_library();
        return 1;
    }
    std::cout << "ombrel-host: serving " << Description << " on http://" << Ports << "/" << std::endl;

    // The arenas keep what a burst of requests freed (glibc returns only their free tops): it
    // goes back to the system every cTrimSeconds until a stop signal comes.
    const timespec Period{cTrimSeconds, 0};
    while (sigtimedwait(&Stop, nullptr, &Period) < 0)
        malloc_trim(0);
    // New connections are refused and idle ones ended first, so a balancer in front moves on to
    // another node instead of sending a request that this stop would cut off. The connections
    // accepted before are served: their requests were sent here and can go nowhere else. Each
    // ends once answered; one without its head a second after its accept is closed. Bodies still
    // coming in are cut off, and what runs past cStopDrain is refused or cut off with the listener.
    const auto Drained = std::chrono::steady_clock::now() + cStopDrain;
    // Requests the library holds (waiting for its plug-ins to load, say) are answered now, within
    // the drain, rather than cut off with the listener.
    Library.StopServing();
    Gate.Stopping(cIdleBeforeEnding);
    StopListening(ListeningSockets(Context), cHandshakeSettle, cIdleBeforeEnding);
    Connections.EndIdle();
    Watch.DropAll();
    while ((Gate.Holding() > 0 || Connections.Open() > 0) && std::chrono::steady_clock::now() < Drained)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Running.StopAdmitting();
    Running.WaitEnded(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::max(Drained - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero())));
    mg_stop(Context);
    mg_exit_library();
    Library.Stop();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> Args(argv + 1, argv + argc);
    if (Args == std::vector<std::string>{"--help"} || Args == std::vector<std::string>{"-h"}) {
        std::cout << cHostUsage;
        return 0;
    }
    try {
        return Run(ParseHostOptions(Args));
    } catch (const EUsageError& E) {
        std::cerr << "ombrel-host: " << E.what() << "\n" << cHostUsage;
        return 2;
    } catch (const std::exception& E) {
        std::cerr << "ombrel-host: " << E.what() << "\n";
        return 1;
    }
}
