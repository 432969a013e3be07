/*
 * Runs the host program as a child process and talks HTTP to it over plain blocking sockets, for
 * tests that need the real program. A process object forks and executes the host, collects its
 * output through a pipe and records its exit code once it is reaped. A client connection gathers
 * received bytes in one buffer, from which Read cuts one reply at a time, leaving the rest for the
 * next. Further helpers measure the memory of a process tree, freeze a process, and load a server
 * with many bodies at once.
 */
#include "HostProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <strings.h>
#include <thread>

namespace ombrel::host::testing {

namespace {

// The caller owns the returned socket; on the failures that throw here it is closed first.
int Connect(int Port, const std::string& From) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    if (!From.empty()) {
        sockaddr_in Source{};
        Source.sin_family = AF_INET;
        // The source port stays 0, so the kernel picks a free one on that address.
        if (inet_pton(AF_INET, From.c_str(), &Source.sin_addr) != 1 ||
            bind(s, reinterpret_cast<sockaddr*>(&Source), sizeof Source) != 0) {
            close(s);
            throw std::runtime_error("cannot connect from " + From);
        }
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(Port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        throw std::runtime_error("cannot connect to port " + std::to_string(Port));
    }
    return s;
}

// Expects a whole chunked body. For "3\r\nabc\r\n0\r\n\r\n" the size line ends at 1, the three
// bytes from 3 are taken, and the next size line starts at 1 + 2 + 3 + 2 = 8, where size 0 ends
// the loop.
std::string Dechunk(const std::string& Raw) {
    std::string Body;
    std::size_t Pos = 0;
    for (;;) {
        auto Eol = Raw.find("\r\n", Pos);
        if (Eol == std::string::npos)
            throw std::runtime_error("chunk size line missing");
        std::size_t Size = std::stoul(Raw.substr(Pos, Eol - Pos), nullptr, 16);
        if (Size == 0)
            return Body;
        Body += Raw.substr(Eol + 2, Size);
        Pos = Eol + 2 + Size + 2;
    }
}

} // namespace

// The first match wins, whatever its letter case. A missing header and an empty one both give an
// empty string.
std::string THttpReply::Header(const std::string& Name) const {
    for (const auto& [n, v] : Headers)
        if (strcasecmp(n.c_str(), Name.c_str()) == 0)
            return v;
    return {};
}

bool THttpReply::Chunked() const { return strcasecmp(Header("Transfer-Encoding").c_str(), "chunked") == 0; }

TClientConnection::TClientConnection(int Port, const std::string& From) : FSocket(Connect(Port, From)) {}

TClientConnection::~TClientConnection() { close(FSocket); }

// send may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a closed connection an
// error result instead of a SIGPIPE that would end the test program.
bool TClientConnection::Send(const std::string& Raw) {
    for (std::size_t Sent = 0; Sent < Raw.size();) {
        ssize_t n = send(FSocket, Raw.data() + Sent, Raw.size() - Sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        Sent += static_cast<std::size_t>(n);
    }
    return true;
}

TClientConnection::TReceived TClientConnection::Receive(int TimeoutMs) {
    pollfd p{FSocket, POLLIN, 0};
    // A negative time would make poll wait without limit, so a deadline already past becomes 0.
    if (poll(&p, 1, std::max(TimeoutMs, 0)) <= 0)
        return rcNothing;
    char Buffer[65536];
    ssize_t n = recv(FSocket, Buffer, sizeof Buffer, 0);
    if (n <= 0)
        return rcEnd;
    FBuffer.append(Buffer, static_cast<std::size_t>(n));
    return rcData;
}

bool TClientConnection::EndsWithin(int TimeoutMs) {
    // The deadline is fixed once, so data arriving in between does not restart the time allowed.
    auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    for (;;) {
        auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
        TReceived Got = Receive(static_cast<int>(Left.count()));
        if (Got != rcData)
            return Got == rcEnd;
    }
}

// Reads the head, then finds where the body ends from its framing, receiving more only while the
// buffer is too short.
THttpReply TClientConnection::Read(bool HeadRequest, int TimeoutMs) {
    auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    auto Left = [&] {
        return static_cast<int>(std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now())
                   .count()));
    };
    bool Ended = false;
    // Running out of time sets Ended just as the end of the connection does.
    auto More = [&] {
        if (Receive(Left()) != rcData)
            Ended = true;
        return !Ended;
    };
    std::size_t HeadEnd;
    while ((HeadEnd = FBuffer.find("\r\n\r\n")) == std::string::npos)
        if (!More())
            throw std::runtime_error("no reply head in: " + FBuffer);
    THttpReply Reply;
    std::string Head = FBuffer.substr(0, HeadEnd);
    auto Eol = Head.find("\r\n");
    Reply.StatusLine = Head.substr(0, Eol);
    // "HTTP/1.1 " is nine characters long, so the three status digits start at index 9.
    Reply.Status = std::stoi(Reply.StatusLine.substr(9, 3));
    // Eol is the line break before the next header. The head was cut before its final break, so
    // the last header finds no further one and ends the loop.
    while (Eol != std::string::npos) {
        auto Next = Head.find("\r\n", Eol + 2);
        std::string Line = Head.substr(Eol + 2, Next == std::string::npos ? std::string::npos : Next - Eol - 2);
        auto Colon = Line.find(':');
        auto Value = Line.find_first_not_of(' ', Colon + 1);
        Reply.Headers.emplace_back(Line.substr(0, Colon), Value == std::string::npos ? "" : Line.substr(Value));
        Eol = Next;
    }
    FBuffer.erase(0, HeadEnd + 4);
    std::size_t BodyEnd = 0;
    std::string Length = Reply.Header("Content-Length");
    // These replies carry no body even when their headers announce a length or chunks; waiting for
    // one would use up the time.
    if (HeadRequest || Reply.Status == 204 || Reply.Status == 304) {
        BodyEnd = 0;
    } else if (Reply.Chunked()) {
        // Up to the last chunk and the blank line after it.
        for (std::size_t Pos = 0;;) {
            auto LineEnd = FBuffer.find("\r\n", Pos);
            if (LineEnd == std::string::npos) {
                if (!More())
                    throw std::runtime_error("chunked reply cut short");
                continue;
            }
            std::size_t Size = std::stoul(FBuffer.substr(Pos, LineEnd - Pos), nullptr, 16);
            // Next is the offset after the chunk's data and its line break. For "0\r\n\r\n" at
            // offset 0 it is 1 + 2 + 0 + 2 = 5, the whole ending.
            std::size_t Next = LineEnd + 2 + Size + 2;
            if (Size == 0) {
                while (FBuffer.size() < Next)
                    if (!More())
                        throw std::runtime_error("chunked reply cut short");
                BodyEnd = Next;
                break;
            }
            while (FBuffer.size() < Next)
                if (!More())
                    throw std::runtime_error("chunked reply cut short");
            Pos = Next;
        }
    } else if (!Length.empty()) {
        // Bytes beyond the length may belong to the next reply and stay in the buffer.
        BodyEnd = std::stoul(Length);
        while (FBuffer.size() < BodyEnd)
            if (!More())
                throw std::runtime_error("reply shorter than its length");
    } else {
        while (More()) {
        }
        BodyEnd = FBuffer.size();
    }
    std::string Body = FBuffer.substr(0, BodyEnd);
    FBuffer.erase(0, BodyEnd);
    // A reply to HEAD may announce chunks yet has none, and Dechunk would throw on the empty text.
    Reply.Body = Reply.Chunked() && !HeadRequest ? Dechunk(Body) : Body;
    return Reply;
}

