/*
 * Exercises the driver found under the name "mysql" against a live MariaDB server. The fixture
 * gives each test a database of its own, on which the test opens one or more sessions. Whether a
 * statement was kept or prepared anew is read from the session's own command counters, over the
 * connection under test, so these probe queries take part in the cache they measure. Server errors
 * are recognised by the beginning of their text, in several tests together with the code.
 */
#include <ombrel/mariadb/MySQLDriver.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <future>

#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/dbc/ZConnection.h>

#include "MariaDbServer.h"

namespace ombrel {
namespace {

class MySQLDriverTest : public test::MariaDbTest {
protected:
    // Each call opens a separate session, so a test can hold several on the same database. Without
    // a database the session starts with none selected.
    std::unique_ptr<TDbcConnection> Connect(bool WithDatabase = true) {
        return FindDbcDriver("mysql")->Connect(Server->Params(WithDatabase));
    }

    // The rows of a query, all values.
    static std::vector<std::vector<TDbcValue>> Rows(TDbcConnection& Connection, std::string_view SQL,
                                                    std::vector<TDbcParam> Params = {}) {
        // The result lives only in this function, so the statement has no reader left when the
        // rows are returned.
        auto Result = Connection.Execute(SQL, Params);
        std::vector<std::vector<TDbcValue>> All;
        std::vector<TDbcValue> Row;
        while (Result->Next(Row))
            All.push_back(Row);
        return All;
    }

    static std::string Text(TDbcConnection& Connection, std::string_view SQL) {
        auto All = Rows(Connection, SQL);
        // at() throws when the query gave no row, so an empty result fails the test instead of
        // reading out of bounds.
        return All.at(0).at(0).IsNull ? "<null>" : All[0][0].Bytes;
    }

    // The session's count of a statement command so far ("COM_STMT_PREPARE", "COM_STMT_CLOSE").
    static std::int64_t Commands(TDbcConnection& Connection, std::string_view Name) {
        // The counter's name is a parameter, so all counters share one SQL text. Once that text
        // has been prepared, reading a counter adds no prepare of its own for as long as the cache
        // keeps it.
        auto All =
            Rows(Connection, "select VARIABLE_VALUE from information_schema.SESSION_STATUS where VARIABLE_NAME = ?",
                 {{"Name", TDbcValue::FromText(std::string(Name))}});
        return std::stoll(All.at(0).at(0).Bytes);
    }
    static std::int64_t Prepares(TDbcConnection& Connection) { return Commands(Connection, "COM_STMT_PREPARE"); }

