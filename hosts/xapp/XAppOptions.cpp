/*
 * Turns the argument list into a TXAppOptions in one pass from left to right. The first argument
 * that cannot be used ends the pass with EUsageError, and a help switch ends it at once with the
 * options gathered so far. The root is checked after the pass, so help needs none.
 */
#include "XAppOptions.h"

#include <strings.h>

namespace ombrel::xapp {

namespace {

bool Is(const std::string& Arg, const char* Switch) { return strcasecmp(Arg.c_str(), Switch) == 0; }

// -dPORT and -ePORT (any letter case); the application reads the number itself.
bool IsPortSwitch(const std::string& Arg) {
    // The size test refuses a bare "-d" (2 characters); "-dabc" passes, as what follows the letter
    // is not looked at here.
    return Arg.size() > 2 && Arg[0] == '-' && (Arg[1] == 'd' || Arg[1] == 'D' || Arg[1] == 'e' || Arg[1] == 'E');
}

} // namespace

TXAppOptions ParseXAppOptions(const std::vector<std::string>& Args) {
    TXAppOptions Options;
    bool ModeGiven = false;
    auto SetMode = [&](const char* Mode) {
        if (ModeGiven)
            throw EUsageError("-x and --ntservice exclude each other");
        Options.ServerMode = Mode;
        ModeGiven = true;
    };
    for (std::size_t i = 0; i < Args.size(); ++i) {
        const std::string& Arg = Args[i];
        if (Arg == "--help" || Arg == "-h") {
            Options.Help = true;
            return Options;
        }
        if (Arg == "--root" || Arg == "--library") {
            // The next argument is taken as the value even when it starts with a dash; ++i then
            // keeps the loop from reading it as a switch.
            if (i + 1 >= Args.size() || Args[i + 1].empty())
                throw EUsageError(Arg + " needs a value");
            (Arg == "--root" ? Options.RootDirectory : Options.Library) = Args[++i];
        } else if (Is(Arg, "-x")) {
            SetMode("Debug");
        } else if (Is(Arg, "--ntservice")) {
            SetMode("Service");
        } else if (Is(Arg, "-Z")) {
            throw EUsageError("-Z is the worker of Apache's serving process; ombrel-xapp starts it itself");
        } else if (!IsPortSwitch(Arg) && !Is(Arg, "-nb") && !Is(Arg, "-i") && !Is(Arg, "-u")) {
            throw EUsageError("unknown argument \"" + Arg + "\"");
        }
    }
    if (Options.RootDirectory.empty())
        throw EUsageError("--root is required");
    return Options;
}

} // namespace ombrel::xapp
