#include "PortTest.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ombrel {

bool IsPortFree(std::int32_t Port, bool TestLocalHost) {
    if (Port < 0 || Port > 65535)
        return false;
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    // Connections of an earlier run waiting out their close do not hold the port.
    int On = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &On, sizeof(On));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(Port));
    a.sin_addr.s_addr = htonl(TestLocalHost ? INADDR_LOOPBACK : INADDR_ANY);
    bool Free = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    close(s);
    return Free;
}

} // namespace ombrel