    // Runs SQL through the command-line client: a client of the server outside this process.
    void RunOutside(const std::string& SQL) const {
        // The last colon separates the host from the port.
        const auto Colon = Server->Location().rfind(':');
        // The SQL stands between double quotes in a shell command, so a statement given here must
        // contain no double quotes, dollar signs or backticks. Single quotes are fine.
        const std::string Command = "MYSQL_PWD='" + Server->Password() + "' mariadb --no-defaults -h " +
                                    Server->Location().substr(0, Colon) + " -P " +
                                    Server->Location().substr(Colon + 1) + " -u " + Server->User() + " " +
                                    Server->Database() + " -e \"" + SQL + "\"";
        ASSERT_EQ(std::system(Command.c_str()), 0) << SQL;
    }
};

TEST_F(MySQLDriverTest, SessionRunsUtf8mb4WithoutBackslashEscapesAndWithoutADatabaseWhenNoneIsNamed) {
    auto Connection = Connect(false);
    EXPECT_EQ(Text(*Connection, "select database()"), "<null>");
    EXPECT_EQ(Text(*Connection, "select @@character_set_client"), "utf8mb4");
    EXPECT_EQ(Text(*Connection, "select @@character_set_results"), "utf8mb4");
    EXPECT_NE(Text(*Connection, "select @@SESSION.sql_mode").find("NO_BACKSLASH_ESCAPES"), std::string::npos);
    // The client's escaping follows the mode: quotes doubled, backslashes kept.
    EXPECT_EQ(Connection->EscapeString("O'Brien \\' x"), "O''Brien \\'' x");
    // The round trip depends on the SQL mode: the escaped text is a\''b, and the server reads a\'b
    // back only because it takes the backslash as an ordinary character.
    EXPECT_EQ(Text(*Connection, "select '" + Connection->EscapeString("a\\'b") + "'"), "a\\'b");

    auto Component =
        CreateZeosConnection("mysql", Server->Location(), Server->User(), Server->Database(), Server->Password());
    EXPECT_EQ(Text(Component->DbcConnection(), "select @@SESSION.tx_isolation"), "READ-COMMITTED");
    EXPECT_EQ(Text(Component->DbcConnection(), "select database()"), Server->Database());
}

TEST_F(MySQLDriverTest, RefusedConnectsRaiseTheServersText) {
    // Each set of parameters is a working one with a single thing wrong, so the error can come
    // only from that: the password, the database name or the port.
    TDbcConnectParams Wrong = Server->Params();
    Wrong.Password += "x";
    TDbcConnectParams Unknown = Server->Params();
    Unknown.Database = "ombrel_no_such_database";
    // A port nothing listens on: bound and closed again.
    int Socket = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address asks for port 0, which lets the system choose a free port. getsockname
    // then tells which one it was, before the socket is closed.
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Length = sizeof(Address);
    ASSERT_EQ(::bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)), 0);
    ::getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length);
    ::close(Socket);
    TDbcConnectParams Closed = Server->Params();
    Closed.Location = "127.0.0.1:" + std::to_string(ntohs(Address.sin_port));
    // Bounds the wait in case the attempt is left unanswered instead of being refused at once.
    Closed.ConnectTimeoutSeconds = 2;

    struct Case {
        const TDbcConnectParams& Params;
        const char* Begins;
        int Code;
    };
    // 1045 and 1049 are sent by the server, while 2002 comes from the client library, as no server
    // was reached.
    const Case Cases[] = {{Wrong, "Access denied for user 'ombrel'", 1045},
                          {Unknown, "Unknown database 'ombrel_no_such_database'", 1049},
                          {Closed, "Can't connect to server on '127.0.0.1'", 2002}};
    for (const Case& C : Cases) {
        try {
            FindDbcDriver("mysql")->Connect(C.Params);
            ADD_FAILURE() << C.Begins;
        } catch (const EDbcError& E) {
            // rfind with position 0 can match only at the beginning, so 0 means the text has this
            // prefix and npos that it has not.
            EXPECT_EQ(std::string(E.what()).rfind(C.Begins, 0), 0u) << E.what();
            EXPECT_EQ(E.ErrorCode(), C.Code) << E.what();
            // The error text must not reveal the password. The wrong one is the right one with an
            // x added, so this search finds either of them.
            EXPECT_EQ(std::string(E.what()).find(Server->Password()), std::string::npos);
        }
    }
}

