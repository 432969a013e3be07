// The command line of ombrel-xapp: the application root, the library, the run mode switch and
// the switches the application reads itself (ports, no browser, service install and removal).
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace ombrel::xapp {

// A command line that cannot be used; the message says why.
class EUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TXAppOptions {
    std::string RootDirectory;
    std::string Library; // empty: the default places
    // The run mode handed to the library: "Master", "Service" (--ntservice) or "Debug" (-x).
    std::string ServerMode = "Master";
    // --help or -h: print the usage and run nothing.
    bool Help = false;
};

inline constexpr const char* cXAppUsage =
    "usage: ombrel-xapp --root DIR [--library PATH] [-x | --ntservice] [-dPORT] [-ePORT] [-nb]\n"
    "  --root DIR      the application root (its Ombrel.Ypk, Ombrel.ini and embedded database)\n"
    "  --library PATH  the application's library (default: DIR/libOmbrel.so, else ../lib/libOmbrel.so from the program)\n"
    "  -x              debug mode, talking to the development host; --ntservice: service mode\n"
    "  -dPORT, -ePORT  the HTTP and HTTPS ports (default: the configured ones, or free ones near them)\n"
    "  -nb             no browser\n";

// The arguments after the program name.
TXAppOptions ParseXAppOptions(const std::vector<std::string>& Args);

} // namespace ombrel::xapp
