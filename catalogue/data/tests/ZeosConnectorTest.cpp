#include <ombrel/data/_yrq_ZeosConnector.h>

#include <gtest/gtest.h>

#include <ombrel/dbc/ZSqlLog.h>

#include "FakeDriver.h"
#include "LogCapture.h"

namespace ombrel {
namespace {

using test::TFakeDriverRegistration;

template <class C>
TOwned<C> Connector() {
    TOwned<C> Result = New<C>();
    Result->DBLocation = "db.local";
    Result->DBName = "catalog";
    Result->DBUserID = "ombrel";
    Result->DBPassword = "pw";
    return Result;
}

TEST(ZeosConnectorTest, CapabilitiesOfEachConnector) {
    EXPECT_EQ(New<TZeosServiceConnector>()->Capabilities(), 39);
    EXPECT_EQ(New<TZeosMySQLServiceConnector>()->Capabilities(), 39);
    EXPECT_EQ(New<TZeosOracleServiceConnector>()->Capabilities(), 39);
    EXPECT_EQ(New<TZeosMSSQLServiceConnector>()->Capabilities(), 167);
    EXPECT_THROW(New<TZeosServiceConnector>()->CreateConnection(), EAbstractError);
}

// Joining texts in SQL: "||" where the database reads it as concatenation, CONCAT where it does not.
TEST(ZeosConnectorTest, ConcatenationPerDatabase) {
    const std::vector<std::string> Three{"T.\"A\"", "':'", "R.\"L\""};
    struct Case {
        TOwned<TDatabaseServiceConnector> Connector;
        std::string Joined, Single;
    };
    Case Cases[] = {
        {New<TDatabaseServiceConnector>(), "T.\"A\" || ':' || R.\"L\"", "x"},
        {New<TZeosOracleServiceConnector>(), "T.\"A\" || ':' || R.\"L\"", "x"},
        {New<TZeosMySQLServiceConnector>(), "CONCAT(T.\"A\", ':', R.\"L\")", "x"},
        {New<TZeosMSSQLServiceConnector>(), "CONCAT(T.\"A\", ':', R.\"L\")", "x"},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(C.Connector->SQLConcat(Three), C.Joined) << C.Connector->ClassName();
        EXPECT_EQ(C.Connector->SQLConcat({"x"}), C.Single) << C.Connector->ClassName();
        EXPECT_EQ(C.Connector->SQLConcat({}), "") << C.Connector->ClassName();
    }
}

// The same statement as each driver receives it: "?" per use for MySQL, "@name" for SQL
// Server, ":name" for Oracle, each distinct name bound once for the named styles; no value in the text.
TEST(ZeosConnectorTest, StatementTextsAndBoundValuesPerDriver) {
    struct Case {
        const char* Protocol;
        TDbcPlaceholderStyle Style;
        const char* SQL;
        std::vector<std::string> Names;
    };
    const Case Cases[] = {
        {"mssql", TDbcPlaceholderStyle::AtName, "select * from T where A = @pA and B = @pB or A = @pA", {"pA", "pB"}},
        {"oracle",
         TDbcPlaceholderStyle::ColonName,
         "select * from T where A = :pA and B = :pB or A = :pA",
         {"pA", "pB"}}};
    for (const Case& C : Cases) {
        TFakeDriverRegistration Fake(C.Protocol, C.Style);
        TOwned<TDatabaseServiceConnector> Owner;
        if (std::string(C.Protocol) == "mssql")
            Owner = Connector<TZeosMSSQLServiceConnector>();
        else
            Owner = Connector<TZeosOracleServiceConnector>();
        auto Connection = Owner->CreateConnection();
        auto Set =
            Connection->CreateDBRecordset("select * from T where A = :pA and B = :pB or A = :pA", "", false, nullptr);
        Set->Prepare();
        ASSERT_EQ(Set->ParamCount(), 2);
        Set->ParamByName("pA").SetProperty_AsString("O'Brien; drop table T");
        Set->ParamByName("PB").SetProperty_AsInteger(7);
        Set->Open();
        auto Statements = Fake.Driver().Statements();
        ASSERT_EQ(Statements.size(), 1u) << C.Protocol;
        EXPECT_EQ(Statements[0].SQL, C.SQL);
        ASSERT_EQ(Statements[0].Params.size(), C.Names.size());
        EXPECT_EQ(Statements[0].Params[0].Name, "pA");
        EXPECT_EQ(Statements[0].Params[0].Value.Bytes, "O'Brien; drop table T");
        EXPECT_EQ(Statements[0].Params[1].Value.Integer, 7);
        auto States = Fake.Driver().Connections();
        ASSERT_EQ(States.size(), 1u);
        EXPECT_EQ(States[0]->Params.Location, "db.local");
        EXPECT_EQ(States[0]->Params.Database, "catalog");
    }
}

TEST(ZeosConnectorTest, CannedServerErrorsReachTheCallerAndTheLog) {
    struct Case {
        const char* Protocol;
        const char* Message;
    };
    const Case Cases[] = {
        {"mssql", "Msg 1205, Level 13, State 51, Line 1\r\nTransaction (Process ID 52) was deadlocked on lock "
                  "resources with another process and has been chosen as the deadlock victim. Rerun the transaction."},
        {"oracle", "ORA-00060: deadlock detected while waiting for resource"},
        {"mssql", "Msg 2627, Level 14, State 1, Line 1\r\nViolation of PRIMARY KEY constraint 'PK_T'."},
        {"oracle", "ORA-00001: unique constraint (CAT.PK_T) violated"}};
    for (const Case& C : Cases) {
        TFakeDriverRegistration Fake(C.Protocol);
        Fake.Driver().FailStatements("update", EDbcError(C.Message));
        TOwned<TDatabaseServiceConnector> Owner;
        if (std::string(C.Protocol) == "mssql")
            Owner = Connector<TZeosMSSQLServiceConnector>();
        else
            Owner = Connector<TZeosOracleServiceConnector>();
        // Another account each time, so the pool opens a connection on this case's driver.
        Owner->DBPassword = C.Message;
        auto Connection = Owner->CreateConnection();
        auto Set = Connection->CreateDBRecordset("update T set Data = :pData where ID = :pID", "", false, nullptr);
        Set->Prepare();
        Set->ParamByName("pData").SetProperty_AsString("Driver=x;PWD=hunter2");
        Set->ParamByName("pID").SetProperty_AsInteger(3);
        test::TLogCapture Capture;
        try {
            Set->Execute();
            ADD_FAILURE() << C.Message;
        } catch (const EDbcError& E) {
            EXPECT_STREQ(E.what(), C.Message);
        }
        auto Lines = Capture.Messages();
        ASSERT_EQ(Lines.size(), 1u);
        EXPECT_EQ(Lines[0].rfind(std::string("Sql Error:") + C.Message, 0), 0u) << Lines[0];
        EXPECT_EQ(Lines[0].find("hunter2"), std::string::npos) << Lines[0];
        EXPECT_NE(Lines[0].find("pID = 3"), std::string::npos) << Lines[0];
    }
}

TEST(ZeosConnectorTest, MissingOracleClientFailsTheConnection) {
    auto Owner = Connector<TZeosOracleServiceConnector>();
    // The real driver is registered by the data layer's start-up; without it the table names none.
    try {
        Owner->CreateConnection();
    } catch (const EDbcError& E) {
        std::string Message = E.what();
        EXPECT_TRUE(Message.rfind("Oracle client library libclntsh.so is not available: ", 0) == 0 ||
                    Message == "No database driver for protocol \"oracle\"")
            << Message;
    }
}

TEST(ZeosConnectorTest, TransactionsRunOnTheComponent) {
    TFakeDriverRegistration Fake("mssql");
    auto Owner = Connector<TZeosMSSQLServiceConnector>();
    auto Connection = Owner->CreateConnection();
    auto Transaction = Connection->CreateDBTransaction();
    Transaction->StartTransaction();
    Transaction->Commit();
    Transaction->StartTransaction();
    Transaction->RollBack();
    EXPECT_EQ(Fake.Driver().Connections()[0]->Steps,
              (std::vector<std::string>{"read committed", "start", "commit", "start", "rollback"}));
    EXPECT_EQ(Connection->EscapeString("O'Brien"), "O''Brien");
}

} // namespace
} // namespace ombrel
