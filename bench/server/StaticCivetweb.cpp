// The baseline of the web-method benchmark: civetweb serving the files of a folder with the
// options ombrel-host runs with (16 worker threads, no keep-alive), until SIGINT or SIGTERM.
//   static-civetweb DIR PORT
#include <civetweb.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t Stop = 0;

void OnSignal(int) { Stop = 1; }

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: static-civetweb DIR PORT\n");
        return 2;
    }
    std::string Ports = std::string("127.0.0.1:") + argv[2];
    const char* Options[] = {"document_root",     argv[1],       "listening_ports",
                             Ports.c_str(),       "num_threads", "16",
                             "enable_keep_alive", "no",          nullptr};
    mg_init_library(0);
    mg_callbacks Callbacks{};
    mg_context* Context = mg_start(&Callbacks, nullptr, Options);
    if (!Context) {
        std::fprintf(stderr, "static-civetweb: cannot listen on %s\n", Ports.c_str());
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!Stop)
        pause();
    mg_stop(Context);
    mg_exit_library();
    return 0;
}