// 65537 bytes become a chunk of size "10000" (hexadecimal) and one of size "1". An empty body
// skips the loop, since a chunk of size 0 already means the end.
std::string ChunkedBody(const std::string& Body) {
    std::string Raw;
    for (std::size_t At = 0; At < Body.size(); At += 0x10000) {
        std::string Chunk = Body.substr(At, 0x10000);
        char Size[16];
        std::snprintf(Size, sizeof Size, "%zx\r\n", Chunk.size());
        Raw += Size + Chunk + "\r\n";
    }
    return Raw + "0\r\n\r\n";
}

THttpReply HttpRequest(int Port, const std::string& Raw, const std::string& From) {
    TClientConnection Connection(Port, From);
    // The result is not examined, because a server may answer and close before it has read
    // everything; Read throws if no reply came.
    Connection.Send(Raw);
    return Connection.Read(Raw.rfind("HEAD ", 0) == 0);
}

// Adds up the process and, by recursion, its children. One that has ended meanwhile has no files
// to read and counts as 0.
long long ResidentKiB(int Pid) {
    long long Total = 0;
    std::ifstream Status("/proc/" + std::to_string(Pid) + "/status");
    for (std::string Line; std::getline(Status, Line);)
        if (Line.rfind("VmRSS:", 0) == 0)
            Total += std::stoll(Line.substr(6));
    std::ifstream Children("/proc/" + std::to_string(Pid) + "/task/" + std::to_string(Pid) + "/children");
    for (int Child; Children >> Child;)
        Total += ResidentKiB(Child);
    return Total;
}

