// The database work of one request for a form, captured in process: the documents' test library
// is linked into this program and serves the request as ombrel-host has it served (a request
// block on an in-memory connection), with the client layer's SQL monitor installed. A few requests
// warm up (the first ones attach and prepare what later ones take from the attachment pool and the
// statement cache); the next one's connections, transactions, prepares and executes are printed
// with the fetch calls of each statement, and the texts of the statements it executed go, one a
// line in order, to the statements file (form-engine-load runs them). The library starts as the
// program loads, as it does when a host loads it, so its root comes from the environment:
//   OMBREL_ROOT_DIRECTORY=<root> FIREBIRD_LOCK=<folder> form-statements TARGET STATEMENTS-FILE
// TARGET is the request's path and query ("/Parts?cls=form&PageSize=50"). Exit status 1 when the
// application does not start or a request is not answered with 200.

#include "ExtensionRequest.h"
#include "IBOMonitor.h"

#include <ombrel/server/isapi.h>

#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

extern "C" ISAPI_BOOL GetExtensionVersion(HSE_VERSION_INFO* Version);
extern "C" uint32_t HttpExtensionProc(EXTENSION_CONTROL_BLOCK* Ecb);
extern "C" ISAPI_BOOL TerminateExtension(uint32_t Flags);

namespace {

using namespace ombrel;

// A client without a body that keeps the reply.
class TReplyConnection : public host::IClientConnection {
public:
    std::string Reply;
    long ReadBody(void*, std::size_t) override { return 0; }
    bool Send(const void* Data, std::size_t Size) override {
        Reply.append(static_cast<const char*>(Data), Size);
        return true;
    }
};

// The reply's status line; empty when the library wrote nothing.
std::string Serve(const std::string& Target) {
    host::TRequestInfo Info;
    Info.Method = "GET";
    const auto Query = Target.find('?');
    Info.Path = Target.substr(0, Query);
    Info.QueryString = Query == std::string::npos ? std::string() : Target.substr(Query + 1);
    Info.HttpVersion = "1.1";
    Info.RemoteAddress = Info.LocalAddress = "127.0.0.1";
    Info.RemotePort = 40000;
    Info.LocalPort = 8080;
    Info.KeepAlive = true;
    Info.Headers = {{"Host", "127.0.0.1"}};
    TReplyConnection Connection;
    host::TExtensionRequest Request(std::move(Info), Connection);
    if (Request.PrepareBody())
        Request.Finish(HttpExtensionProc(&Request.Ecb()));
    return Connection.Reply.substr(0, Connection.Reply.find("\r\n"));
}

// The monitor's lines while it is enabled (requests run on this thread only).
struct TCapture {
    TIB_Monitor Monitor;
    std::vector<std::string> Lines;

    TCapture() {
        Monitor.OnMonitorOutput = [this](TIB_Monitor&, std::string_view Text) { Lines.emplace_back(Text); };
        Monitor.SetMonitorGroups(mgConnection | mgTransaction | mgStatement | mgRow);
        Monitor.SetStatementGroups(sgPrepare | sgExecute);
        SetIBMonitor(&Monitor);
    }
    ~TCapture() { SetIBMonitor(nullptr); }
};

constexpr int cWarmUps = 3;

bool Starts(const std::string& Text, std::string_view Prefix) { return Text.compare(0, Prefix.size(), Prefix) == 0; }

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: form-statements TARGET STATEMENTS-FILE (with OMBREL_ROOT_DIRECTORY set)\n";
        return 2;
    }
    HSE_VERSION_INFO Version{};
    if (!GetExtensionVersion(&Version)) {
        std::cerr << "form-statements: the application failed to start: " << Version.lpszExtensionDesc << "\n";
        return 1;
    }
    TCapture Capture;
    std::string Status = "HTTP/1.1 200 OK";
    for (int I = 0; I < cWarmUps && Status == "HTTP/1.1 200 OK"; ++I)
        Status = Serve(argv[1]);
    Capture.Monitor.SetEnabled(true);
    if (Status == "HTTP/1.1 200 OK")
        Status = Serve(argv[1]);
    Capture.Monitor.SetEnabled(false);
    int Result = 0;
    if (Status != "HTTP/1.1 200 OK") {
        std::cerr << "form-statements: " << argv[1] << " answered \"" << Status << "\"\n";
        Result = 1;
    }

    // Fetch lines are counted per statement, not printed one by one.
    const std::string_view cExecute = "[Statement] Execute: ", cFetch = "[Row] Fetch: ";
    std::map<std::string, int> Fetches;
    for (const std::string& Line : Capture.Lines)
        if (Starts(Line, cFetch))
            ++Fetches[Line.substr(cFetch.size())];
    std::ofstream Statements(argv[2]);
    std::cout << "database work of one request for " << argv[1] << ":\n";
    for (const std::string& Line : Capture.Lines) {
        if (Starts(Line, cFetch))
            continue;
        std::cout << "  " << Line << "\n";
        if (Starts(Line, cExecute)) {
            const std::string SQL = Line.substr(cExecute.size());
            std::cout << "    " << Fetches[SQL] << " fetch calls\n";
            Statements << SQL << "\n";
        }
    }
    TerminateExtension(0);
    return Statements ? Result : 1;
}