TEST_F(MySQLDriverTest, BoundValuesAreStoredAndReadBackByteExact) {
    auto Connection = Connect();
    Connection->Execute("create table V (ID int primary key, T longtext, B longblob, S varchar(40), I bigint, "
                        "F double, C decimal(18,4), D date, TM time, DT datetime(3), BO tinyint(1))",
                        {});
    // Holds each of the 256 byte values once, among them the null byte, both quotes and the
    // backslash.
    std::string Binary;
    for (int I = 0; I < 256; ++I)
        Binary += static_cast<char>(I);
    std::string Big(1 << 20, 'x');
    // 97 leaves a remainder of 1 when divided by 6, so successive steps go through all six special
    // characters in turn: offset 0 gets the single quote, 97 the backslash, 194 the double quote,
    // 291 the null byte.
    for (size_t I = 0; I < Big.size(); I += 97)
        Big[I] = "'\\\"\0%_"[I % 6];
    std::string BigBlob;
    while (BigBlob.size() < (1u << 20))
        BigBlob += Binary;
    // The text with a null byte inside is given its length of 10, since a plain literal would end
    // at that byte. The two texts with backslashes and quotes would change if anything along the
    // way treated them as escapes.
    const std::string Texts[] = {"O'Brien",
                                 "back\\slash\\",
                                 std::string("nul\0inside", 10),
                                 "\"double\" `back`",
                                 "\xF0\x9F\x98\x80 four-byte",
                                 "",
                                 Big};
    const std::string Blobs[] = {Binary, std::string(1, '\0'), "", BigBlob, "\\'", "x", "y"};
    const char* Insert = "insert into V values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    TDateTime When = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 123);
    for (int I = 0; I < 7; ++I) {
        // Row 0 takes the negative extremes and a negative time, the others count from large
        // positive values. The dates run backwards from 1899-12-30, day zero of a TDateTime, so
        // that zero and negative day counts are covered.
        std::vector<TDbcParam> Params{
            {"ID", TDbcValue::FromInteger(I)},
            {"T", TDbcValue::FromText(Texts[I])},
            {"B", TDbcValue::FromBlob(Blobs[I])},
            {"S", TDbcValue::FromText(Texts[I].substr(0, 40))},
            {"I", TDbcValue::FromInteger(I == 0 ? INT64_MIN : INT64_MAX - I)},
            {"F", TDbcValue::FromFloat(I == 0 ? -1.5e300 : 0.1 * I)},
            {"C", TDbcValue::FromCurrency(I == 0 ? -922337203685477 : 123456789 + I)},
            {"D", TDbcValue::FromDateTime(EncodeDate(1899, 12, 30 - I), TDbcType::Date)},
            {"TM", TDbcValue::FromDateTime(I == 0 ? -0.5 : EncodeTime(23, 59, 58, 0), TDbcType::Time)},
            {"DT", TDbcValue::FromDateTime(When + I, TDbcType::DateTime)},
            {"BO", TDbcValue::FromBoolean(I % 2 == 1)}};
        // Only the megabyte text is longer than 40 bytes. Its row stores a short word in S, so S
        // differs from Texts[6] there; the first reading below does not compare column S.
        if (Texts[I].size() > 40)
            Params[3].Value = TDbcValue::FromText("long");
        EXPECT_EQ(Connection->Execute(Insert, Params)->RowsAffected(), 1);
    }
    // Row 100 sorts after the seven others and is NULL in every column but the key. The types
    // follow the order of the table's columns, so each NULL is bound with the type of its column.
    std::vector<TDbcParam> Nulls{{"ID", TDbcValue::FromInteger(100)}};
    for (TDbcType Type : {TDbcType::Memo, TDbcType::Blob, TDbcType::String, TDbcType::Integer, TDbcType::Float,
                          TDbcType::Currency, TDbcType::Date, TDbcType::Time, TDbcType::DateTime, TDbcType::Boolean})
        Nulls.push_back({"x", TDbcValue::Null(Type)});
    Connection->Execute(Insert, Nulls);

    // The second pass runs on the statement the connection kept from the first.
    for (int Pass = 0; Pass < 2; ++Pass) {
        auto Result = Connection->Execute("select * from V where ID >= ? order by ID",
                                          std::vector<TDbcParam>{{"ID", TDbcValue::FromInteger(0)}});
        const auto& Columns = Result->Columns();
        ASSERT_EQ(Columns.size(), 11u);
        // The last column is Integer although its values were bound as Boolean: tinyint(1) is
        // reported as an ordinary tiny integer.
        const TDbcType Types[] = {TDbcType::Integer, TDbcType::Memo,     TDbcType::Blob,     TDbcType::String,
                                  TDbcType::Integer, TDbcType::Float,    TDbcType::Currency, TDbcType::Date,
                                  TDbcType::Time,    TDbcType::DateTime, TDbcType::Integer};
        for (size_t I = 0; I < 11; ++I)
            EXPECT_EQ(Columns[I].Type, Types[I]) << Columns[I].Name;
        EXPECT_EQ(Columns[3].Name, "S");
        EXPECT_EQ(Columns[3].Size, 40);
        EXPECT_EQ(Columns[6].Scale, 4);
        std::vector<TDbcValue> Row;
        for (int I = 0; I < 7; ++I) {
            ASSERT_TRUE(Result->Next(Row));
            EXPECT_EQ(Row[0].Integer, I);
            EXPECT_EQ(Row[1].Bytes, Texts[I]) << I;
            EXPECT_EQ(Row[2].Bytes, Blobs[I]) << I;
            EXPECT_EQ(Row[4].Integer, I == 0 ? INT64_MIN : INT64_MAX - I);
            EXPECT_EQ(Row[5].Float, I == 0 ? -1.5e300 : 0.1 * I);
            EXPECT_EQ(Row[6].Integer, I == 0 ? -922337203685477 : 123456789 + I);
            EXPECT_EQ(Row[7].Float, EncodeDate(1899, 12, 30 - I));
            // Times are fractions of a day in a double and may differ in the last digits. The
            // tolerance of 1e-9 days is about 0.09 milliseconds, well below the one millisecond
            // that datetime(3) keeps.
            EXPECT_NEAR(Row[8].Float, I == 0 ? -0.5 : EncodeTime(23, 59, 58, 0), 1e-9);
            EXPECT_NEAR(Row[9].Float, When + I, 1e-9);
            EXPECT_EQ(Row[10].Integer, I % 2);
            for (const TDbcValue& V : Row)
                EXPECT_FALSE(V.IsNull);
        }
        ASSERT_TRUE(Result->Next(Row));
        EXPECT_EQ(Row[0].Integer, 100);
        for (size_t I = 1; I < Row.size(); ++I)
            EXPECT_TRUE(Row[I].IsNull) << Columns[I].Name;
        EXPECT_FALSE(Result->Next(Row));
    }

    // Read column by column, each row's columns in another order into one value whose room goes
    // from a megabyte of text to a number and back: every value is the one Next gives, the texts
    // (and only they, and NULLs) are there as bytes, the dates and times (0 for NULL) as numbers.
    const auto All = Rows(*Connection, "select * from V order by ID");
    auto Result = Connection->Execute("select * from V order by ID", {});
    ASSERT_TRUE(Result->ReadsColumns());
    TDbcValue Value;
    std::string_view Bytes;
    for (std::size_t R = 0; R < All.size(); ++R) {
        SCOPED_TRACE(R);
        ASSERT_TRUE(Result->Fetch());
        for (std::size_t K = 0; K < 11; ++K) {
            // Odd rows are read from column 10 down to 0. Even rows go in steps of 3 modulo 11,
            // which gives 0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8: each column once, as 3 and 11 have no
            // common factor.
            const std::size_t I = R % 2 ? 10 - K : (K * 3) % 11;
            const TDbcValue& Expected = All[R][I];
            Result->Column(I, Value);
            EXPECT_EQ(Value.Type, Expected.Type) << I;
            EXPECT_EQ(Value.IsNull, Expected.IsNull) << I;
            EXPECT_EQ(Value.Integer, Expected.Integer) << I;
            EXPECT_EQ(Value.Float, Expected.Float) << I;
            EXPECT_EQ(Value.Bytes, Expected.Bytes) << I;
            // Columns 1 to 3 are T, B and S. In any other column TextOrNull may answer true only
            // for a NULL.
            const bool Text = I >= 1 && I <= 3;
            ASSERT_EQ(Result->TextOrNull(I, Bytes), Text || Expected.IsNull) << I;
            if (Text || Expected.IsNull) {
                EXPECT_EQ(Bytes, Expected.Bytes) << I;
            }
            // Columns 7 to 9 are D, TM and DT. For these the call has to succeed even on NULL; for
            // all others it has to fail and leave When at the -1 set here, a value that shows
            // whether it was touched.
            const bool Time = I >= 7 && I <= 9;
            TDateTime When = -1;
            ASSERT_EQ(Result->DateTimeOrNull(I, When), Time) << I;
            EXPECT_EQ(When, Time ? Expected.Float : -1) << I;
        }
    }
    EXPECT_FALSE(Result->Fetch());
}

