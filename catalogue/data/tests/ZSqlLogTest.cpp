/*
 * Checks what the SQL log writes and what it hides: the slow-query threshold, parameter names
 * whose values are masked, passwords inside connection strings, and the error line that brings
 * these together. Captured messages are compared whole, including their CR LF line ends.
 */
#include <ombrel/dbc/ZSqlLog.h>

#include <gtest/gtest.h>

#include "LogCapture.h"

namespace ombrel {
namespace {

// Sets the process-wide threshold for one block and puts the old value back, so that later tests
// find it unchanged.
class ThresholdScope {
public:
    explicit ThresholdScope(std::int32_t Value) : FOld(gvSlowQueryDuration.exchange(Value)) {}
    ~ThresholdScope() { gvSlowQueryDuration = FOld; }

private:
    std::int32_t FOld;
};

TEST(ZSqlLogTest, SlowQueryThresholdIsInclusiveAndZeroLogsNothing) {
    EXPECT_EQ(gvSlowQueryDuration.load(), 0) << "logging is off at load";
    std::vector<TSqlLogParam> Params{{"pId", "7"}};
    test::TLogCapture Capture;
    // At threshold 0 even 100000 ms logs nothing. Under 500 the call with 499 is skipped and the
    // one with 500 logged, hence one message below.
    LogSlowQuery(100000, "select 1", Params);
    {
        ThresholdScope Threshold(500);
        LogSlowQuery(499, "select 1", Params);
        LogSlowQuery(500, "select * from T where ID = :pId", Params);
    }
    auto Messages = Capture.Messages();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "Slow query (500 ms)\r\nselect * from T where ID = :pId\r\npId = 7\r\n\r\n");
}

TEST(ZSqlLogTest, SecretParameterValuesAreMasked) {
    struct Case {
        const char* Name;
        bool Secret;
    };
    // The whole name must match, in upper or lower case, after at most one leading "p": PPWD is
    // secret, ppData and MetaData are not.
    const Case Cases[] = {{"pData", true},     {"Data", true},    {"DATA", true},      {"pPassword", true},
                          {"password", true},  {"PPWD", true},    {"Pwd", true},       {"pSecret", true},
                          {"secret", true},    {"pId", false},    {"pDataSet", false}, {"ppData", false},
                          {"MetaData", false}, {"Passwd", false}, {"", false},         {"p", false}};
    for (const Case& C : Cases) {
        EXPECT_EQ(IsSecretParamName(C.Name), C.Secret) << C.Name;
        std::vector<TSqlLogParam> Params{{C.Name, "s3cr3t"}};
        std::string Text = GetParamsValues(Params);
        EXPECT_EQ(Text.find("s3cr3t") == std::string::npos, C.Secret) << C.Name << ": " << Text;
        if (C.Secret) {
            EXPECT_EQ(Text, std::string(C.Name) + " = [masked]\r\n");
        }
    }
}

TEST(ZSqlLogTest, ConnectionStringPasswordsAreMaskedAnywhereInTheLine) {
    struct Case {
        const char* Line;
        const char* Masked;
    };
    // The mask runs to the next semicolon or line end. A value in braces runs past semicolons to
    // its closing brace, or to the end if none follows. The key may be the tail of a longer word,
    // as in OldPassword.
    const Case Cases[] = {
        {"DSN=x;PWD=abc;UID=u", "DSN=x;PWD=[masked];UID=u"},
        {"Server=h;Password=p@ss\r\nnext", "Server=h;Password=[masked]\r\nnext"},
        {"pwd=one;password=two", "pwd=[masked];password=[masked]"},
        {"PWD={a;b}rest;UID=u", "PWD=[masked]rest;UID=u"},
        {"PWD={unclosed;x", "PWD=[masked]"},
        {"end PWD=", "end PWD=[masked]"},
        {"no secrets here", "no secrets here"},
        {"OldPassword=q;x", "OldPassword=[masked];x"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(MaskConnectionSecrets(C.Line), C.Masked) << C.Line;
}

TEST(ZSqlLogTest, SqlErrorLineMasksSecretsInValuesAndText) {
    test::TLogCapture Capture;
    // pData is a secret name; pName is not, so its value is shown with just the password inside it
    // masked.
    std::vector<TSqlLogParam> Params{{"pData", "Driver=x;PWD=hunter2"}, {"pName", "DSN=y;Password=hunter3"}};
    LogSqlError("Duplicate entry", "update T set Data = :pData -- PWD=hunter4", Params);
    auto Messages = Capture.Messages();
    ASSERT_EQ(Messages.size(), 1u);
    // The parameter list follows the SQL text directly, so the mask runs on to the line's end.
    EXPECT_EQ(
        Messages[0],
        "Sql Error:Duplicate entry\r\nupdate T set Data = :pData -- PWD=[masked]\r\npName = DSN=y;Password=[masked]\r\n");
}

} // namespace
} // namespace ombrel
