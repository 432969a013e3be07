// Test support: a small HTTP/1.1 server on a free 127.0.0.1 port, run on its own thread. Each
// request (headers and a Content-Length body) goes to the test's answer function, whose text
// is sent back as is; an empty answer leaves the request unanswered until the server stops.
// Connections are kept open, so a test can count how many its client made, unless the answer
// is Closing(Text): Text is sent, then the connection closed (Closing("") hangs up unanswered).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace ombrel::testing {

struct TReceivedRequest {
    std::string Head; // request line and header lines
    std::string Body;
    bool HasHeaderLine(const std::string& Line) const { return Head.find("\r\n" + Line + "\r\n") != std::string::npos; }
};

class TLoopbackHttpServer {
public:
    using TAnswer = std::function<std::string(const TReceivedRequest&)>;

    explicit TLoopbackHttpServer(TAnswer Answer) : FAnswer(std::move(Answer)) {
        FListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(FListener, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        socklen_t Len = sizeof(a);
        getsockname(FListener, reinterpret_cast<sockaddr*>(&a), &Len);
        FPort = ntohs(a.sin_port);
        listen(FListener, 16);
        FThread = std::thread([this] { Serve(); });
    }
    ~TLoopbackHttpServer() {
        FStop = true;
        FThread.join();
        close(FListener);
    }

    int Port() const { return FPort; }
    std::string Url(const std::string& Path = "/") const { return "http://127.0.0.1:" + std::to_string(FPort) + Path; }
    int Connections() const { return FConnections; }
    // Connections the server closed after a Closing answer.
    int Closed() const { return FClosed; }
    std::vector<TReceivedRequest> Requests() const {
        std::lock_guard Lock(FLock);
        return FRequests;
    }

    // An answer after which the server closes the connection, as a peer ending a kept one.
    static std::string Closing(const std::string& Text) { return std::string(cCloseMark) + Text; }

    // A complete reply with a Content-Length.
    static std::string Reply(int Code, const std::string& Body, const std::string& ExtraHeaders = "") {
        return "HTTP/1.1 " + std::to_string(Code) + " Status " + std::to_string(Code) + "\r\n" + ExtraHeaders +
               "Content-Length: " + std::to_string(Body.size()) + "\r\n\r\n" + Body;
    }

private:
    struct TConnection {
        int Fd;
        std::string Buffer;
    };

    void Serve() {
        std::vector<TConnection> Open;
        while (!FStop) {
            std::vector<pollfd> Fds{{FListener, POLLIN, 0}};
            for (const auto& c : Open)
                Fds.push_back({c.Fd, POLLIN, 0});
            if (poll(Fds.data(), Fds.size(), 20) <= 0)
                continue;
            if (Fds[0].revents & POLLIN) {
                int Fd = accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
                if (Fd >= 0) {
                    Open.push_back({Fd, {}});
                    ++FConnections;
                }
            }
            for (std::size_t i = 1; i < Fds.size(); ++i) {
                if (!(Fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                TConnection& c = Open[i - 1];
                char Chunk[65536];
                ssize_t n = recv(c.Fd, Chunk, sizeof(Chunk), 0);
                if (n <= 0) {
                    close(c.Fd);
                    c.Fd = -1;
                    continue;
                }
                c.Buffer.append(Chunk, static_cast<std::size_t>(n));
                Answer(c);
            }
            std::erase_if(Open, [](const TConnection& c) { return c.Fd < 0; });
        }
        for (const auto& c : Open)
            close(c.Fd);
    }

    // Answers every complete request in the connection's buffer.
    void Answer(TConnection& c) {
        for (;;) {
            std::size_t End = c.Buffer.find("\r\n\r\n");
            if (End == std::string::npos)
                return;
            TReceivedRequest r;
            r.Head = c.Buffer.substr(0, End + 2);
            std::size_t Length = 0;
            std::size_t At = LowerCase(r.Head).find("\r\ncontent-length:");
            if (At != std::string::npos)
                Length = std::stoul(r.Head.substr(At + 17));
            if (c.Buffer.size() < End + 4 + Length)
                return;
            r.Body = c.Buffer.substr(End + 4, Length);
            c.Buffer.erase(0, End + 4 + Length);
            {
                std::lock_guard Lock(FLock);
                FRequests.push_back(r);
            }
            std::string Text = FAnswer(r);
            const bool Close = Text.rfind(cCloseMark, 0) == 0;
            if (Close)
                Text.erase(0, std::string_view(cCloseMark).size());
            if (!Text.empty())
                send(c.Fd, Text.data(), Text.size(), MSG_NOSIGNAL);
            if (Close) {
                close(c.Fd);
                c.Fd = -1;
                ++FClosed;
                return;
            }
        }
    }

    static constexpr const char* cCloseMark = "\x01close\x01";

    static std::string LowerCase(std::string s) {
        for (auto& ch : s)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    }

    TAnswer FAnswer;
    int FListener = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<int> FConnections{0};
    std::atomic<int> FClosed{0};
    mutable std::mutex FLock;
    std::vector<TReceivedRequest> FRequests;
    std::thread FThread;
};

} // namespace ombrel::testing
