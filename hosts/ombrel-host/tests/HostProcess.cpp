#include "HostProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <strings.h>
#include <thread>

namespace ombrel::host::testing {

namespace {

int Connect(int Port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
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

std::string THttpReply::Header(const std::string& Name) const {
    for (const auto& [n, v] : Headers)
        if (strcasecmp(n.c_str(), Name.c_str()) == 0)
            return v;
    return {};
}

bool THttpReply::Chunked() const { return strcasecmp(Header("Transfer-Encoding").c_str(), "chunked") == 0; }

int FreePort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t Len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &Len);
    close(s);
    return ntohs(a.sin_port);
}

THttpReply HttpRequest(int Port, const std::string& Raw) {
    int s = Connect(Port);
    for (std::size_t Sent = 0; Sent < Raw.size();) {
        ssize_t n = send(s, Raw.data() + Sent, Raw.size() - Sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        Sent += static_cast<std::size_t>(n);
    }
    std::string Text;
    char Buffer[65536];
    for (ssize_t n; (n = recv(s, Buffer, sizeof Buffer, 0)) > 0;)
        Text.append(Buffer, static_cast<std::size_t>(n));
    close(s);
    THttpReply Reply;
    auto HeadEnd = Text.find("\r\n\r\n");
    if (HeadEnd == std::string::npos)
        throw std::runtime_error("no reply head in: " + Text);
    std::string Head = Text.substr(0, HeadEnd);
    auto Eol = Head.find("\r\n");
    Reply.StatusLine = Head.substr(0, Eol);
    Reply.Status = std::stoi(Reply.StatusLine.substr(9, 3));
    while (Eol != std::string::npos) {
        auto Next = Head.find("\r\n", Eol + 2);
        std::string Line = Head.substr(Eol + 2, Next == std::string::npos ? std::string::npos : Next - Eol - 2);
        auto Colon = Line.find(':');
        Reply.Headers.emplace_back(Line.substr(0, Colon), Line.substr(Line.find_first_not_of(' ', Colon + 1)));
        Eol = Next;
    }
    std::string Body = Text.substr(HeadEnd + 4);
    Reply.Body = Reply.Chunked() ? Dechunk(Body) : Body;
    return Reply;
}

THttpReply HttpGet(int Port, const std::string& Target) {
    return HttpRequest(Port, "GET " + Target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(Port) + "\r\n\r\n");
}

THostProcess::THostProcess(const std::vector<std::string>& Args, const std::vector<std::string>& Env) {
    int Pipe[2];
    if (pipe(Pipe) != 0)
        throw std::runtime_error("pipe");
    FPid = fork();
    if (FPid == 0) {
        dup2(Pipe[1], 1);
        dup2(Pipe[1], 2);
        close(Pipe[0]);
        for (const auto& e : Env)
            putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> Argv;
        std::string Program = OMBREL_HOST_PROGRAM;
        Argv.push_back(Program.data());
        for (const auto& a : Args)
            Argv.push_back(const_cast<char*>(a.c_str()));
        Argv.push_back(nullptr);
        execv(Program.c_str(), Argv.data());
        _exit(127);
    }
    close(Pipe[1]);
    FOutputFd = Pipe[0];
}

THostProcess::~THostProcess() {
    if (FExitCode < 0 && FPid > 0) {
        kill(FPid, SIGKILL);
        waitpid(FPid, nullptr, 0);
    }
    if (FOutputFd >= 0)
        close(FOutputFd);
}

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
            FExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
            ReadOutput(100);
            return false;
        }
        ReadOutput(50);
    }
    return false;
}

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

int THostProcess::Stop(int Signal) {
    kill(FPid, Signal);
    return WaitExit();
}

} // namespace ombrel::host::testing
