// Test support: ombrel-host started as a child process on a free loopback port, and a plain
// HTTP/1.1 client for it: one request per connection, or a kept connection read reply by reply.
#pragma once

#include "TestPorts.h"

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

// A connection to 127.0.0.1:Port carrying raw requests; replies are read one at a time by their
// framing (Content-Length, chunks, or the end of the connection). Used by one thread.
class TClientConnection {
public:
    // From: the address of this machine the connection comes from ("127.0.0.2": any of the
    // loopback range), empty for the kernel's choice.
    explicit TClientConnection(int Port, const std::string& From = {});
    ~TClientConnection();
    TClientConnection(const TClientConnection&) = delete;
    TClientConnection& operator=(const TClientConnection&) = delete;

    // False when the server is gone.
    bool Send(const std::string& Raw);
    // The next reply (without a body when HeadRequest); throws when the connection ends before a
    // whole reply or none comes within TimeoutMs.
    THttpReply Read(bool HeadRequest = false, int TimeoutMs = 30000);
    // Whether the server ends the connection (close or reset) within TimeoutMs; bytes it sends
    // meanwhile are kept for Read.
    bool EndsWithin(int TimeoutMs);

private:
    enum TReceived { rcData, rcEnd, rcNothing };
    // More bytes into FBuffer; rcEnd at the end of the connection, rcNothing after TimeoutMs.
    TReceived Receive(int TimeoutMs);
    int FSocket;
    std::string FBuffer;
};

// Body in chunks of 64 KiB and the last chunk, as a request carries it.
std::string ChunkedBody(const std::string& Body);

// Sends a raw request on a new connection (from the address From, as TClientConnection) and reads
// one reply.
THttpReply HttpRequest(int Port, const std::string& Raw, const std::string& From = {});
THttpReply HttpGet(int Port, const std::string& Target);

// The resident memory of a process and its child processes, in KiB (VmRSS of /proc/PID/status).
long long ResidentKiB(int Pid);

// Stops a process with SIGSTOP and waits until every thread of it is stopped (kill returns
// before the stop reaches a thread that is running or waiting for a core, which may still answer
// a request meanwhile). False when it is not stopped within TimeoutMs.
bool Freeze(int Pid, int TimeoutMs = 10000);

// What many concurrent chunked bodies met: the reply statuses (0: the connection ended without
// one) and the highest resident memory of the serving process seen meanwhile.
struct TChunkedFlood {
    std::vector<int> Statuses;
    long long PeakKiB = 0;
};

// Sends Count chunked bodies of Bytes each at once, every one behind Head (request line and
// headers, without the blank line), while the resident memory of ServerPid is watched. A body
// stops when the server ends its connection.
TChunkedFlood SendChunkedBodies(int Port, const std::string& Head, int Count, std::size_t Bytes, int ServerPid);

// Called in a child process just forked by the test program (Parent: the test program's pid):
// the child gets Signal when the test program ends, even killed at a time-out, so that no server
// a test started outlives it. The signal comes when the forking thread ends: fork from a thread
// that lives as long as the child.
void EndWithParent(int Signal, int Parent);

// ombrel-host as a child process; killed when the object goes or the test program ends.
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
    int Pid() const { return FPid; }

private:
    void ReadOutput(int TimeoutMs);
    int FPid = -1;
    int FOutputFd = -1;
    std::string FOutput;
    int FExitCode = -1;
};

} // namespace ombrel::host::testing
