// The baseline of the server benchmarks: civetweb with ombrel-host's listener options (128 worker
// threads, keep-alive, the same time-outs) serving the files of a folder, "{}" from memory at
// /memory.json (a request handler: no file system) and, for each REPLY file given, its bytes (a
// whole HTTP reply, head and body, recorded from another server) from memory at /<its name>, until
// SIGINT or SIGTERM.
//   static-civetweb DIR PORT [REPLY...]
#include <civetweb.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <string>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t Stop = 0;

void OnSignal(int) { Stop = 1; }

int AnswerFromMemory(mg_connection* Conn, void*) {
    static const char Reply[] = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
    mg_write(Conn, Reply, std::strlen(Reply));
    return 200;
}

// The recorded reply, sent as it is.
int AnswerRecorded(mg_connection* Conn, void* Reply) {
    const auto* Bytes = static_cast<const std::string*>(Reply);
    mg_write(Conn, Bytes->data(), Bytes->size());
    return 200;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: static-civetweb DIR PORT [REPLY...]\n");
        return 2;
    }
    // Each recorded reply and the path it answers; a list keeps their addresses for the handlers.
    std::list<std::pair<std::string, std::string>> Recorded;
    for (int I = 3; I < argc; ++I) {
        std::ifstream In(argv[I], std::ios::binary);
        if (!In) {
            std::fprintf(stderr, "static-civetweb: cannot read %s\n", argv[I]);
            return 1;
        }
        Recorded.emplace_back("/" + std::filesystem::path(argv[I]).filename().string() + "$",
                              std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()));
    }
    std::string Ports = std::string("127.0.0.1:") + argv[2];
    const char* Options[] = {"document_root",
                             argv[1],
                             "listening_ports",
                             Ports.c_str(),
                             "num_threads",
                             "128",
                             "enable_keep_alive",
                             "yes",
                             "request_timeout_ms",
                             "5000",
                             "keep_alive_timeout_ms",
                             "5000",
                             "tcp_nodelay",
                             "1",
                             nullptr};
    mg_init_library(0);
    mg_callbacks Callbacks{};
    mg_context* Context = mg_start(&Callbacks, nullptr, Options);
    if (!Context) {
        std::fprintf(stderr, "static-civetweb: cannot listen on %s\n", Ports.c_str());
        return 1;
    }
    mg_set_request_handler(Context, "/memory.json$", AnswerFromMemory, nullptr);
    for (auto& [Path, Reply] : Recorded)
        mg_set_request_handler(Context, Path.c_str(), AnswerRecorded, &Reply);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!Stop)
        pause();
    mg_stop(Context);
    mg_exit_library();
    return 0;
}
