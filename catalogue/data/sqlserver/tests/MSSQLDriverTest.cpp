/*
 * Two checks of the SQL Server driver. The first needs no server: it turns a list of typed
 * parameters into the text that declares them. The second registers the driver, looks it up by
 * name, and lets a connection attempt fail so that the raised message can be inspected.
 */
#include <ombrel/sqlserver/MSSQLDriver.h>

#include <gtest/gtest.h>

#include "../src/MSSQLParams.h"

namespace ombrel {
namespace {

using namespace mssqldriver;

TEST(MSSQLDriverTest, DefinitionListComesFromTheBoundTypes) {
    // The list mixes filled values with nulls made from a bare type. A null still has to yield a
    // full declaration, as pData does with varbinary(max), so the type must come from the value's
    // Type and not from its content.
    std::vector<TDbcParam> Params{{"pID", TDbcValue::FromInteger(1)},
                                  {"pName", TDbcValue::FromText("x")},
                                  {"pData", TDbcValue::Null(TDbcType::Blob)},
                                  {"pPrice", TDbcValue::FromCurrency(10)},
                                  {"pWhen", TDbcValue::FromDateTime(0)},
                                  {"pDay", TDbcValue::Null(TDbcType::Date)},
                                  {"pAt", TDbcValue::FromDateTime(0, TDbcType::Time)},
                                  {"pOn", TDbcValue::FromBoolean(true)},
                                  {"pRate", TDbcValue::FromFloat(1.5)},
                                  {"pNote", TDbcValue::Null(TDbcType::Memo)}};
    EXPECT_EQ(DefinitionList(Params), "@pID bigint, @pName nvarchar(max), @pData varbinary(max), @pPrice "
                                      "decimal(19,4), @pWhen datetime2(3), @pDay date, @pAt time(3), @pOn bit, "
                                      "@pRate float, @pNote nvarchar(max)");
    EXPECT_EQ(DefinitionList({}), "");
}

TEST(MSSQLDriverTest, UnreachableServerRaisesTheClientLibrarysText) {
    RegisterMSSQLDriver();
    // Port 1 on the local machine is expected to refuse, and the two-second limit keeps the test
    // short if it does not.
    const TDbcConnectParams Params{.Location = "127.0.0.1:1",
                                   .User = "sa",
                                   .Password = "secret-value",
                                   .Database = {},
                                   .CharSet = {},
                                   .ConnectTimeoutSeconds = 2};
    try {
        FindDbcDriver("mssql")->Connect(Params);
        FAIL() << "nothing listens on port 1";
    } catch (const EDbcError& E) {
        std::string Message = E.what();
        EXPECT_FALSE(Message.empty());
        // The client library's text reaches logs and users, so the password must not appear in it.
        EXPECT_EQ(Message.find("secret-value"), std::string::npos);
    }
    EXPECT_EQ(FindDbcDriver("mssql")->PlaceholderStyle(), TDbcPlaceholderStyle::AtName);
}

} // namespace
} // namespace ombrel