namespace {

// Whether every thread of the process is in the stopped state ('T' after the name in stat).
bool AllThreadsStopped(int Pid) {
    std::error_code Error;
    bool Any = false;
    for (const auto& Task : std::filesystem::directory_iterator("/proc/" + std::to_string(Pid) + "/task", Error)) {
        std::ifstream Stat(Task.path() / "stat");
        std::string Text((std::istreambuf_iterator<char>(Stat)), std::istreambuf_iterator<char>());
        // The name in parentheses may itself hold spaces or parentheses, so the last ")" is
        // sought. In "12 (a b) T 1" the state follows two characters after it.
        std::size_t NameEnd = Text.rfind(')');
        if (NameEnd == std::string::npos || NameEnd + 2 >= Text.size() || Text[NameEnd + 2] != 'T')
            return false;
        Any = true;
    }
    // With no thread seen, nothing was shown to be stopped, so the answer is false.
    return Any && !Error;
}

} // namespace

// Nothing here resumes the process; after either result of the wait it needs SIGCONT to run on.
bool Freeze(int Pid, int TimeoutMs) {
    if (kill(Pid, SIGSTOP) != 0)
        return false;
    for (auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
         std::chrono::steady_clock::now() < Until; std::this_thread::sleep_for(std::chrono::milliseconds(1)))
        if (AllThreadsStopped(Pid))
            return true;
    return false;
}

