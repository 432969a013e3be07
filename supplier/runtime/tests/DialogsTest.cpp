/*
 * Checks how dialogs are answered without a user and how programs are started and ended. A dialog
 * goes to a replaceable sink and returns the result of its default button at once, unless test
 * mode is on, in which case it prints its text and ends the process. Tests that end the process
 * therefore run in a child whose exit code and output are examined. Sinks and environment
 * variables are process-wide, so each test that replaces them restores them.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "TempFolder.h"
#include "tessaly/Dialogs.h"
#include "tessaly/FailureLog.h"
#include "tessaly/Process.h"

namespace tessaly {
namespace {

using testing::RunInChild;
using testing::ScopedEnv;
using testing::TempFolder;

// Collects dialogs instead of writing them to standard error.
class DialogCapture {
public:
    // The sink captures this, so the object must stay where it is while installed. Shown is
    // declared before FPrevious and is therefore already constructed when the sink goes live.
    DialogCapture() : FPrevious(SetDialogSink([this](const TDialogMessage& d) { Shown.push_back(d); })) {}
    // Runs before the members are destroyed, so the sink never refers to a dead list.
    ~DialogCapture() { SetDialogSink(FPrevious); }
    std::vector<TDialogMessage> Shown;

private:
    TDialogSink FPrevious;
};

TEST(Dialogs, AnswerAsTheDefaultButton) {
    using B = TMsgDlgBtn;
    struct Case {
        TMsgDlgButtons buttons;
        TModalResult result;
    };
    // The choice follows the kind of button rather than its place in the set: Retry wins over
    // Abort and Ignore, and No over Cancel. Sets with only Help and Close, or with nothing, give
    // mrNone.
    const Case cases[] = {
        {{B::mbOK}, mrOk},
        {{B::mbOK, B::mbCancel}, mrOk},
        {{B::mbYes, B::mbNo, B::mbCancel}, mrYes},
        {{B::mbAbort, B::mbRetry, B::mbIgnore}, mrRetry},
        {{B::mbNo, B::mbCancel}, mrNo},
        {{B::mbCancel}, mrCancel},
        {{B::mbHelp, B::mbClose}, mrNone},
        {{}, mrNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefaultModalResult(c.buttons), c.result);
}

TEST(Dialogs, GoToTheSinkWithoutBlocking) {
    // With test mode inherited from the environment, the first dialog would end the test program.
    ScopedEnv noTestMode("TESSALY_TESTMODE", std::nullopt);
    DialogCapture capture;
    EXPECT_EQ(ShowDialogWithCaption("Question", "Go on?", TMsgDlgType::mtConfirmation, true,
                                    {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}),
              mrYes);
    EXPECT_EQ(ShowWarningDialog("Careful"), mrOk);
    const std::string caption = "Mine";
    EXPECT_EQ(ShowErrorDialog("Broken", &caption), mrOk);
    EXPECT_EQ(ShowErrorDialog("Broken again"), mrOk);
    // Stops here on a wrong count, because the lines below index the list.
    ASSERT_EQ(capture.Shown.size(), 4u);
    EXPECT_EQ(capture.Shown[1].Caption, "Warning");
    EXPECT_EQ(capture.Shown[1].DialogType, TMsgDlgType::mtWarning);
    EXPECT_EQ(capture.Shown[2].Caption, "Mine");
    EXPECT_EQ(capture.Shown[3].Caption, "Error");
    EXPECT_EQ(capture.Shown[3].Message, "Broken again");
}

TEST(Dialogs, TheStandardSinkWritesOneLineToTheFailureLog) {
    ScopedEnv noTestMode("TESSALY_TESTMODE", std::nullopt);
    std::vector<std::string> lines;
    const TFailureLogSink previousLog = SetFailureLogSink([&lines](const std::string& text) { lines.push_back(text); });
    // An empty sink selects the standard one, which writes to the failure log captured above.
    const TDialogSink previousDialogs = SetDialogSink({});
    ShowWarningDialog("Disk almost full");
    const std::string caption = "Mine";
    ShowErrorDialog("Broken", &caption);
    SetDialogSink(previousDialogs);
    // The log sink refers to the local list, so it must be replaced before the test returns.
    SetFailureLogSink(previousLog);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"[dialog Warning] Warning: Disk almost full", "[dialog Error] Mine: Broken"}));
}

TEST(Dialogs, TestModeComesOnlyFromTheEnvironmentVariable) {
    struct Case {
        std::optional<std::string> value;
        bool on;
    };
    // Only the exact text "1" switches test mode on; "true" and "1 " with a blank do not.
    const Case cases[] = {{std::nullopt, false}, {"1", true},   {"0", false},
                          {"true", false},       {"1 ", false}, {"", false}};
    for (const auto& c : cases) {
        ScopedEnv env("TESSALY_TESTMODE", c.value);
        EXPECT_EQ(IsTestMode(), c.on) << c.value.value_or("(unset)");
    }
}

TEST(Dialogs, InTestModeADialogEndsTheProgramWithExitCodeOne) {
    ScopedEnv testMode("TESSALY_TESTMODE", "1");
    const auto result = RunInChild([] {
        ShowWarningDialog("Network activity \"Suppliers\" is disabled");
        // If the dialog returned, this text would appear in the child's output and break the
        // comparison below.
        std::puts("not reached");
    });
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Stdout, "ShowDialogWithCaption withWarning Network activity \"Suppliers\" is disabled\n");
}

TEST(Process, TerminateFlushesStandardOutput) {
    const auto result = RunInChild([] {
        // Without a line break or flush the text is still in the stdio buffer, so it reaches the
        // parent only if termination flushes it.
        std::fputs("pending", stdout);
        TerminateWithExitCode(7);
    });
    EXPECT_EQ(result.ExitCode, 7);
    EXPECT_EQ(result.Stdout, "pending");
}

TEST(Process, RunProgramPassesArgumentsVerbatim) {
    TempFolder temp;
    // A file name that a shell command line would split and run as a second command.
    const auto tricky = temp.Path() / "a\" b; touch injected '";
    // Results of 32 and above mean the program was started; the failures tested below are small
    // codes.
    ASSERT_GE(RunProgram({"touch", tricky.string()}), 32);
    // RunProgram may return before touch has done its work, so this polls for up to 200 * 10 ms =
    // 2 seconds.
    for (int i = 0; i < 200 && !std::filesystem::exists(tricky); ++i)
        ::usleep(10000);
    EXPECT_TRUE(std::filesystem::exists(tricky));
    EXPECT_FALSE(std::filesystem::exists("injected"));
    // Exactly one entry proves that the name was not split into several arguments.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Path()), {}), 1);
}

TEST(Process, RunProgramReportsWhatCouldNotStart) {
    TempFolder temp;
    const auto notExecutable = temp.Write("plain.txt", "text");
    // An empty command, a missing path and a name that cannot be found all give 2; a file that
    // exists but may not be executed gives 5.
    EXPECT_EQ(RunProgram({}), 2);
    EXPECT_EQ(RunProgram({"/nonexistent/program"}), 2);
    EXPECT_EQ(RunProgram({"no-such-program-anywhere-xyz"}), 2);
    EXPECT_EQ(RunProgram({notExecutable.string()}), 5);
}

} // namespace
} // namespace tessaly
