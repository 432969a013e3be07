// The markers of calls into supplier plug-ins: present while a call is in, gone after it, left
// behind by a process that ended inside a call (in their fatal form when a fatal signal inside the
// call ended it), and unreadable ones removed.

#include "SupplierCallMarkers.h"

#include <TempFolder.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ombrel {
namespace {

namespace fs = std::filesystem;

// A folder of its own per case, in one folder of the program removed when it ends (a forked child
// leaves by _exit).
fs::path FreshFolder(const std::string& Name) {
    static const ombrel::testing::TempFolder Folders;
    const fs::path Folder = fs::path(Folders.Path()) / Name;
    fs::remove_all(Folder);
    return Folder;
}

std::vector<std::string> Files(const fs::path& Folder) {
    std::vector<std::string> Names;
    std::error_code Error;
    for (fs::directory_iterator It(Folder, Error), End; !Error && It != End; It.increment(Error))
        Names.push_back(It->path().filename().string());
    return Names;
}

void Write(const fs::path& File, const std::string& Text) {
    fs::create_directories(File.parent_path());
    std::ofstream(File, std::ios::binary) << Text;
}

// A marker name of this process's id with a start time no process of that id has.
std::string EndedProcessName(int Sequence, const std::string& Ending = ".call") {
    return std::to_string(getpid()) + "-0-" + std::to_string(Sequence) + Ending;
}

TEST(SupplierCallMarkers, AbsentWhileNoCallIsIn) {
    TSupplierCallMarkers Markers(FreshFolder("absent"));
    EXPECT_TRUE(Markers.LeftBehind().empty());
    Markers.Enter("{G-B}", "StubB");
    Markers.Leave("{G-B}");
    EXPECT_TRUE(Files(Markers.Folder()).empty());
    EXPECT_TRUE(Markers.LeftBehind().empty());
}

TEST(SupplierCallMarkers, OneFilePerSupplierUntilItsLastCallLeaves) {
    TSupplierCallMarkers Markers(FreshFolder("present"));
    Markers.Enter("{G-A}", "StubA");
    Markers.Enter("{G-B}", "StubB");
    Markers.Enter("{G-B}", "StubB");
    EXPECT_EQ(Files(Markers.Folder()).size(), 2u);
    // This process runs: its markers are no crash.
    EXPECT_TRUE(Markers.LeftBehind().empty());
    Markers.Leave("{G-B}");
    EXPECT_EQ(Files(Markers.Folder()).size(), 2u);
    Markers.Leave("{G-B}");
    Markers.Leave("{G-A}");
    EXPECT_TRUE(Files(Markers.Folder()).empty());
}

TEST(SupplierCallMarkers, AProcessThatEndedInACallLeavesItsSupplierBehind) {
    const fs::path Folder = FreshFolder("ended");
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        TSupplierCallMarkers Markers(Folder);
        Markers.Enter("{G-A}", "StubA");
        Markers.Leave("{G-A}");
        Markers.Enter("{G-B}", "StubB");
        _exit(0);
    }
    int Status = 0;
    ASSERT_EQ(waitpid(Child, &Status, 0), Child);
    TSupplierCallMarkers Markers(Folder);
    const std::vector<TSupplierMarker> Left = Markers.LeftBehind();
    ASSERT_EQ(Left.size(), 1u);
    EXPECT_EQ(Left[0].SupplierGUID, "{G-B}");
    EXPECT_EQ(Left[0].SupplierName, "StubB");
    EXPECT_TRUE(TSupplierCallMarkers::Remove(Left[0]));
    EXPECT_TRUE(Markers.LeftBehind().empty());
    EXPECT_TRUE(Files(Folder).empty());
}

