// The logger: thresholds, pattern rendering, the daily log file byte for byte, the 30-day
// clean-up, failing appenders and several threads and processes logging at once.

#include <ombrel/runtime/ContextStack.h>
#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/runtime/LogAppenders.h>
#include <ombrel/runtime/LogApplication.h>
#include <ombrel/runtime/SystemExt.h>
#include <ombrel/runtime/Voziz.h>

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

namespace ombrel {
namespace {

using testing::TempFolder;

// Binary mode keeps each CR LF as two bytes, which the byte-for-byte tests rely on. A file that
// cannot be opened reads as empty text, not as an error.
std::string ReadFile(const std::string& Name) {
    std::ifstream In(Name, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

// Empty text gives no lines, and two CR LF in a row give an empty line between them: "a\r\n\r\n"
// becomes "a" and "". Text after the last CR LF fails the test and is left out of the result.
std::vector<std::string> SplitCrLf(const std::string& Text) {
    std::vector<std::string> Lines;
    std::size_t Start = 0, End;
    while ((End = Text.find("\r\n", Start)) != std::string::npos) {
        Lines.push_back(Text.substr(Start, End - Start));
        Start = End + 2;
    }
    EXPECT_EQ(Start, Text.size()) << "text after the last CR LF";
    return Lines;
}

// Collects the rendered events.
class CaptureAppender : public TLogAppenderPattern {
public:
    CaptureAppender(std::string Name, TLogLevel Level, std::string_view Pattern = "{level}|{message}|{exception}")
        : TLogAppenderPattern(std::move(Name), Level, Pattern) {}
    // If rendering throws, nothing is pushed, so a lost event shows up as a missing line.
    void AppendEvent(const TLogEvent& AEvent) override { Lines.push_back(GetEventString(AEvent)); }
    std::vector<std::string> Lines;
};

class FailingAppender : public TLogAppender {
public:
    FailingAppender() : TLogAppender("Failing", llAll) {}
    void AppendEvent(const TLogEvent&) override { throw std::runtime_error("broken"); }
};

// A log folder, an application named "App" and an empty root logger per test.
class LogTest : public ::testing::Test {
protected:
    // The callbacks capture the fixture and read its members at call time, so a test may change
    // FRunning or FLogs after SetUp and the next call sees the new value.
    void SetUp() override {
        SetLogApplication({[] { return std::string("App"); }, [this] { return FRunning; }, [this] { return FLogs; }});
    }
    // The logger goes first, while the application callbacks still answer. The callbacks must then
    // be replaced because they point into this fixture, which is about to be destroyed.
    void TearDown() override {
        FinalizeLog();
        SetLogApplication({});
    }
    // Uses the local date, because the appender names its files after local days. The folder must
    // end in a slash, as the name is appended directly.
    std::string TodaysFile() const { return FLogs + "App_" + FormatDateTime("yyyy-mm-dd", Now()) + ".log"; }

    TempFolder FTmp;
    // Built from FTmp, so FTmp has to stay declared before it.
    std::string FLogs = FTmp.Path() + "logs/";
    bool FRunning = true;
};

// The array index is the ordinal of the level, so this pins the order of the levels as well as the
// padding that lines up the columns.
TEST_F(LogTest, LevelNamesArePaddedToFiveCharacters) {
    const char* Expected[] = {"ALL  ", "TRACE", "DEBUG", "INFO ", "WARN ", "ERROR", "FATAL", "OFF  "};
    for (int I = 0; I < 8; ++I)
        EXPECT_STREQ(cLogLevelNames[I], Expected[I]);
}

// An event has to pass the threshold of the logger and then that of the appender. With the logger
// at llInfo, "info" reaches All but not Warn, "warn 4" reaches both, and the debug and trace
// events reach neither.
TEST_F(LogTest, ThresholdsOfLoggerAndAppender) {
    TLogger Log;
    auto All = std::make_shared<CaptureAppender>("All", llAll);
    auto Warn = std::make_shared<CaptureAppender>("Warn", llWarn);
    Log.Appenders().RegisterAppender(All);
    Log.Appenders().RegisterAppender(Warn);
    Log.SetLogLevel(llInfo);
    Log.Info("info");
    Log.Debug("debug");
    Log.Warn("warn %d", {4});
    Log.Trace("trace %d", {1});
    // Without an exception the {exception} placeholder renders as one blank, hence the blank after
    // the last bar.
    EXPECT_EQ(All->Lines, (std::vector<std::string>{"INFO |info| ", "WARN |warn 4| "}));
    EXPECT_EQ(Warn->Lines, (std::vector<std::string>{"WARN |warn 4| "}));
    // llOff lies above llFatal, so even fatal events and exceptions stop at the logger and the
    // count stays at two.
    Log.SetLogLevel(llOff);
    Log.Fatal("fatal");
    Log.Error(std::runtime_error("x"));
    EXPECT_EQ(All->Lines.size(), 2u);
}

TEST_F(LogTest, EmptyMessagesAreDroppedButExceptionsAreNot) {
    TLogger Log;
    auto All = std::make_shared<CaptureAppender>("All", llAll);
    Log.Appenders().RegisterAppender(All);
    Log.Info("");
    Log.Error(EConvertError("bad"), "", "TUnit");
    ASSERT_EQ(All->Lines.size(), 1u);
    // The exception text is class name, blank, message and CR LF, then the context and another CR
    // LF. The context is empty here, which leaves two CR LF in a row.
    EXPECT_EQ(All->Lines[0], "ERROR||EConvertError bad\r\n\r\n");
}

TEST_F(LogTest, ExceptionEventCarriesTheContext) {
    InitializeContextStack();
    ContextStack().Initialize("Job");
    TLogger Log;
    auto All = std::make_shared<CaptureAppender>("All", llAll);
    Log.Appenders().RegisterAppender(All);
    try {
        // InContext adds its formatted text to the stack for the duration of the call. The foreign
        // std::out_of_range leaves it as an EYRQException whose message starts with the original
        // class name.
        InContext("Unit.Op(Id=%d)", {7}, [] { throw std::out_of_range("range"); });
    } catch (const EYRQException& E) {
        // Makes the current context differ from the one at the raise. Without this step the two
        // expected texts could not show which context was taken.
        ContextStack().Push("Later");
        Log.Error(E, "failed");
    }
    Log.Error(std::logic_error("plain"));
    // Takes the stack away from this thread again, since DailyFileByteForByte expects an empty
    // context on a thread without one.
    ContextStack().Finalize();
    FinalizeContextStack();
    ASSERT_EQ(All->Lines.size(), 2u);
    // The server exception brings the context of its raising; a foreign one gets the current.
    EXPECT_EQ(All->Lines[0],
              "ERROR|failed|EYRQException std::out_of_range - range\r\nJob\r\n    |____Unit.Op(Id=7)\r\n");
    EXPECT_EQ(All->Lines[1], "ERROR||std::logic_error plain\r\nJob\r\n    |____Later\r\n");
}

// Only the first {level} is replaced and the second stays as literal text, while both {n} become
// CR LF. {date} and {time} show the start time as set, in UTC; {ldate} and {ltime} show it in
// local time. The doubled percent sign comes out as one.
TEST_F(LogTest, PatternPlaceholders) {
    CaptureAppender A(
        "A", llAll,
        "{level}{level}|{n}{class}|{application}|{process}|{thread}|{date} {time}|{ldate} {ltime}|{n}100%%");
    TLogEvent E(llWarn, "m");
    E.EventClass = "TClass";
    E.SetStartTime(EncodeDate(2026, 12, 13) + EncodeTime(8, 9, 10, 0));
    std::string Local = FormatDateTime("yyyy-mm-dd hh:nn:ss", E.StartTimeLocal());
    char Ids[64];
    // Process and thread numbers are right-aligned to ten characters.
    std::snprintf(Ids, sizeof Ids, "%10u|%10u", GetCurrentProcessId(), GetCurrentThreadId());
    EXPECT_EQ(A.GetEventString(E),
              "WARN {level}|\r\nTClass|App|" + std::string(Ids) + "|2026-12-13 08:09:10|" + Local + "|\r\n100%");
    EXPECT_EQ(A.ApplicationName(), "App");
    // The pattern is handed back unrendered; its first 14 characters are the two 7-character
    // {level} placeholders.
    EXPECT_EQ(A.PaternString().substr(0, 14), "{level}{level}");
}

// The rendered pattern passes through a format step, so a lone percent sign starts a conversion
// that cannot be met. The event is then lost for that appender alone: Info does not throw, and the
// appender registered after it still gets the event.
TEST_F(LogTest, PatternThatIsNoFormatLosesTheEventQuietly) {
    TLogger Log;
    auto Broken = std::make_shared<CaptureAppender>("Broken", llAll, "{message} at 50% {level}");
    auto Sound = std::make_shared<CaptureAppender>("Sound", llAll, "{message} at 50%% load");
    Log.Appenders().RegisterAppender(Broken);
    Log.Appenders().RegisterAppender(Sound);
    Log.Info("cpu");
    EXPECT_TRUE(Broken->Lines.empty());
    EXPECT_EQ(Sound->Lines, (std::vector<std::string>{"cpu at 50% load"}));
}

// The failing appender is registered first, so the line in After proves that the logger carries on
// past the exception and keeps it from the caller.
TEST_F(LogTest, FailingAppenderLosesOnlyItsOwnEvent) {
    TLogger Log;
    auto After = std::make_shared<CaptureAppender>("After", llAll);
    Log.Appenders().RegisterAppender(std::make_shared<FailingAppender>());
    Log.Appenders().RegisterAppender(After);
    Log.Info("still here");
    EXPECT_EQ(After->Lines.size(), 1u);
}

TEST_F(LogTest, AppenderManager) {
    TLogAppenderManager M;
    M.RegisterAppender(std::make_shared<CaptureAppender>("First", llAll));
    M.RegisterAppender(std::make_shared<CaptureAppender>("Second", llAll));
    EXPECT_EQ(M.Count(), 2);
    // Names are compared without regard to case, and an unknown name gives null, whereas a bad
    // index raises.
    EXPECT_EQ(M.GetAppenderByName("SECOND")->Name(), "Second");
    EXPECT_EQ(M.GetAppenderByName("none"), nullptr);
    // CaptureAppender declares no class name of its own, so the one of its base is reported.
    EXPECT_STREQ(M.GetAppenderByIndex(0)->ClassName(), "TLogAppenderPattern");
    try {
        M.GetAppenderByIndex(2);
        FAIL();
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "Index error: _TLogAppenderList.GetItems(2)");
    }
    EXPECT_THROW(M.GetAppenderByIndex(-1), Exception);
    // The removed appender is handed back as a shared pointer and stays usable after the manager
    // has let go of it. A second removal of the same name finds nothing and gives null.
    auto Gone = M.UnRegisterAppender("first");
    ASSERT_NE(Gone, nullptr);
    EXPECT_EQ(Gone->Name(), "First");
    EXPECT_EQ(M.Count(), 1);
    EXPECT_EQ(M.UnRegisterAppender("first"), nullptr);
}

TEST_F(LogTest, DailyFileByteForByte) {
    InitializeLog();
    EXPECT_EQ(Logger().LogLevel(), llDebug);
    ASSERT_NE(Logger().Appenders().GetAppenderByName("YarquenLogFile"), nullptr);
    ASSERT_NE(Logger().Appenders().GetAppenderByName("YarquenDebugOut"), nullptr);
    TLogEvent Plain(llInfo, "Started");
    // A start time set here lets the test work out the expected local time itself instead of
    // guessing when the event was made.
    Plain.SetStartTime(UTCNow());
    Logger().DoLog(Plain);
    Logger().Error(EConvertError("'x' is not a valid integer value"), "Reading");
    Logger().Trace("below the root level");

    std::string Text = ReadFile(TodaysFile());
    std::string Time = FormatDateTime("hh:nn:ss", Plain.StartTimeLocal());
    std::string Expected = Time + ": INFO  Started  \r\n";
    ASSERT_GE(Text.size(), Expected.size());
    EXPECT_EQ(Text.substr(0, Expected.size()), Expected);
    std::vector<std::string> Lines = SplitCrLf(Text);
    // One line for "Started" and three for the error: the message with the exception, the empty
    // context, and the line end the appender adds after the exception's own CR LF. The trace event
    // lies below llDebug and adds none.
    ASSERT_EQ(Lines.size(), 4u);
    EXPECT_TRUE(std::regex_match(
        Lines[1], std::regex(R"(\d\d:\d\d:\d\d: ERROR Reading EConvertError 'x' is not a valid integer value)")))
        << Lines[1];
    EXPECT_EQ(Lines[2], ""); // the context of a thread without a stack
    EXPECT_EQ(Lines[3], "");
}

TEST_F(LogTest, FinalizeLogRemovesTheAppendersAndTheLogger) {
    InitializeLog();
    // A weak pointer does not keep the appender alive, so its expiry shows that FinalizeLog
    // dropped the last owner.
    std::weak_ptr<TLogAppender> File = Logger().Appenders().GetAppenderByName("YarquenLogFile");
    FinalizeLog();
    EXPECT_TRUE(File.expired());
    // Logger() still answers after FinalizeLog, but with a logger that has no appenders and stands
    // at llAll instead of the llDebug set by InitializeLog.
    EXPECT_EQ(Logger().Appenders().Count(), 0);
    EXPECT_EQ(Logger().LogLevel(), llAll);
}

TEST_F(LogTest, EventsAroundLocalMidnightGoToTwoFiles) {
    TYarquenLogFileAppender File("F", llAll, "{message}");
    TLogEvent Before(llInfo, "before"), After(llInfo, "after");
    // Local times 23:59:59 and 00:00:01 of two days, whatever the time zone.
    TDateTime LocalMidnight = EncodeDate(2026, 3, 1);
    // The bias is in minutes and 1440 of them make a day. Subtracting it turns local time into
    // UTC: with a bias of 60, local midnight of 1 March is 23:00 UTC on 28 February. One second is
    // 1/86400 of a day.
    double Bias = TimeZoneBias() / 1440.0;
    Before.SetStartTime(LocalMidnight - Bias - 1.0 / 86400);
    After.SetStartTime(LocalMidnight - Bias + 1.0 / 86400);
    // One appender takes both events, so the file is chosen for each event by its own local date.
    // Asked for a name without an event, the appender gives today's file.
    File.AppendEvent(Before);
    File.AppendEvent(After);
    EXPECT_EQ(ReadFile(FLogs + "App_2026-02-28.log"), "before\r\n");
    EXPECT_EQ(ReadFile(FLogs + "App_2026-03-01.log"), "after\r\n");
    EXPECT_EQ(File.GetLogFileName(), TodaysFile());
}

TEST_F(LogTest, MissingFolderWithMissingParentLosesTheEventQuietly) {
    // The parent "no" is missing too, and logging does not build a whole path. The logger swallows
    // the failure, while the appender called directly below lets EInOutError out.
    FLogs = FTmp.Path() + "no/such/";
    InitializeLog();
    Logger().Info("lost");
    EXPECT_FALSE(FolderExists(FLogs));
    TYarquenLogFileAppender File("F", llAll, "{message}");
    EXPECT_THROW(File.AppendEvent(TLogEvent(llInfo, "x")), EInOutError);
}

TEST_F(LogTest, OldLogFilesAreRemovedAfterThirtyDays) {
    ASSERT_TRUE(ForceDirectories(FLogs));
    auto Now = std::chrono::system_clock::now();
    // Creates the file and then dates it back by D. The temporary stream is closed at the end of
    // its statement, so no later write disturbs the times set after it.
    auto Age = [&](const std::string& Name, std::chrono::system_clock::duration D) {
        std::ofstream(FLogs + Name) << "x";
        auto T = std::chrono::duration_cast<std::chrono::nanoseconds>((Now - D).time_since_epoch()).count();
        // Splits nanoseconds into seconds and the rest: 1500000000 becomes 1 second and 500000000
        // nanoseconds. Access and modification time get the same value.
        timespec Times[2] = {{T / 1000000000, T % 1000000000}, {T / 1000000000, T % 1000000000}};
        ASSERT_EQ(utimensat(AT_FDCWD, (FLogs + Name).c_str(), Times, 0), 0);
    };
    using std::chrono::hours;
    using std::chrono::minutes;
    Age("exactly.log", hours(24 * 30));
    Age("older.log", hours(24 * 30) + minutes(1));
    Age("UPPER.LOG", hours(24 * 31));
    Age("older.txt", hours(24 * 90));
    Age("fresh.log", hours(1));
    ASSERT_TRUE(CreateFolder(FLogs + "folder.log"));
    // Gets the same Now the ages were counted from, which makes the limit sharp: a file aged 30
    // days to the instant stays and one a minute older goes. The extension matches in either case,
    // and other extensions stay whatever their age.
    RemoveOldLogFiles(Now);
    EXPECT_TRUE(FileExists(FLogs + "exactly.log"));
    EXPECT_FALSE(FileExists(FLogs + "older.log"));
    EXPECT_FALSE(FileExists(FLogs + "UPPER.LOG"));
    EXPECT_TRUE(FileExists(FLogs + "older.txt"));
    EXPECT_TRUE(FileExists(FLogs + "fresh.log"));
    EXPECT_TRUE(FolderExists(FLogs + "folder.log"));
}

TEST_F(LogTest, WriteToXAppLogOnlyWhileTheApplicationRuns) {
    InitializeLog();
    FRunning = false;
    WriteToXAppLog("not yet");
    // A message written while the application is not running is dropped for good and does not even
    // create the file.
    EXPECT_FALSE(FileExists(TodaysFile()));
    FRunning = true;
    WriteToXAppLog("now");
    EXPECT_NE(ReadFile(TodaysFile()).find(": INFO  now  \r\n"), std::string::npos);
}

TEST_F(LogTest, WriteToXAppLogCanEndTheProcess) {
    // The call runs in a child process, so ending the process with code 0 does not end the test
    // run.
    EXPECT_EXIT(WriteToXAppLog("bye", true), ::testing::ExitedWithCode(0), "");
}

// Every line of the file is whole: "<time>: INFO  <writer> <n>  ".
void ExpectWholeLines(const std::string& File, int Writers, int PerWriter) {
    std::vector<std::string> Lines = SplitCrLf(ReadFile(File));
    // A lost line or two lines run together would change this count, for example from 8 * 300 =
    // 2400.
    ASSERT_EQ(Lines.size(), static_cast<std::size_t>(Writers * PerWriter));
    // The two blanks at the end are the one in the pattern and the one an absent exception renders
    // as.
    std::regex Shape(R"(\d\d:\d\d:\d\d: INFO  w(\d+) (\d+)  )");
    // A new writer's entry starts at 0, so each writer has to count 0, 1, 2 and so on without a
    // gap or a repeat.
    std::map<int, int> Next;
    for (const std::string& Line : Lines) {
        std::smatch M;
        ASSERT_TRUE(std::regex_match(Line, M, Shape)) << Line;
        int Writer = std::stoi(M[1]);
        // Each writer's lines come in its own order.
        EXPECT_EQ(std::stoi(M[2]), Next[Writer]++);
    }
    EXPECT_EQ(Next.size(), static_cast<std::size_t>(Writers));
}

TEST_F(LogTest, SeveralThreadsLogAtOnce) {
    InitializeLog();
    constexpr int Threads = 8, PerThread = 300;
    std::vector<std::thread> Pool;
    for (int T = 0; T < Threads; ++T)
        Pool.emplace_back([T] {
            for (int I = 0; I < PerThread; ++I)
                Logger().Info(Format("w%d %d", {T, I}));
        });
    // All threads must have finished before the file is read.
    for (auto& Th : Pool)
        Th.join();
    ExpectWholeLines(TodaysFile(), Threads, PerThread);
}

TEST_F(LogTest, SeveralProcessesShareTheDailyFile) {
    constexpr int Processes = 4, PerProcess = 300;
    std::vector<pid_t> Children;
    for (int P = 0; P < Processes; ++P) {
        pid_t Child = fork();
        ASSERT_GE(Child, 0);
        if (Child == 0) {
            // Each child has its own appender, so the processes share nothing but the file, and no
            // lock inside one process could keep the lines whole.
            TYarquenLogFileAppender File("F", llAll, "{ltime}: {level} {message} {exception}");
            for (int I = 0; I < PerProcess; ++I)
                File.AppendEvent(TLogEvent(llInfo, "w" + std::to_string(P) + " " + std::to_string(I)));
            // Leaves without running destructors or the rest of the test program, so a child
            // neither cleans up the fixture's folder nor goes on with further tests.
            _exit(0);
        }
        Children.push_back(Child);
    }
    for (pid_t Child : Children) {
        int Status = 0;
        waitpid(Child, &Status, 0);
        EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
    }
    ExpectWholeLines(TodaysFile(), Processes, PerProcess);
}

TEST(EscapeLogText, ControlCharactersBecomeEscapes) {
    EXPECT_EQ(EscapeLogText("plain text / \\ \"q\" \xC3\xA4"), "plain text / \\ \"q\" \xC3\xA4");
    // The explicit length of 10 keeps the zero byte inside the string. CR, LF and tab get their
    // short escapes and other control characters two upper-case hex digits, while the UTF-8 bytes
    // above pass unchanged.
    EXPECT_EQ(EscapeLogText(std::string("a\r\nb\tc\0d\x1b\x7f", 10)), "a\\r\\nb\\tc\\x00d\\x1B\\x7F");
    EXPECT_EQ(EscapeLogText(""), "");
}

} // namespace
} // namespace ombrel