TChunkedFlood SendChunkedBodies(int Port, const std::string& Head, int Count, std::size_t Bytes, int ServerPid) {
    TChunkedFlood Flood;
    // Sized before the threads start, so each client writes only its own element and no lock is
    // needed.
    Flood.Statuses.assign(static_cast<std::size_t>(Count), 0);
    std::atomic<int> Running{Count};
    std::vector<std::thread> Clients;
    for (int i = 0; i < Count; ++i)
        Clients.emplace_back([&, i] {
            try {
                TClientConnection c(Port);
                std::string Chunk = "10000\r\n" + std::string(0x10000, 'c') + "\r\n";
                bool Open = c.Send(Head + "Transfer-Encoding: chunked\r\n\r\n");
                // Whole chunks are sent, so Bytes is rounded up: 100000 gives two chunks, 131072
                // bytes.
                for (std::size_t Sent = 0; Open && Sent < Bytes; Sent += 0x10000)
                    Open = c.Send(Chunk);
                if (Open)
                    c.Send("0\r\n\r\n");
                // Read even after a failed send, since the server may have replied before it
                // stopped taking the body.
                Flood.Statuses[static_cast<std::size_t>(i)] = c.Read(false, 60000).Status;
            } catch (const std::exception&) {
                // ended without a reply
            }
            // Counted down after the catch, so a failed client also counts; otherwise the sampling
            // loop below would not end.
            --Running;
        });
    while (Running > 0) {
        Flood.PeakKiB = std::max(Flood.PeakKiB, ResidentKiB(ServerPid));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The threads use local variables by reference, so they must be finished before this function
    // returns.
    for (auto& t : Clients)
        t.join();
    return Flood;
}

THttpReply HttpGet(int Port, const std::string& Target) {
    return HttpRequest(Port, "GET " + Target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(Port) + "\r\n\r\n");
}

void EndWithParent(int Signal, int Parent) {
    // The request covers only a later end of the parent, so the parent's pid is compared
    // afterwards to catch one that had already ended.
    prctl(PR_SET_PDEATHSIG, Signal);
    if (getppid() != Parent) // it ended before the request
        _exit(127);
}

THostProcess::THostProcess(const std::vector<std::string>& Args, const std::vector<std::string>& Env) {
    int Pipe[2];
    if (pipe(Pipe) != 0)
        throw std::runtime_error("pipe");
    // Taken before the fork: in the child, getppid would already name another process if the
    // parent had ended.
    const pid_t Parent = getpid();
    FPid = fork();
    if (FPid == 0) {
        EndWithParent(SIGKILL, Parent);
        // Both output streams share one pipe, so FOutput holds errors as well as normal output.
        dup2(Pipe[1], 1);
        dup2(Pipe[1], 2);
        close(Pipe[0]);
        // putenv keeps the pointer rather than a copy; the strings in Env last until execv
        // replaces the process.
        for (const auto& e : Env)
            putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> Argv;
        std::string Program = OMBREL_HOST_PROGRAM;
        Argv.push_back(Program.data());
        for (const auto& a : Args)
            Argv.push_back(const_cast<char*>(a.c_str()));
        Argv.push_back(nullptr);
        execv(Program.c_str(), Argv.data());
        // Reached only when execv failed. _exit leaves out the exit handlers and buffered output
        // inherited from the test program.
        _exit(127);
    }
    close(Pipe[1]);
    FOutputFd = Pipe[0];
}

THostProcess::~THostProcess() {
    // A known exit code means the child was already reaped and its pid may have been reused, so no
    // signal is sent then.
    if (FExitCode < 0 && FPid > 0) {
        kill(FPid, SIGKILL);
        waitpid(FPid, nullptr, 0);
    }
    if (FOutputFd >= 0)
        close(FOutputFd);
}

// Makes at most one read of up to 4096 bytes; callers repeat it to collect more.
void THostProcess::ReadOutput(int TimeoutMs) {
    pollfd p{FOutputFd, POLLIN, 0};
    if (poll(&p, 1, TimeoutMs) > 0) {
        char Buffer[4096];
        ssize_t n = read(FOutputFd, Buffer, sizeof Buffer);
        if (n > 0)
            FOutput.append(Buffer, static_cast<std::size_t>(n));
    }
}

bool THostProcess::WaitServing() {
    auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < Deadline) {
        if (FOutput.find("serving") != std::string::npos)
            return true;
        int Status;
        if (waitpid(FPid, &Status, WNOHANG) == FPid) {
            // An exit with 3 gives 3; death by SIGKILL, signal 9, gives 128 + 9 = 137.
            FExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
            // Picks up what the host wrote before it ended, so that Output can show why.
            ReadOutput(100);
            return false;
        }
        ReadOutput(50);
    }
    return false;
}

// Keeps reading while it waits, because a host blocked on a full pipe could not exit. Returns at
// once with a code already known.
int THostProcess::WaitExit() {
    auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (FExitCode < 0 && std::chrono::steady_clock::now() < Deadline) {
        int Status;
        if (waitpid(FPid, &Status, WNOHANG) == FPid)
            FExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
        else
            ReadOutput(50);
    }
    ReadOutput(0);
    return FExitCode;
}

// A host that handles the signal gives its own exit code, one killed by it 128 plus the signal
// number.
int THostProcess::Stop(int Signal) {
    kill(FPid, Signal);
    return WaitExit();
}

} // namespace ombrel::host::testing
