// ombrel-test-port [--hold-while PID]: prints a loopback port claimed from the tests' allocator
// (TestPorts.h), for the scripts that start servers. With --hold-while a child in the background
// keeps the claim until something listens on the port, process PID ends or five minutes pass;
// without it the claim ends with this program.
#include "TestPorts.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    using namespace std::chrono_literals;
    pid_t Watched = 0;
    if (argc == 3 && std::strcmp(argv[1], "--hold-while") == 0)
        Watched = static_cast<pid_t>(std::atoi(argv[2]));
    if (argc != 1 && Watched <= 0) {
        std::fprintf(stderr, "usage: ombrel-test-port [--hold-while PID]\n");
        return 2;
    }
    int Claim = -1;
    int Port = 0;
    try {
        Port = ombrel::host::testing::ClaimPort(Claim);
    } catch (const std::exception& E) {
        std::fprintf(stderr, "ombrel-test-port: %s\n", E.what());
        return 1;
    }
    if (Watched > 0) {
        const pid_t Holder = fork();
        if (Holder < 0) {
            std::perror("ombrel-test-port: fork");
            return 1;
        }
        if (Holder == 0) {
            // Detached, so the caller's $(...) ends at once and its group's signals miss the holder.
            setsid();
            const int Null = open("/dev/null", O_RDWR);
            dup2(Null, 0);
            dup2(Null, 1);
            dup2(Null, 2);
            const auto Until = std::chrono::steady_clock::now() + 300s;
            while (!ombrel::host::testing::PortListening(Port) && kill(Watched, 0) == 0 &&
                   std::chrono::steady_clock::now() < Until)
                std::this_thread::sleep_for(100ms);
            return 0;
        }
    }
    std::printf("%d\n", Port);
    return 0;
}
