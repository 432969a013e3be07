// The layer's path, quoting, number, version, time, URL and logging helpers, and the
// environment expansion.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>

#include <ombrel/runtime/Log.h>
#include <ombrel/runtime/StringList.h>
#include <ombrel/runtime/Voziz.h>
#include <ombrel/api/WinUtils.h>
#include <ombrel/api/_jrv_Utilities.h>

namespace ombrel {
namespace {

TEST(Paths, SlashHelpers) {
    struct Case {
        const char *Prefix, *Suffix, *Joined;
    };
    for (const Case& C :
         {Case{"a", "b", "a/b"}, Case{"a/", "b", "a/b"}, Case{"a", "/b", "a/b"}, Case{"a/", "/b", "a//b"},
          Case{"", "b", "/b"}, Case{"a", "", "a"}, Case{"", "", ""}, Case{"/", "/", "//"}}) {
        SCOPED_TRACE(std::string(C.Prefix) + "|" + C.Suffix);
        EXPECT_EQ(JoinPaths(C.Prefix, C.Suffix, "/"), C.Joined);
    }
    EXPECT_EQ(JoinPaths("a", "b", "\\"), "a\\b");
    EXPECT_EQ(AddSlash("a", "/"), "a/");
    EXPECT_EQ(AddSlash("a/", "/"), "a/");
    EXPECT_EQ(AddSlash("", "/"), "/");
    EXPECT_EQ(AddSlashBefore("a", "/"), "/a");
    EXPECT_EQ(AddSlashBefore("/a", "/"), "/a");
    EXPECT_EQ(AddSlashBefore("", "/"), "/");
    EXPECT_EQ(ConvertSlashes("a/b/c", "/", "\\"), "a\\b\\c");
    EXPECT_EQ(ConvertSlashes("a//b", "//", "/"), "a/b");
    EXPECT_EQ(ConvertSlashes("abc", "", "/"), "abc");
}

TEST(Quoting, EnquoteStringDoublesInnerQuotes) {
    struct Case {
        const char *Text, *Quoted;
    };
    for (const Case& C : {Case{"", "''"}, Case{"abc", "'abc'"}, Case{"O'Brien", "'O''Brien'"}, Case{"'", "''''"},
                          Case{"x' OR '1'='1", "'x'' OR ''1''=''1'"}}) {
        SCOPED_TRACE(C.Text);
        EXPECT_EQ(EnquoteString(C.Text), C.Quoted);
    }
    std::string List;
    AppendQuotedString(List, "a");
    AppendQuotedString(List, "b'c");
    AppendQuotedString(List, "");
    EXPECT_EQ(List, "'a', 'b''c', ''");
}

TEST(Numbers, TryStrToIntMinAndCompare) {
    struct Case {
        const char* Text;
        std::int32_t Number;
        bool Ok;
    };
    for (const Case& C : {Case{"0", 0, true}, Case{"42", 42, true}, Case{"2147483647", 2147483647, true},
                          Case{"-1", -1, false}, Case{"-5", -5, false}, Case{"", -1, false}, Case{"x", -1, false},
                          Case{"2147483648", -1, false}, Case{"1 ", -1, false}, Case{"1.5", -1, false}}) {
        SCOPED_TRACE(C.Text);
        std::int32_t N = 7;
        EXPECT_EQ(TryStrToInt(C.Text, N), C.Ok);
        EXPECT_EQ(N, C.Number);
    }
    EXPECT_EQ(Min(3, -4), -4);
    EXPECT_EQ(Min(2, 2), 2);
    EXPECT_EQ(CompareIntegers(2, 1), 1);
    EXPECT_EQ(CompareIntegers(1, 1), 0);
    EXPECT_EQ(CompareIntegers(-1, 1), -1);
}

TEST(Numbers, UniqueSortedStringList) {
    TOwned<TStringList> L = CreateUniqueSortedStringList();
    for (const char* S : {"b", "a", "B", "c", "a"})
        L->Add(S);
    ASSERT_EQ(L->Count(), 3);
    EXPECT_EQ(L->Strings(0), "a");
    EXPECT_EQ(L->Strings(1), "b");
    EXPECT_EQ(L->Strings(2), "c");
}

TEST(Versions, ParseVersionNumber) {
    struct Case {
        const char* Text;
        bool Ok;
        std::int32_t Major, Minor, Revision;
    };
    const Case Cases[] = {
        {"1.2", true, 1, 2, 0},
        {"1.2.3", true, 1, 2, 3},
        {"0.0.0", true, 0, 0, 0},
        {"10.20.30", true, 10, 20, 30},
        {"2147483647.1", true, 2147483647, 1, 0},
        {" 1.2", true, 1, 2, 0}, // leading blanks are part of the integer text
        {"1. 2", true, 1, 2, 0},
        {"2", false, 0, 0, 0},
        {"a.1", false, 0, 0, 0},
        {"1.-2", false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {".", false, 0, 0, 0},
        {"1.", false, 0, 0, 0},
        {".1", false, 0, 0, 0},
        {"1..2", false, 0, 0, 0},
        {"1.2.", false, 0, 0, 0},
        {"1.2.3.4", false, 0, 0, 0},
        {"1.2.x", false, 0, 0, 0},
        {"4294967297.1", false, 0, 0, 0},
        {"1.2147483648", false, 0, 0, 0},
        {"1.2.99999999999", false, 0, 0, 0},
        {"1 .2", false, 0, 0, 0},
        {"1.2 ", false, 0, 0, 0},
        {"1.2.3 ", false, 0, 0, 0},
        {"-1.2", false, 0, 0, 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Text);
        std::int32_t Major = 9, Minor = 9, Revision = 9;
        EXPECT_EQ(ParseVersionNumber(C.Text, Major, Minor, Revision), C.Ok);
        if (C.Ok) {
            EXPECT_EQ(Major, C.Major);
            EXPECT_EQ(Minor, C.Minor);
            EXPECT_EQ(Revision, C.Revision);
        }
    }
}

TEST(Versions, CompareVersionNumbers) {
    struct Case {
        const char *A, *B;
        std::int32_t Result;
    };
    for (const Case& C :
         {Case{"1.10", "1.9", 1}, Case{"1.9", "1.10", -1}, Case{"1.2", "1.2.0", 0}, Case{"1.2.1", "1.2", 1},
          Case{"2.0", "1.99.99", 1}, Case{"1.2.3", "1.2.3", 0}, Case{"1.2.3", "1.2.4", -1}}) {
        SCOPED_TRACE(std::string(C.A) + " vs " + C.B);
        EXPECT_EQ(CompareVersionNumbers(C.A, C.B), C.Result);
    }
    for (const char* Bad : {"", ".", "1.", "1..2", "1.2.3.4", "2", "a.1", "1.-2", "4294967297.0", "1.2 "}) {
        SCOPED_TRACE(Bad);
        for (int Side = 0; Side < 2; ++Side) {
            try {
                Side == 0 ? CompareVersionNumbers(Bad, "1.0") : CompareVersionNumbers("1.0", Bad);
                ADD_FAILURE() << "no exception";
            } catch (const Exception& E) {
                EXPECT_EQ(E.Message(), "Invalid version number: " + std::string(Bad));
            }
        }
    }
}

TEST(Time, UnixTimestampAndIncMinutes) {
    struct Case {
        TDateTime Value;
        std::int64_t Seconds;
    };
    for (const Case& C : {Case{25569.5, 43200}, Case{25569.0, 0}, Case{25568.0, -86400}, Case{45000.5, 1678881600},
                          Case{25569.0 + 2.4 / 86400, 2}, Case{25569.0 + 2.6 / 86400, 3}, Case{73051.0, 4102444800}}) {
        SCOPED_TRACE(C.Value);
        EXPECT_EQ(DateTimeToUnixTimestamp(C.Value), C.Seconds);
    }
    struct MinuteCase {
        std::int32_t Minutes;
        TDateTime Start, Result;
    };
    for (const MinuteCase& C : {MinuteCase{10, 45000.0, 45000.0 + 10.0 / 1440}, MinuteCase{0, 45000.25, 45000.25},
                                MinuteCase{90, 45000.0, 45000.0 + 1.5 / 24}, MinuteCase{1440, 45000.5, 45001.5},
                                MinuteCase{-30, 45000.0, 45000.0 - 0.5 / 24}}) {
        SCOPED_TRACE(C.Minutes);
        EXPECT_DOUBLE_EQ(IncMinutes(C.Minutes, C.Start), C.Result);
    }
    EXPECT_EQ(DateTimeToUnixTimestamp(IncMinutes(10, 25569.0)), 600);
}

// The bytes each encoder changes: two upper-case hexadecimal digits after "%".
TEST(URLs, EncodeURLAndStrictOverEveryByte) {
    const std::string_view URLSet = "\"%<>[\\]^_`{|}~";
    const std::string_view StrictOnly = "$&+,/:;=?@";
    static constexpr char Hex[] = "0123456789ABCDEF";
    for (int B = 0; B < 256; ++B) {
        SCOPED_TRACE(B);
        const char C = static_cast<char>(B);
        const std::string Byte(1, C);
        const std::string Escaped = {'%', Hex[B >> 4], Hex[B & 15]};
        const bool InURLSet = B <= 0x20 || B >= 0x7F || URLSet.find(C) != std::string_view::npos;
        const bool InStrictSet = InURLSet || StrictOnly.find(C) != std::string_view::npos;
        EXPECT_EQ(EncodeURL(Byte), InURLSet ? Escaped : Byte);
        EXPECT_EQ(EncodeURLStrict(Byte), InStrictSet ? Escaped : Byte);
    }
    EXPECT_EQ(EncodeURL("my bucket/key_1~x.txt"), "my%20bucket/key%5F1%7Ex.txt");
    EXPECT_EQ(EncodeURL(""), "");
}

TEST(URLs, EncodeURLStrictOnBase64) {
    struct Case {
        const char *Text, *Encoded;
    };
    for (const Case& C : {Case{"ab+/cd==", "ab%2B%2Fcd%3D%3D"}, Case{"Zm9vYmFy", "Zm9vYmFy"}, Case{"+++", "%2B%2B%2B"},
                          Case{"a/b=", "a%2Fb%3D"}, Case{"dGVzdA+/9xZ=", "dGVzdA%2B%2F9xZ%3D"}}) {
        SCOPED_TRACE(C.Text);
        EXPECT_EQ(EncodeURLStrict(C.Text), C.Encoded);
    }
}

// Collects the messages logged while it is registered.
class CaptureAppender : public TLogAppender {
public:
    CaptureAppender() : TLogAppender("APITestCapture", llAll) {}
    void AppendEvent(const TLogEvent& Event) override {
        Lines.push_back(std::to_string(Event.Level) + "|" + Event.Message + "|" + Event.Exception.ExceptionClass);
    }
    std::vector<std::string> Lines;
};

class LogCapture : public ::testing::Test {
protected:
    void SetUp() override { Logger().Appenders().RegisterAppender(Capture); }
    void TearDown() override { Logger().Appenders().UnRegisterAppender(Capture->Name()); }
    std::shared_ptr<CaptureAppender> Capture = std::make_shared<CaptureAppender>();
};

TEST_F(LogCapture, LogMessageCarriesTheThreadId) {
    std::uint32_t OtherId = 0;
    std::thread Other([&] {
        OtherId = GetCurrentThreadId();
        LogMessage("from the other thread");
    });
    Other.join();
    LogMessage("x");
    TemparoryLog("nothing");
    ClearLog();
    ASSERT_EQ(Capture->Lines.size(), 2u);
    EXPECT_EQ(Capture->Lines[0],
              std::to_string(llInfo) + "|[TID=" + std::to_string(OtherId) + "] from the other thread|");
    EXPECT_EQ(Capture->Lines[1], std::to_string(llInfo) + "|[TID=" + std::to_string(GetCurrentThreadId()) + "] x|");
}

TEST_F(LogCapture, LogExceptionWritesAnErrorWithTheException) {
    LogException("while reading", EConvertError("bad"));
    ASSERT_EQ(Capture->Lines.size(), 1u);
    EXPECT_EQ(Capture->Lines[0], std::to_string(llError) + "|while reading|EConvertError");
}

TEST(Environment, ExpandEnvironmentString) {
    ::setenv("OMBREL_API_TEST_A", "alpha", 1);
    ::setenv("OMBREL_API_TEST_EMPTY", "", 1);
    ::unsetenv("OMBREL_API_TEST_UNSET");
    struct Case {
        const char *Text, *Expanded;
    };
    for (const Case& C : {Case{"", ""}, Case{"plain", "plain"}, Case{"%OMBREL_API_TEST_A%", "alpha"},
                          Case{"x%OMBREL_API_TEST_A%y%OMBREL_API_TEST_A%", "xalphayalpha"},
                          Case{"%OMBREL_API_TEST_UNSET%", "%OMBREL_API_TEST_UNSET%"},
                          Case{"%OMBREL_API_TEST_UNSET%OMBREL_API_TEST_A%", "%OMBREL_API_TEST_UNSETalpha"},
                          Case{"a%OMBREL_API_TEST_EMPTY%b", "ab"}, Case{"100%", "100%"}, Case{"%%", "%%"},
                          Case{"%OMBREL_API_TEST_A", "%OMBREL_API_TEST_A"}}) {
        SCOPED_TRACE(C.Text);
        EXPECT_EQ(ExpandEnvironmentString(C.Text), C.Expanded);
    }
    const std::string Big(20000, 'b');
    ::setenv("OMBREL_API_TEST_BIG", Big.c_str(), 1);
    EXPECT_EQ(ExpandEnvironmentString("%OMBREL_API_TEST_BIG%"), Big);
    EXPECT_EQ(ExpandEnvironmentString("%OMBREL_API_TEST_BIG%%OMBREL_API_TEST_BIG%"),
              "%OMBREL_API_TEST_BIG%%OMBREL_API_TEST_BIG%");
    ::unsetenv("OMBREL_API_TEST_BIG");
}

} // namespace
} // namespace ombrel
