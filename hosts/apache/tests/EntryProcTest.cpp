#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace ombrel {
namespace {

namespace fs = std::filesystem;

// Apache's HTTP_INTERNAL_SERVER_ERROR.
constexpr int cInternalServerError = 500;

// libOmbrel.so on an Apache plug-in root, loaded in a child process (loading runs its start-up)
// without Apache in the process: binding the request fails, so the request raised.
TEST(ApacheEntryProc, RequestThatRaisedAnswers500NotOK) {
    fs::path Root = fs::temp_directory_path() / ("ombrel-apache-entry-" + std::to_string(getpid()));
    fs::remove_all(Root);
    fs::copy(OMBREL_APACHE_ROOT, Root, fs::copy_options::recursive);
    pid_t Pid = fork();
    if (Pid == 0) {
        setenv("OMBREL_ROOT_DIRECTORY", Root.c_str(), 1);
        void* Library = dlopen(OMBREL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        auto EntryProc = Library ? reinterpret_cast<int32_t (*)(void*)>(dlsym(Library, "EntryProc")) : nullptr;
        if (!EntryProc)
            _exit(100);
        int Request[64] = {};
        int32_t First = EntryProc(Request);
        int32_t Second = EntryProc(Request); // binding is tried again, and fails again
        _exit(First == cInternalServerError && Second == cInternalServerError ? 0 : 101);
    }
    int Status = 0;
    waitpid(Pid, &Status, 0);
    fs::remove_all(Root);
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 0);
}

} // namespace
} // namespace ombrel