TEST_F(MySQLDriverTest, InvalidUtf8IntoATextColumnGetsTheServersError) {
    // The texts below stand for different kinds of damage: bytes that never occur in UTF-8, a
    // sequence cut short, an overlong form, a five-byte form and a continuation byte without a
    // beginning.
    auto Connection = Connect();
    Connection->Execute("create table U (T varchar(20))", {});
    // (MariaDB itself stores encoded surrogates, so they are not among these.)
    for (const char* Bad : {"\xFF\xFE", "a\xC3", "\xC0\xAF", "\xF8\x88\x80\x80\x80", "ok\x80"}) {
        try {
            Connection->Execute("insert into U values (?)", std::vector<TDbcParam>{{"T", TDbcValue::FromText(Bad)}});
            ADD_FAILURE() << "accepted invalid UTF-8";
        } catch (const EDbcError& E) {
            EXPECT_EQ(std::string(E.what()).rfind("Incorrect string value", 0), 0u) << E.what();
        }
    }
    // A refused insert must leave nothing behind, not even the valid part of a text such as "ok".
    EXPECT_TRUE(Rows(*Connection, "select * from U").empty());
}

TEST_F(MySQLDriverTest, WrongParameterCountAndBadSqlRaise) {
    auto Connection = Connect();
    EXPECT_THROW(Connection->Execute("select ?", {}), EDbcError);
    try {
        Connection->Execute("selec 1", {});
        ADD_FAILURE();
    } catch (const EDbcError& E) {
        EXPECT_EQ(std::string(E.what()).rfind("You have an error in your SQL syntax", 0), 0u) << E.what();
        EXPECT_EQ(E.ErrorCode(), 1064);
    }
    // The connection is still usable.
    EXPECT_EQ(Text(*Connection, "select 'ok'"), "ok");
    // A kept statement run with the wrong number of values raises each time and serves the right
    // number before and after.
    const std::string Plus = "select ? + 1";
    const size_t Counts[] = {1, 0, 1, 2, 1, 1};
    // A good run follows both the call with too few values and the one with too many, so a failure
    // that left the statement or the connection unusable would show in the next round.
    for (size_t Count : Counts) {
        std::vector<TDbcParam> Params(Count, TDbcParam{"P", TDbcValue::FromInteger(41)});
        if (Count != 1) {
            EXPECT_THROW(Connection->Execute(Plus, Params), EDbcError) << Count;
            continue;
        }
        auto All = Rows(*Connection, Plus, Params);
        EXPECT_EQ(All.at(0).at(0).Integer, 42);
    }
}