// How a process with a call of StubB in ends, and the marker it leaves: the fatal form only for a
// fatal signal raised inside the call, on its own thread or on a search thread of the supplier
// system; a kill from outside (even with a fatal signal), or a fault of a thread of other work,
// leaves the plain one.
TEST(SupplierCallMarkers, OnlyAFatalSignalInsideTheCallLeavesTheFatalForm) {
    const struct {
        const char* What;
        // Run in the child while the call is in; ends it.
        void (*End)();
        int Signal;
        bool Fatal;
    } Cases[] = {
        {"SIGSEGV on the calling thread", [] { raise(SIGSEGV); }, SIGSEGV, true},
        {"abort on a search thread",
         [] {
             std::thread([] {
                 pthread_setname_np(pthread_self(), "TSearchByManufa");
                 std::abort();
             }).join();
         },
         SIGABRT, true},
        {"SIGSEGV on a thread of other work",
         [] {
             std::thread([] {
                 pthread_setname_np(pthread_self(), "civetweb-worker");
                 raise(SIGSEGV);
             }).join();
         },
         SIGSEGV, false},
        {"SIGKILL", [] { raise(SIGKILL); }, SIGKILL, false},
        {"SIGSEGV sent from outside", [] { ::kill(::getpid(), SIGSEGV); }, SIGSEGV, false},
    };
    int Number = 0;
    for (const auto& Case : Cases) {
        const fs::path Folder = FreshFolder("ending-" + std::to_string(++Number));
        const pid_t Child = fork();
        ASSERT_GE(Child, 0);
        if (Child == 0) {
            // The signal's default end, not a sanitizer's report.
            std::signal(SIGSEGV, SIG_DFL);
            std::signal(SIGABRT, SIG_DFL);
            InstallSupplierCallMarkers(Folder);
            TSupplierCallMark Done("{G-A}", "StubA");
            TSupplierCallMark Mark("{G-B}", "StubB");
            Case.End();
            _exit(0);
        }
        int Status = 0;
        ASSERT_EQ(waitpid(Child, &Status, 0), Child);
        EXPECT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == Case.Signal) << Case.What << ": " << Status;
        TSupplierCallMarkers Markers(Folder);
        const std::vector<TSupplierMarker> Left = Markers.LeftBehind();
        ASSERT_EQ(Left.size(), 2u) << Case.What;
        for (const TSupplierMarker& Marker : Left) {
            // On a search thread every supplier with a call in is taken; on the calling thread its own.
            const bool Taken =
                Marker.SupplierGUID == "{G-B}" || std::string(Case.What).find("search") != std::string::npos;
            EXPECT_EQ(Marker.Fatal, Case.Fatal && Taken) << Case.What << ": " << Marker.File;
        }
    }
}

// Files that are no whole marker are removed and never name a supplier; a whole one beside them
// still does.
TEST(SupplierCallMarkers, UnreadableMarkersAreRemoved) {
    const fs::path Folder = FreshFolder("corrupt");
    const struct {
        std::string Name, Text;
    } Cases[] = {
        {EndedProcessName(1), ""},
        {EndedProcessName(2), "\n\n"},
        {EndedProcessName(3), "{G-C}"},
        {EndedProcessName(4), "{G-C}\nStub\x01"
                              "C\n"},
        {EndedProcessName(5), "{G-C}\nStubC\nmore\n"},
        {EndedProcessName(6, ".call.part"), "{G-C}\nStubC\n"},
        {"garbage.call", "{G-C}\nStubC\n"},
        {"12-34.call", "{G-C}\nStubC\n"},
        {"notes.txt", "{G-C}\nStubC\n"},
        {std::string(200, 'x'), std::string(5000, '\xff')},
    };
    for (const auto& Case : Cases)
        Write(Folder / Case.Name, Case.Text);
    Write(Folder / EndedProcessName(9), "{G-B}\nStubB\n");
    TSupplierCallMarkers Markers(Folder);
    const std::vector<TSupplierMarker> Left = Markers.LeftBehind();
    ASSERT_EQ(Left.size(), 1u);
    EXPECT_EQ(Left[0].SupplierGUID, "{G-B}");
    EXPECT_EQ(Files(Folder), std::vector<std::string>{EndedProcessName(9)});
}

TEST(SupplierCallMarkers, AFolderThatCannotBeMadeLeavesTheCallGoingOn) {
    const fs::path Blocker = FreshFolder("blocked");
    Write(Blocker, "a file where the folder should be");
    TSupplierCallMarkers Markers(Blocker / "markers");
    Markers.Enter("{G-A}", "StubA");
    Markers.Leave("{G-A}");
    EXPECT_TRUE(Markers.LeftBehind().empty());
}

} // namespace
} // namespace ombrel
