/*
 * Checks how OpenPDFAtPage picks a viewer, builds its command line and reports trouble, using a
 * small desktop made of shell scripts in a temporary folder. A fake xdg-mime names a desktop
 * entry, the entry's Exec line names a recording script, and the test reads back the arguments
 * that script was started with. Dialogs go to a list and preferences to a registry file of the
 * test. The last test feeds Exec lines straight to the parser without starting anything.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "TempFolder.h"
#include "tessaly/Dialogs.h"
#include "tessaly/PdfViewer.h"
#include "tessaly/Preferences.h"
#include "tessaly/Registry.h"
#include "tessaly/RuntimeFolders.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempFolder;

// A desktop of the test's own: `xdg-mime` on PATH names a desktop entry whose program records its
// arguments (NUL-separated) in a file; dialogs are collected; the registry is a file of the test's.
class PdfViewer : public ::testing::Test {
protected:
    PdfViewer() {
        previousSink_ = SetDialogSink([this](const TDialogMessage& d) { shown_.push_back(d); });
        fs::create_directories(Bin());
        fs::create_directories(temp_.Path() / "data/applications");
    }
    ~PdfViewer() override { SetDialogSink(previousSink_); }

    fs::path Bin() const { return temp_.Path() / "bin"; }
    fs::path Record() const { return temp_.Path() / "args"; }

    void Script(const std::string& name, const std::string& body) {
        fs::path path = temp_.Write("bin/" + name, "#!/bin/sh\n" + body);
        fs::permissions(path, fs::perms::owner_all);
    }
    // `program` records its arguments; xdg-mime names the entry whose Exec is `exec`.
    void Viewer(const std::string& program, const std::string& exec) {
        // PATH holds only the test's folder, so mv is called by its full path. The arguments are
        // written to a ".part" file and then renamed, so the waiting test cannot see a
        // half-written record.
        Script(program, "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + Record().string() +
                            ".part'\n/bin/mv '" + Record().string() + ".part' '" + Record().string() + "'\n");
        // The wrong Exec in an earlier group and the blanks around "=" make sure that the command
        // comes from the [Desktop Entry] group and that its line is trimmed.
        temp_.Write("data/applications/test-viewer.desktop",
                    "[Desktop Action New]\nExec=wrong\n[Desktop Entry]\nName=Viewer\nExec = " + exec + "\n");
        Script("xdg-mime", "echo test-viewer.desktop\n");
    }
    // The viewer is a process of its own, so this waits up to 500 times 10 ms, about 5 seconds,
    // for its record. The record is removed after reading; otherwise the next call would return
    // the old one at once.
    std::vector<std::string> RecordedArguments() {
        for (int i = 0; i < 500 && !fs::exists(Record()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(Record(), std::ios::binary);
        std::vector<std::string> args;
        std::string arg;
        while (std::getline(in, arg, '\0'))
            args.push_back(arg);
        fs::remove(Record());
        return args;
    }
    fs::path Document(const std::string& name) { return temp_.Write("docs/" + name, "%PDF-1.4\n"); }

    // Must stay ahead of the environment members below, whose initial values are built from its
    // path.
    TempFolder temp_;
    ScopedEnv path_{"PATH", Bin().string()};
    ScopedEnv dataHome_{"XDG_DATA_HOME", (temp_.Path() / "data").string()};
    // Names a folder that the fixture does not create, so desktop entries installed on the machine
    // are not found.
    ScopedEnv dataDirs_{"XDG_DATA_DIRS", (temp_.Path() / "none").string()};
    ScopedEnv registry_{"TESSALY_USER_REGISTRY", (temp_.Path() / "user.ini").string()};
    std::vector<TDialogMessage> shown_;
    TDialogSink previousSink_;
};

TEST_F(PdfViewer, ViewersThatTakeAPageGetItOthersTheFileAfterAWarning) {
    struct {
        const char* program;
        const char* execArguments;
        int page;
        std::vector<std::string> before, after; // around the document
        bool warned;
    } cases[] = {
        {"evince", " %U", 5, {"--page-index=5"}, {}, false},
        {"okular", " --new %f --x", 3, {"--page", "3", "--new"}, {"--x"}, false},
        {"zathura", "", 2, {"--page=2"}, {}, false},
        {"evince", " %U", 0, {"--page-index=1"}, {}, false},
        {"otherviewer", " \"--opt a\" %F", 1, {"--opt a"}, {}, false},
        {"otherviewer", " %u", 5, {}, {}, true},
    };
    const fs::path document = Document("manual.pdf");
    for (const auto& c : cases) {
        // Dialogs pile up over the loop, so each case starts from an empty list for its count to
        // hold.
        shown_.clear();
        Viewer(c.program, (Bin() / c.program).string() + c.execArguments);
        ASSERT_TRUE(OpenPDFAtPage(document.string(), c.page)) << c.program;
        std::vector<std::string> expected = c.before;
        expected.push_back(document.string());
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(RecordedArguments(), expected) << c.program << " page " << c.page;
        ASSERT_EQ(shown_.size(), c.warned ? 1u : 0u) << c.program << " page " << c.page;
        if (c.warned) {
            EXPECT_EQ(shown_[0].Caption, "Warning");
            EXPECT_NE(shown_[0].Message.find("We recommend version 6.0 or higher."), std::string::npos);
        }
    }
}

TEST_F(PdfViewer, TheWarningCanBeSwitchedOff) {
    Viewer("otherviewer", (Bin() / "otherviewer").string());
    RegistryWriteBool(TRegistryRoot::CurrentUser, GetFormsRegistryKey(), "EnableAcrobatVersionPopup", false);
    ASSERT_TRUE(OpenPDFAtPage(Document("a.pdf").string(), 7));
    // The page is dropped without a word, and the document is the only argument.
    EXPECT_EQ(RecordedArguments().size(), 1u);
    EXPECT_TRUE(shown_.empty());
}

TEST_F(PdfViewer, AnyFileNameIsOneAbsoluteArgument) {
    Viewer("evince", (Bin() / "evince").string() + " %U");
    const fs::path docs = temp_.Path() / "docs";
    // Quotes, repeated blanks and shell characters must reach the viewer unchanged. The name with
    // a leading dash could pass for an option if it were not made absolute.
    for (const char* name : {"a \"quoted\" name.pdf", "with  blanks.pdf", "-leading.pdf", "it's $(true).pdf"}) {
        Document(name);
        const fs::path previous = fs::current_path();
        fs::current_path(docs);
        bool started = OpenPDFAtPage(name, 2);
        // Restored before the assertion, because a failing ASSERT leaves the test at once and
        // would keep the process in the temporary folder.
        fs::current_path(previous);
        ASSERT_TRUE(started) << name;
        EXPECT_EQ(RecordedArguments(), (std::vector<std::string>{"--page-index=2", (docs / name).string()})) << name;
    }
}

TEST_F(PdfViewer, AMissingFileIsLookedForInTheHelpFolder) {
    Viewer("evince", (Bin() / "evince").string() + " %U");
    EXPECT_FALSE(OpenPDFAtPage((temp_.Path() / "nowhere/absent-manual.pdf").string(), 1));
    EXPECT_FALSE(OpenPDFAtPage("", 1));
    EXPECT_FALSE(OpenPDFAtPage((temp_.Path() / "docs/").string(), 1)) << "a folder is no document";
    EXPECT_FALSE(fs::exists(Record()));
    EXPECT_TRUE(shown_.empty());

    // The help folder is the program's real one and not under the temporary folder, so the process
    // id keeps parallel runs from sharing a file.
    const fs::path help = fs::path(GetExeHelpFolder()) / ("help-" + std::to_string(::getpid()) + ".pdf");
    fs::create_directories(help.parent_path());
    std::ofstream(help) << "%PDF-1.4\n";
    // The folder asked for does not exist; only the file name is carried over to the help folder,
    // as the expected path below shows.
    bool started = OpenPDFAtPage((temp_.Path() / "nowhere" / help.filename()).string(), 4);
    // Deleted before any assertion can end the test, so no file stays behind; the checks after it
    // need only the path.
    fs::remove(help);
    ASSERT_TRUE(started);
    EXPECT_EQ(RecordedArguments(), (std::vector<std::string>{"--page-index=4", help.string()}));
}

TEST_F(PdfViewer, WithoutADefaultViewerTheDesktopsOpenerOrAnError) {
    const fs::path document = Document("b.pdf");
    // With xdg-mime failing and no xdg-open on this PATH, nothing is left to try, and the error
    // names the file without its folder.
    Script("xdg-mime", "exit 1\n");
    EXPECT_FALSE(OpenPDFAtPage(document.string(), 1));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].Message, "Acrobat Reader is not detected in the system.\r\nCannot open b.pdf file.");
    EXPECT_EQ(shown_[0].DialogType, TMsgDlgType::mtError);

    shown_.clear();
    // Makes xdg-open the recording program. The next line then replaces xdg-mime, so that it names
    // an entry which has no file.
    Viewer("xdg-open", "unused");
    Script("xdg-mime", "echo missing.desktop\n");
    ASSERT_TRUE(OpenPDFAtPage(document.string(), 1));
    EXPECT_EQ(RecordedArguments(), (std::vector<std::string>{document.string()}));

    // A desktop entry with a broken command leaves the choice to the opener too.
    temp_.Write("data/applications/test-viewer.desktop", "[Desktop Entry]\nExec=\"viewer %f\n");
    // Points back to the entry just overwritten, whose Exec has a quote that is never closed.
    Script("xdg-mime", "echo test-viewer.desktop\n");
    ASSERT_TRUE(OpenPDFAtPage(document.string(), 1));
    EXPECT_EQ(RecordedArguments(), (std::vector<std::string>{document.string()}));
    EXPECT_TRUE(shown_.empty());
}

TEST(PdfViewerCommand, DesktopExecValuesSplitAsDesktopEntriesDo) {
    struct {
        const char* exec;
        std::vector<std::string> arguments;
        size_t filePosition;
        bool takesPage;
    } cases[] = {
        {"evince %U", {"evince"}, 1, true},
        {"/opt/okular/bin/okular --a %f %i %c", {"/opt/okular/bin/okular", "--a"}, 2, true},
        {"\"/opt/my viewer\" \"a \\\"b\\\"\" 100%%", {"/opt/my viewer", "a \"b\"", "100%"}, 3, false},
        {"zathura %f %F", {"zathura"}, 1, true},
        {"  ", {}, 0, false},
    };
    for (const auto& c : cases) {
        TPdfViewerCommand command = ParseDesktopExec(c.exec);
        EXPECT_EQ(command.Arguments, c.arguments) << c.exec;
        EXPECT_EQ(command.FilePosition, c.filePosition) << c.exec;
        // Whether a page can be passed depends on the program's file name, so a full path to
        // okular still counts.
        EXPECT_EQ(!command.PageArguments.empty(), c.takesPage) << c.exec;
    }
    // An open quote is an error and not a guess at where the argument ends.
    EXPECT_THROW(ParseDesktopExec("viewer \"open"), std::invalid_argument);
}

} // namespace
} // namespace tessaly