TEST_F(MySQLDriverTest, StatementsAreKeptPerConnectionUpToTheirBound) {
    auto Connection = Connect();
    Connection->Execute("create table K (ID int primary key, A varchar(10))", {});
    Connection->Execute("insert into K values (1, 'a'), (2, 'b')", {});
    const std::string Select = "select A from K where ID = ?";
    // The text stays the same for every ID and only the bound value changes, which is what lets
    // the second call find the statement of the first.
    auto Read = [&](std::int64_t ID) {
        return Rows(*Connection, Select, {{"ID", TDbcValue::FromInteger(ID)}}).at(0).at(0).Bytes;
    };
    std::int64_t Before = Prepares(*Connection);
    EXPECT_EQ(Prepares(*Connection), Before); // the probe itself is kept
    EXPECT_EQ(Read(1), "a");
    EXPECT_EQ(Read(2), "b");
    EXPECT_EQ(Prepares(*Connection), Before + 1);

    // The same text again while the rows of an earlier run are still being read runs on a
    // statement of its own; neither disturbs the other.
    auto Outer = Connection->Execute("select ID from K order by ID", {});
    // This run starts and ends before Outer has given its first row. With the kept statement still
    // in use, Acquire returns null and sets Busy, so a second statement is needed.
    auto Inner = Rows(*Connection, "select ID from K order by ID");
    ASSERT_EQ(Inner.size(), 2u);
    std::vector<TDbcValue> Row;
    for (std::int64_t ID : {1, 2}) {
        ASSERT_TRUE(Outer->Next(Row));
        EXPECT_EQ(Row.at(0).Integer, ID);
        EXPECT_EQ(Inner[static_cast<size_t>(ID - 1)].at(0).Integer, ID);
    }
    EXPECT_FALSE(Outer->Next(Row));
    Outer.reset();

    // More texts than the bound: the least recently used are closed and prepared again when
    // they come back; the most recent are still kept.
    const std::int64_t Closes = Commands(*Connection, "COM_STMT_CLOSE");
    for (int I = 0; I < 100; ++I)
        EXPECT_EQ(Rows(*Connection, "select " + std::to_string(I)).at(0).at(0).Integer, I);
    // One hundred new texts compete for 64 places, so at least 36 statements must be closed. Those
    // kept from before the loop may add to that, hence a lower bound and not an exact count.
    EXPECT_GE(Commands(*Connection, "COM_STMT_CLOSE") - Closes, 100 - 64);
    // The loop has pushed the probe out of the cache too, and reading the close counter just above
    // prepared it again. That has to happen before this count is taken, or the probe's own prepare
    // would appear in the next comparison.
    Before = Prepares(*Connection);
    Rows(*Connection, "select 99");
    EXPECT_EQ(Prepares(*Connection), Before);
    // After the loop the 64 places hold "select 36" to "select 99", so this text has long been
    // closed and costs exactly one prepare, while "select 99" above cost none.
    Rows(*Connection, "select 0");
    EXPECT_EQ(Prepares(*Connection), Before + 1);
}

