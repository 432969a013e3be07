// Test support: ombrel-host started as a child process on a free loopback port, and a plain
// HTTP/1.1 client for it.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace ombrel::host::testing {

struct THttpReply {
    int Status = 0;
    std::string StatusLine;
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string Body; // de-chunked
    std::string Header(const std::string& Name) const;
    bool Chunked() const;
};

// A free TCP port on 127.0.0.1.
int FreePort();

// Sends a raw request and reads the reply until the server closes the connection.
THttpReply HttpRequest(int Port, const std::string& Raw);
THttpReply HttpGet(int Port, const std::string& Target);

class THostProcess {
public:
    // Starts ombrel-host with these arguments and extra environment (NAME=VALUE entries).
    THostProcess(const std::vector<std::string>& Args, const std::vector<std::string>& Env = {});
    ~THostProcess();
    // Waits until the host says it serves; false when it ended first (then ExitCode is known).
    bool WaitServing();
    // Sends the signal and waits for the exit code (-1 when it did not end in time).
    int Stop(int Signal);
    // Waits for the host to end on its own.
    int WaitExit();
    const std::string& Output() const { return FOutput; }

private:
    void ReadOutput(int TimeoutMs);
    int FPid = -1;
    int FOutputFd = -1;
    std::string FOutput;
    int FExitCode = -1;
};

} // namespace ombrel::host::testing
