// The command line of ombrel-host and where it finds the library it serves.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace ombrel::host {

// A command line that cannot be used; the message says why.
class EUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct THostOptions {
    std::string RootDirectory;
    int Port = 8080;
    std::string Address = "127.0.0.1";
    std::string Library; // empty: the default places
    // Connections served at once, one worker thread each; more wait in a short queue, and idle
    // kept connections are closed for them.
    int Threads = 128;
    // Seconds a client has to send a request's headers, and to start the next one on a kept
    // connection.
    int RequestTimeout = 5;
    int KeepAliveTimeout = 5;
    // Bytes per second a body must keep up on average once RequestTimeout has passed.
    int MinBodyRate = 1000;
    // Seconds a request's body may take at most, from its head.
    int BodyTimeout = 60;
};

inline constexpr const char* cHostUsage =
    "usage: ombrel-host --root DIR [--port N] [--address ADDR] [--library PATH] [--threads N]\n"
    "                   [--request-timeout SECONDS] [--keep-alive-timeout SECONDS]\n"
    "                   [--min-body-rate BYTES_PER_SECOND] [--body-timeout SECONDS]\n";

// The arguments after the program name.
THostOptions ParseHostOptions(const std::vector<std::string>& Args);

// The library --library names, else libOmbrel.so in the root directory when it is there, else
// ../lib/libOmbrel.so relative to the program's folder.
std::filesystem::path ResolveLibraryPath(const THostOptions& Options, const std::filesystem::path& ProgramDir);

// The civetweb listening-port text for an address and port ("[::1]:8080" for IPv6).
std::string ListeningPort(const std::string& Address, int Port);

// Why a listening socket cannot be bound to the address and port, in the system's words
// ("Address already in use", with what to do), or "" when one can be now.
std::string ListenFailure(const std::string& Address, int Port);

} // namespace ombrel::host