TEST_F(MySQLDriverTest, KeptStatementSeesTheColumnsASchemaChangeAdds) {
    auto Connection = Connect();
    auto Other = Connect();
    Connection->Execute("create table S (ID int primary key)", {});
    Connection->Execute("insert into S values (1)", {});
    const std::string Select = "select * from S where ID = ?";
    struct Case {
        const char* Where;
        std::function<void(const std::string&)> Alter;
    };
    // The first two routes go through this process, where a schema statement moves the shared
    // generation and empties the caches. The third leaves the generation as it was, so the old
    // statement is still kept when the table has already changed.
    const Case Cases[] = {
        {"this connection", [&](const std::string& SQL) { Connection->Execute(SQL, {}); }},
        {"another connection of the process", [&](const std::string& SQL) { Other->Execute(SQL, {}); }},
        {"a client outside the process", [&](const std::string& SQL) { RunOutside(SQL); }},
    };
    // Counts the columns expected in S, at first only ID. The first round adds C1 with the default
    // 'v1', raises the count to 2 and looks for v1 in the last column; the rounds after it add C2
    // and C3 on the same table.
    size_t Columns = 1;
    for (const Case& C : Cases) {
        // Running the query before the change makes sure that a statement prepared for the old
        // columns is kept. Without it the later run would prepare afresh and prove nothing.
        Rows(*Connection, Select, {{"ID", TDbcValue::FromInteger(1)}});
        const std::string Name = "C" + std::to_string(Columns);
        C.Alter("alter table S add column " + Name + " varchar(10) default 'v" + std::to_string(Columns) + "'");
        ++Columns;
        auto Result = Connection->Execute(Select, std::vector<TDbcParam>{{"ID", TDbcValue::FromInteger(1)}});
        ASSERT_EQ(Result->Columns().size(), Columns) << C.Where;
        EXPECT_EQ(Result->Columns().back().Name, Name) << C.Where;
        std::vector<TDbcValue> Row;
        ASSERT_TRUE(Result->Next(Row)) << C.Where;
        EXPECT_EQ(Row.back().Bytes, "v" + std::to_string(Columns - 1)) << C.Where;
    }
}

