#include "HostOptions.h"

#include <charconv>

namespace ombrel::host {

namespace fs = std::filesystem;

THostOptions ParseHostOptions(const std::vector<std::string>& Args) {
    THostOptions Options;
    bool HaveRoot = false;
    for (std::size_t i = 0; i < Args.size(); ++i) {
        const std::string& Arg = Args[i];
        if (Arg != "--root" && Arg != "--port" && Arg != "--address" && Arg != "--library")
            throw EUsageError("unknown argument \"" + Arg + "\"");
        if (i + 1 >= Args.size())
            throw EUsageError(Arg + " needs a value");
        const std::string& Value = Args[++i];
        if (Arg == "--root") {
            if (Value.empty())
                throw EUsageError("--root needs a folder");
            Options.RootDirectory = Value;
            HaveRoot = true;
        } else if (Arg == "--port") {
            int Port = 0;
            auto [End, Error] = std::from_chars(Value.data(), Value.data() + Value.size(), Port);
            if (Error != std::errc() || End != Value.data() + Value.size() || Port < 1 || Port > 65535)
                throw EUsageError("--port needs a number from 1 to 65535");
            Options.Port = Port;
        } else if (Arg == "--address") {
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

} // namespace ombrel::host
