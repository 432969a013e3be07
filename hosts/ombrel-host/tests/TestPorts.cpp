#include "TestPorts.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace ombrel::host::testing {

namespace {

// The allocator's range: from here up to the first ephemeral port.
constexpr int cFirstPort = 10000;

int FirstEphemeralPort() {
    std::ifstream Range("/proc/sys/net/ipv4/ip_local_port_range");
    int Low = 0;
    return Range >> Low && Low > cFirstPort ? Low : 32768;
}

// Binds the abstract socket that stands for Port; -1 when another holder has it.
int ClaimSocket(int Port) {
    const int Socket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Socket < 0)
        throw std::runtime_error(std::string("no socket for a port claim: ") + std::strerror(errno));
    const std::string Name = "ombrel-test-port-" + std::to_string(Port);
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    std::memcpy(Address.sun_path + 1, Name.data(), Name.size()); // sun_path[0] == 0: the abstract namespace
    const auto Length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + Name.size());
    if (bind(Socket, reinterpret_cast<sockaddr*>(&Address), Length) != 0) {
        close(Socket);
        return -1;
    }
    return Socket;
}

} // namespace

bool PortTaken(int Port) {
    const int Socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_port = htons(static_cast<uint16_t>(Port));
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Without SO_REUSEADDR: a port whose last connections still linger counts as taken.
    const bool Taken = bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0;
    close(Socket);
    return Taken;
}

bool PortListening(int Port) {
    // Lines of "sl local_address rem_address st ...": the local port in hex after the address, the
    // state 0A for a listening socket.
    for (const char* Table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream In(Table);
        std::string Line;
        std::getline(In, Line);
        while (std::getline(In, Line)) {
            std::istringstream Fields(Line);
            std::string Slot, Local, Remote, State;
            if (!(Fields >> Slot >> Local >> Remote >> State))
                continue;
            const std::size_t Colon = Local.rfind(':');
            if (State == "0A" && Colon != std::string::npos &&
                std::strtol(Local.c_str() + Colon + 1, nullptr, 16) == Port)
                return true;
        }
    }
    return false;
}

int ClaimPort(int& Claim) {
    const int End = FirstEphemeralPort();
    const int Count = End - cFirstPort;
    std::random_device Random;
    const int Start = static_cast<int>(Random() % static_cast<unsigned>(Count));
    for (int Step = 0; Step < Count; ++Step) {
        const int Port = cFirstPort + (Start + Step) % Count;
        Claim = ClaimSocket(Port);
        if (Claim < 0)
            continue;
        if (!PortTaken(Port))
            return Port;
        close(Claim);
    }
    Claim = -1;
    throw std::runtime_error("no free port from " + std::to_string(cFirstPort) + " to " + std::to_string(End - 1));
}

int FreePort() {
    static std::mutex Lock;
    static std::vector<int> Claims; // held until the process ends
    int Claim = -1;
    const int Port = ClaimPort(Claim);
    const std::lock_guard Guard(Lock);
    Claims.push_back(Claim);
    return Port;
}

} // namespace ombrel::host::testing