TEST_F(MySQLDriverTest, StatementTheServerCannotPrepareRunsOverTheTextProtocol) {
    auto Connection = Connect();
    Connection->Execute("create table P (A int)", {});
    Connection->Execute("insert into P values (1), (2)", {});
    // LOCK TABLES is not preparable; run it, then read rows under the lock.
    Connection->Execute("lock tables P read", {});
    // The lock belongs to the session, so this query must run on the same connection. Until the
    // unlock, the server refuses this session other ordinary tables.
    EXPECT_EQ(Rows(*Connection, "select count(*) from P")[0][0].Integer, 2);
    Connection->Execute("unlock tables", {});
    // Text protocol rows come typed as well.
    auto Help = Rows(*Connection, "show variables like 'max_allowed_packet'");
    ASSERT_EQ(Help.size(), 1u);
    EXPECT_EQ(Help[0][0].Bytes, "max_allowed_packet");
}

TEST_F(MySQLDriverTest, CrossingSessionsDeadlockWithTheServersText) {
    auto Setup = Connect();
    Setup->Execute("create table L (ID int primary key, N int) engine=InnoDB", {});
    Setup->Execute("insert into L values (1, 0), (2, 0)", {});
    auto A = CreateZeosConnection("mysql", Server->Location(), Server->User(), Server->Database(), Server->Password());
    auto B = CreateZeosConnection("mysql", Server->Location(), Server->User(), Server->Database(), Server->Password());
    // The transactions keep the row locks after each update. With every statement committed on its
    // own, the locks would be gone at once and no cycle could form.
    A->StartTransaction();
    B->StartTransaction();
    // Each session now holds the row that the other will ask for: A has row 1 and B has row 2.
    A->DbcConnection().Execute("update L set N = 1 where ID = 1", {});
    B->DbcConnection().Execute("update L set N = 2 where ID = 2", {});
    // A's second update blocks until B's lock is released or the server breaks the deadlock, so it
    // needs a thread of its own. The lambda returns the error text, and an empty string means that
    // the update went through.
    auto Blocked = std::async(std::launch::async, [&] {
        try {
            A->DbcConnection().Execute("update L set N = 1 where ID = 2", {});
            return std::string();
        } catch (const EDbcError& E) {
            return std::string(E.what());
        }
    });
    // Give A time to wait on B's lock, then close the cycle.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::string BError;
    try {
        // A waits for row 2, held by B, and B now asks for row 1, held by A. InnoDB ends this by
        // rolling back one of the two, after which the other's update can finish.
        B->DbcConnection().Execute("update L set N = 2 where ID = 1", {});
    } catch (const EDbcError& E) {
        BError = E.what();
        // The code can be checked only for B, as A's thread hands back nothing but the text.
        EXPECT_EQ(E.ErrorCode(), 1213);
    }
    // B is rolled back before Blocked.get() waits for A, so that no lock of B can hold A's update
    // up.
    if (!BError.empty())
        B->Rollback();
    std::string AError = Blocked.get();
    // The server is free to choose either session, so the text is taken from whichever one failed.
    std::string Victim = AError.empty() ? BError : AError;
    EXPECT_TRUE(AError.empty() != BError.empty()) << "exactly one session is chosen: " << AError << " / " << BError;
    EXPECT_EQ(Victim.rfind("Deadlock found", 0), 0u) << Victim;
    // Only the session whose update went through commits; the victim's work is already undone.
    if (AError.empty())
        A->Commit();
    else
        B->Commit();
}

} // namespace
} // namespace ombrel
