/*
 * Turns the command line into THostOptions, picks the library file to serve, and words the
 * listening address for civetweb. Any unusable argument ends parsing with EUsageError, so a
 * returned THostOptions has its root set and its given numbers in range. The functions share no
 * state; ListenFailure tries the address and port on a socket of its own to explain why listening
 * fails.
 */
#include "HostOptions.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace ombrel::host {

namespace fs = std::filesystem;

namespace {

// Value as a whole number from Low to High, else a usage error naming the option.
int Number(const std::string& Option, const std::string& Value, int Low, int High) {
    int Result = 0;
    // from_chars skips no blanks and stops at the first character that is no digit, so "80x"
    // parses as 80 but leaves End short of the value's end and is refused, as are an empty value
    // and one too large for int.
    auto [End, Error] = std::from_chars(Value.data(), Value.data() + Value.size(), Result);
    if (Error != std::errc() || End != Value.data() + Value.size() || Result < Low || Result > High)
        throw EUsageError(Option + " needs a number from " + std::to_string(Low) + " to " + std::to_string(High));
    return Result;
}

} // namespace

THostOptions ParseHostOptions(const std::vector<std::string>& Args) {
    THostOptions Options;
    bool HaveRoot = false;
    for (std::size_t i = 0; i < Args.size(); ++i) {
        const std::string& Arg = Args[i];
        if (Arg != "--root" && Arg != "--port" && Arg != "--address" && Arg != "--library" && Arg != "--threads" &&
            Arg != "--request-timeout" && Arg != "--keep-alive-timeout" && Arg != "--min-body-rate" &&
            Arg != "--body-timeout")
            throw EUsageError("unknown argument \"" + Arg + "\"");
        if (i + 1 >= Args.size())
            throw EUsageError(Arg + " needs a value");
        // The increment steps over the value, so the loop's own step lands on the next option; an
        // option given twice keeps its last value.
        const std::string& Value = Args[++i];
        if (Arg == "--root") {
            if (Value.empty())
                throw EUsageError("--root needs a folder");
            Options.RootDirectory = Value;
            HaveRoot = true;
        } else if (Arg == "--port") {
            Options.Port = Number(Arg, Value, 1, 65535);
        } else if (Arg == "--threads") {
            Options.Threads = Number(Arg, Value, 1, 4096);
        } else if (Arg == "--request-timeout") {
            Options.RequestTimeout = Number(Arg, Value, 1, 3600);
        } else if (Arg == "--keep-alive-timeout") {
            Options.KeepAliveTimeout = Number(Arg, Value, 1, 3600);
        } else if (Arg == "--body-timeout") {
            Options.BodyTimeout = Number(Arg, Value, 1, 3600);
        } else if (Arg == "--min-body-rate") {
            Options.MinBodyRate = Number(Arg, Value, 0, 1 << 30);
        } else if (Arg == "--address") {
            // ListeningPort adds the brackets for IPv6 itself, and civetweb separates its ports by
            // commas, so neither may come in with the address. Whether it is a numeric address
            // shows only in ListenFailure.
            if (Value.empty() || Value.find_first_of(" ,[]") != std::string::npos)
                throw EUsageError("--address needs an IP address");
            Options.Address = Value;
        } else {
            Options.Library = Value;
        }
    }
    if (!HaveRoot)
        throw EUsageError("--root is required");
    return Options;
}

fs::path ResolveLibraryPath(const THostOptions& Options, const fs::path& ProgramDir) {
    // A path given by --library is returned without looking whether it exists, as is the last
    // default.
    if (!Options.Library.empty())
        return Options.Library;
    fs::path InRoot = fs::path(Options.RootDirectory) / "libOmbrel.so";
    if (fs::exists(InRoot))
        return InRoot;
    return ProgramDir / ".." / "lib" / "libOmbrel.so";
}

std::string ListeningPort(const std::string& Address, int Port) {
    std::string Host = Address.find(':') != std::string::npos ? "[" + Address + "]" : Address;
    return Host + ":" + std::to_string(Port);
}

std::string ListenFailure(const std::string& Address, int Port) {
    addrinfo Hints{};
    // Numeric only: no name lookup can delay this, and a host name such as "localhost" returns the
    // resolver's error text.
    Hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    Hints.ai_socktype = SOCK_STREAM;
    addrinfo* Found = nullptr;
    if (int Error = getaddrinfo(Address.c_str(), std::to_string(Port).c_str(), &Hints, &Found); Error != 0)
        return gai_strerror(Error);
    std::string Failure;
    int Socket = socket(Found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Without SO_REUSEADDR, connections of an earlier run still in TIME_WAIT would make bind fail
    // though no program listens there.
    const int On = 1;
    if (Socket < 0 || setsockopt(Socket, SOL_SOCKET, SO_REUSEADDR, &On, sizeof On) != 0 ||
        bind(Socket, Found->ai_addr, Found->ai_addrlen) != 0)
        Failure = errno == EADDRINUSE ? std::string(std::strerror(errno)) +
                                            " (another program serves that port: choose another with --port, or "
                                            "stop that one)"
                                      : std::strerror(errno);
    // Failure is already built from errno here, since close may change it.
    if (Socket >= 0)
        close(Socket);
    freeaddrinfo(Found);
    return Failure;
}

} // namespace ombrel::host
