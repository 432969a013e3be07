/*
 * Checks how a command line becomes the host's settings, and how a library path and a printable
 * address are derived from such settings. Good and bad argument lists go straight to the parser,
 * which answers with filled options or throws EUsageError. The path test fills the options by hand
 * and uses a real directory, because the answer depends on which files exist.
 */
#include "HostOptions.h"

#include <gtest/gtest.h>

#include <fstream>

namespace ombrel::host {
namespace {

namespace fs = std::filesystem;

// The first parse names only the root, so the other values are the defaults. The second gives each
// option a value that differs from its default, so one that is accepted but not stored fails here.
TEST(HostOptions, DefaultsAndEveryOption) {
    auto o = ParseHostOptions({"--root", "/srv/app"});
    EXPECT_EQ(o.RootDirectory, "/srv/app");
    EXPECT_EQ(o.Port, 8080);
    EXPECT_EQ(o.Address, "127.0.0.1");
    EXPECT_EQ(o.Library, "");
    EXPECT_EQ(o.Threads, 128);
    EXPECT_EQ(o.RequestTimeout, 5);
    EXPECT_EQ(o.KeepAliveTimeout, 5);
    EXPECT_EQ(o.MinBodyRate, 1000);
    EXPECT_EQ(o.BodyTimeout, 60);
    o = ParseHostOptions({"--port", "9000", "--address", "::1", "--library", "/x/lib.so", "--root", "r", "--threads",
                          "8", "--request-timeout", "2", "--keep-alive-timeout", "3", "--min-body-rate", "0",
                          "--body-timeout", "20"});
    EXPECT_EQ(o.BodyTimeout, 20);
    EXPECT_EQ(o.Threads, 8);
    EXPECT_EQ(o.RequestTimeout, 2);
    EXPECT_EQ(o.KeepAliveTimeout, 3);
    EXPECT_EQ(o.MinBodyRate, 0);
    EXPECT_EQ(o.Port, 9000);
    EXPECT_EQ(o.Address, "::1");
    EXPECT_EQ(o.Library, "/x/lib.so");
    EXPECT_EQ(o.RootDirectory, "r");
}

// Several rows sit just past a limit: port 65536 is one more than 16 bits hold, and a body timeout
// of 3601 is refused. Zero is refused for threads and timeouts, though a minimum body rate of 0 is
// accepted above.
TEST(HostOptions, BadCommandLinesAreRefused) {
    for (const auto& Args : std::vector<std::vector<std::string>>{
             {},
             {"--port", "80"},
             {"--root"},
             {"--root", ""},
             {"--root", "r", "--port", "0"},
             {"--root", "r", "--port", "65536"},
             {"--root", "r", "--port", "80x"},
             {"--root", "r", "--port", "-1"},
             {"--root", "r", "--address", "1.2.3.4,5.6.7.8"},
             {"--root", "r", "--verbose"},
             {"--root", "r", "--threads", "0"},
             {"--root", "r", "--threads", "many"},
             {"--root", "r", "--request-timeout", "0"},
             {"--root", "r", "--keep-alive-timeout", "-5"},
             {"--root", "r", "--min-body-rate", "-1"},
             {"--root", "r", "--body-timeout", "0"},
             {"--root", "r", "--body-timeout", "3601"},
         })
        EXPECT_THROW(ParseHostOptions(Args), EUsageError) << ::testing::PrintToString(Args);
}

TEST(HostOptions, LibraryIsNamedThenInTheRootThenBesideTheProgram) {
    // The process id in the name keeps test programs running at the same time out of each other's
    // directory.
    fs::path Root = fs::temp_directory_path() / ("ombrel-host-options-" + std::to_string(getpid()));
    fs::create_directories(Root);
    THostOptions o;
    o.RootDirectory = Root.string();
    // The root is still empty, so the last choice applies. Paths compare as text, so the ".." must
    // stay in the result.
    EXPECT_EQ(ResolveLibraryPath(o, "/opt/ombrel/bin"), fs::path("/opt/ombrel/bin/../lib/libOmbrel.so"));
    // An empty file is enough to be chosen.
    std::ofstream(Root / "libOmbrel.so") << "";
    EXPECT_EQ(ResolveLibraryPath(o, "/opt/ombrel/bin"), Root / "libOmbrel.so");
    // The named library wins although the root still holds one.
    o.Library = "/elsewhere/libOmbrel.so";
    EXPECT_EQ(ResolveLibraryPath(o, "/opt/ombrel/bin"), fs::path("/elsewhere/libOmbrel.so"));
    fs::remove_all(Root);
}

// Without brackets the port could not be told from the colons of an IPv6 address.
TEST(HostOptions, ListeningPortBracketsIPv6) {
    EXPECT_EQ(ListeningPort("127.0.0.1", 80), "127.0.0.1:80");
    EXPECT_EQ(ListeningPort("::1", 8080), "[::1]:8080");
}

} // namespace
} // namespace ombrel::host
