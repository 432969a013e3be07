/*
 * Loads the built library with dlopen and drives it through its exported functions, as a hosting
 * web server would. Each test hands a scenario to EXPECT_EXIT, which runs it in a child process.
 * The scenario lays out a temporary root, calls Load, checks the answers of the entry points, in
 * most cases the log too, then removes the root and leaves with code 0. A failed CHECK prints its
 * condition and leaves with code 1, so the parent sees the wrong exit code and reports the test as
 * failed.
 */
#include "FakeEcb.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace ombrel {
namespace {

using namespace ombrel::testing;
namespace fs = std::filesystem;

// Each scenario loads the library in a child process of its own: loading runs its start-up.
#define CHECK(Condition)                                                                                               \
    do {                                                                                                               \
        if (!(Condition)) {                                                                                            \
            std::fprintf(stderr, "failed: %s\n", #Condition);                                                          \
            std::_Exit(1);                                                                                             \
        }                                                                                                              \
    } while (0)

struct TLibrary {
    void* Handle;
    PFN_GETEXTENSIONVERSION GetExtensionVersion;
    PFN_HTTPEXTENSIONPROC HttpExtensionProc;
    PFN_TERMINATEEXTENSION TerminateExtension;
};

// Loads the library for Root and resolves its entry points. The environment variable has to be set
// before dlopen, since loading already runs the start-up. A missing export ends the child here, so
// the scenarios can call the three pointers without testing them.
TLibrary Load(const fs::path& Root) {
    setenv("OMBREL_ROOT_DIRECTORY", Root.c_str(), 1);
    // RTLD_NOW resolves the library's functions at once, so an undefined one fails here and not in
    // the middle of a scenario.
    TLibrary l{dlopen(OMBREL_LIBRARY, RTLD_NOW | RTLD_LOCAL), nullptr, nullptr, nullptr};
    CHECK(l.Handle);
    l.GetExtensionVersion = reinterpret_cast<PFN_GETEXTENSIONVERSION>(dlsym(l.Handle, "GetExtensionVersion"));
    l.HttpExtensionProc = reinterpret_cast<PFN_HTTPEXTENSIONPROC>(dlsym(l.Handle, "HttpExtensionProc"));
    l.TerminateExtension = reinterpret_cast<PFN_TERMINATEEXTENSION>(dlsym(l.Handle, "TerminateExtension"));
    CHECK(l.GetExtensionVersion && l.HttpExtensionProc && l.TerminateExtension);
    // An export that must be present, though no scenario calls it through a pointer.
    CHECK(dlsym(l.Handle, "EntryProc"));
    // Nothing else leaves the library.
    CHECK(!dlsym(l.Handle, "_ZN6ombrel7CatalogEv"));
    CHECK(!dlsym(l.Handle, "_ZN6ombrel4XAppEv"));
    return l;
}

// Gives an empty directory of its own to each scenario: the process id separates parallel runs,
// Name separates the scenarios. Leftovers of an earlier process with the same id are removed
// first.
fs::path NewRoot(const char* Name) {
    fs::path Root = fs::temp_directory_path() / ("ombrel-exports-" + std::to_string(getpid()) + "-" + Name);
    fs::remove_all(Root);
    fs::create_directories(Root);
    return Root;
}

// A fresh root holding the minimal application.
fs::path MinimalRoot(const char* Name) {
    fs::path Root = NewRoot(Name);
    fs::copy(OMBREL_MINIMAL_ROOT, Root, fs::copy_options::recursive);
    return Root;
}

// Joins the files of the Log folder in whatever order the directory gives them, so callers search
// for single lines and not for a sequence. The iterator throws when the folder does not exist.
std::string ReadLog(const fs::path& Root) {
    std::string Text;
    for (const auto& f : fs::directory_iterator(Root / "Log")) {
        std::ifstream In(f.path());
        Text += std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    }
    return Text;
}

void ServeMinimalRoot() {
    fs::path Root = MinimalRoot("good");
    TLibrary l = Load(Root);
    HSE_VERSION_INFO Version{};
    CHECK(l.GetExtensionVersion(&Version));
    CHECK(std::string(Version.lpszExtensionDesc) == "Ombrel");

    TFakeEcb Test;
    Test.Query = "cls=test";
    // Refresh comes last before the call, because the block holds pointers into the fields set
    // above.
    CHECK(l.HttpExtensionProc(Test.Refresh()) == HSE_STATUS_SUCCESS);
    CHECK(Test.Status == "200 OK");
    CHECK(Test.Output.empty());

    TFakeEcb Unknown;
    Unknown.Path = "/nothing";
    Unknown.Query = "cls=zzz";
    // An unknown class is still a success for the host: the error page is the answer, and the
    // export's return value tells just that the request was dealt with.
    CHECK(l.HttpExtensionProc(Unknown.Refresh()) == HSE_STATUS_SUCCESS);
    CHECK(Unknown.Output.find("The resource cannot be found") != std::string::npos);

    // Shut down before reading the log; the line about the completed shutdown is looked for below.
    CHECK(l.TerminateExtension(0));
    std::string Log = ReadLog(Root);
    CHECK(Log.find("INFO  Catalog initialization complete") != std::string::npos);
    CHECK(Log.find("INFO  XApp Shutdown Completed.") != std::string::npos);
    fs::remove_all(Root);
    // _Exit leaves without running static destructors or exit handlers, and its 0 is the code that
    // EXPECT_EXIT waits for.
    std::_Exit(0);
}

// A start that fails is told in three places: GetExtensionVersion returns false with the message
// as description, later requests get 503, and the log holds the same text as FATAL.
void RootWithoutArchive() {
    fs::path Root = NewRoot("empty");
    TLibrary l = Load(Root);
    HSE_VERSION_INFO Version{};
    CHECK(!l.GetExtensionVersion(&Version));
    std::string Expected = "YPK file \"" + (Root / "Ombrel.Ypk").string() + "\" not found! The XApp will now terminate";
    CHECK(std::string(Version.lpszExtensionDesc) == Expected);
    TFakeEcb Any;
    // The host may go on sending requests after the failed start, so the export has to answer them
    // and not fail.
    CHECK(l.HttpExtensionProc(Any.Refresh()) == HSE_STATUS_SUCCESS);
    CHECK(Any.Status == "503 Service Unavailable");
    CHECK(ReadLog(Root).find("FATAL " + Expected) != std::string::npos);
    fs::remove_all(Root);
    std::_Exit(0);
}

// A request whose host raises from its callbacks: the export answers the host's failure value and
// logs what it caught, naming itself.
void HostThatRaises() {
    fs::path Root = MinimalRoot("raises");
    TLibrary l = Load(Root);
    HSE_VERSION_INFO Version{};
    CHECK(l.GetExtensionVersion(&Version));
    TFakeEcb Test;
    Test.Query = "cls=test";
    // The callbacks are replaced after Refresh, which would otherwise put the fake's own ones
    // back.
    EXTENSION_CONTROL_BLOCK* Ecb = Test.Refresh();
    Ecb->ServerSupportFunction = [](HCONN, uint32_t, void*, uint32_t*, void*) -> ISAPI_BOOL {
        throw std::runtime_error("the host's callback raised");
    };
    Ecb->WriteClient = [](HCONN, const void*, uint32_t*, uint32_t) -> ISAPI_BOOL {
        throw std::runtime_error("the host's callback raised");
    };
    CHECK(l.HttpExtensionProc(Ecb) == 0);
    CHECK(l.TerminateExtension(0));
    std::string Log = ReadLog(Root);
    CHECK(Log.find("EntryProc failed") != std::string::npos);
    CHECK(Log.find("the host's callback raised") != std::string::npos);
    fs::remove_all(Root);
    std::_Exit(0);
}

// The folder block for a hosting application: the sized form writes it only where it fits.
void PluginConfiguration() {
    fs::path Root = MinimalRoot("conf");
    TLibrary l = Load(Root);
    using TPluginConfProc = void (*)(char*);
    using TPluginConfProcEx = int32_t (*)(char*, uint32_t);
    // Looked up here and not in Load, since this scenario alone needs them.
    auto PluginConfProc = reinterpret_cast<TPluginConfProc>(dlsym(l.Handle, "PluginConfProc"));
    auto PluginConfProcEx = reinterpret_cast<TPluginConfProcEx>(dlsym(l.Handle, "PluginConfProcEx"));
    CHECK(PluginConfProc && PluginConfProcEx);
    std::string Expected = "<Directory!@~#$\"" + Root.string() + "\">\r\n";
    // The plain form is given no size, so the buffer is made generously large. The x filling means
    // that the end of the text found below comes from a NUL the function wrote.
    std::vector<char> Full(8192, 'x');
    PluginConfProc(Full.data());
    std::string Block = Full.data();
    CHECK(Block.rfind(Expected, 0) == 0);
    CHECK(Block.find("    SetHandler!@~#$ombrel\r\n</Directory>!@~#$\r\n") != std::string::npos);
    const uint32_t Length = static_cast<uint32_t>(Block.size());
    CHECK(PluginConfProcEx(nullptr, 0) == static_cast<int32_t>(Length));
    // The sizes surround the limit: Length holds the text but not its NUL and must be refused,
    // Length + 1 is the smallest that fits. The return value is Length each time, so a caller can
    // ask with a null buffer, allocate one byte more and call again.
    for (uint32_t Size : {0u, 1u, Length, Length + 1}) {
        std::vector<char> Buffer(Length + 8, 'x');
        CHECK(PluginConfProcEx(Buffer.data(), Size) == static_cast<int32_t>(Length));
        if (Size > Length) {
            CHECK(std::string(Buffer.data()) == Block);
        } else {
            // Nothing written, not even the terminating NUL.
            CHECK(Buffer[0] == 'x' && Buffer[Length] == 'x');
        }
    }
    l.TerminateExtension(0);
    fs::remove_all(Root);
    std::_Exit(0);
}

// The empty pattern accepts anything on stderr, so the exit code alone decides.
TEST(Exports, PluginConfigurationFitsItsBuffer) {
    EXPECT_EXIT(PluginConfiguration(), ::testing::ExitedWithCode(0), "");
}

TEST(Exports, LoadedLibraryServesThroughItsEntryPoints) {
    EXPECT_EXIT(ServeMinimalRoot(), ::testing::ExitedWithCode(0), "");
}

TEST(Exports, AnExceptionInsideARequestIsLoggedAndAnswered) {
    EXPECT_EXIT(HostThatRaises(), ::testing::ExitedWithCode(0), "");
}

TEST(Exports, FailedStartIsReportedToTheHost) { EXPECT_EXIT(RootWithoutArchive(), ::testing::ExitedWithCode(0), ""); }

} // namespace
} // namespace ombrel
