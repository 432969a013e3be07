/*
 * Runs ParseXAppOptions over tables of command lines. The first test checks the options that come
 * out of accepted lines and how help combines with other switches; the second checks that refused
 * lines throw EUsageError with a message that names the reason.
 */
#include "XAppOptions.h"

#include <gtest/gtest.h>

namespace ombrel::xapp {
namespace {

TEST(XAppOptions, RunModeSwitches) {
    struct Case {
        std::vector<std::string> Args;
        const char* Mode;
    };
    for (const auto& [Args, Mode] : std::vector<Case>{
             {{"--root", "/r"}, "Master"},
             {{"--root", "/r", "-x"}, "Debug"},
             {{"-X", "--root", "/r"}, "Debug"},
             {{"--root", "/r", "--ntservice", "-d8080", "-E8443", "-nb"}, "Service"},
             // The application reads these itself ("-dabc" keeps its port; -i and -u skip the port test).
             {{"--root", "/r", "-dabc", "-i", "-U"}, "Master"},
         }) {
        TXAppOptions Options = ParseXAppOptions(Args);
        EXPECT_EQ(Options.ServerMode, Mode) << Args.back();
        EXPECT_EQ(Options.RootDirectory, "/r");
    }
    EXPECT_EQ(ParseXAppOptions({"--root", "/r", "--library", "/l/libOmbrel.so"}).Library, "/l/libOmbrel.so");
    // Asking for help needs nothing else; a switch before it that cannot run is still refused.
    for (const std::vector<std::string>& Args : std::vector<std::vector<std::string>>{
             {"--help"}, {"-h"}, {"--root", "/r", "--help"}, {"-Z", "--help"}, {"--help", "-Z"}}) {
        // The order decides: with -Z first the parser throws before it reaches --help, while
        // {"--help", "-Z"} returns at --help and never reads -Z. Only the first argument is tested
        // here, so that last line counts as accepted.
        if (Args.front() == "-Z") {
            EXPECT_THROW(ParseXAppOptions(Args), EUsageError);
            continue;
        }
        EXPECT_TRUE(ParseXAppOptions(Args).Help) << Args.front();
    }
    EXPECT_FALSE(ParseXAppOptions({"--root", "/r"}).Help);
}

TEST(XAppOptions, RefusedCommandLines) {
    struct Case {
        std::vector<std::string> Args;
        const char* Message;
    };
    // "-d" has no port after its letter, so it is no port switch and ends as an unknown argument.
    // "--port" is refused before its "80" is read.
    for (const auto& [Args, Message] : std::vector<Case>{
             {{}, "--root is required"},
             {{"--root"}, "--root needs a value"},
             {{"--root", ""}, "--root needs a value"},
             {{"--root", "/r", "--library"}, "--library needs a value"},
             {{"--root", "/r", "-Z"}, "-Z is the worker"},
             {{"--root", "/r", "-z"}, "-Z is the worker"},
             {{"--root", "/r", "-x", "--ntservice"}, "exclude each other"},
             {{"--root", "/r", "-d"}, "unknown argument \"-d\""},
             {{"--root", "/r", "--port", "80"}, "unknown argument \"--port\""},
         }) {
        try {
            ParseXAppOptions(Args);
            ADD_FAILURE() << "accepted: " << Message;
        } catch (const EUsageError& E) {
            // Message is only a part of the expected text, so the rest of the wording may change
            // without breaking the row.
            EXPECT_NE(std::string(E.what()).find(Message), std::string::npos) << E.what();
        }
    }
}

} // namespace
} // namespace ombrel::xapp
