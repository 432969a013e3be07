/*
 * Runs the MySQL connector end to end against a live MariaDB server: parameters out, rows back,
 * transactions, SQL building and the slow query log. The tests create their tables through the
 * server object, then work through a connector, a connection taken from it and record sets made on
 * that connection. Record sets are read in two ways, freely in both directions or forward only,
 * and the same data must come out of both. The forward-only tests also fix the rules for reading a
 * field on demand and for what happens past the last row.
 */
#include <ombrel/data/ZeosConnector.h>

#include <gtest/gtest.h>

#include <optional>

#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/dbc/ZSqlLog.h>

#include "LogCapture.h"
#include "MariaDbServer.h"

namespace ombrel {
namespace {

class ZeosMySQLConnectorTest : public test::MariaDbTest {
protected:
    // Builds a new connector on each call, pointed at the test server. Both identifier quotes are
    // set to the backquote, MySQL's own, so that a name with a space such as Order Lines can be
    // used in a statement.
    TOwned<TZeosMySQLServiceConnector> MySQL() {
        TOwned<TZeosMySQLServiceConnector> C = New<TZeosMySQLServiceConnector>();
        C->DBLocation = Server->Location();
        C->DBName = Server->Database();
        C->DBUserID = Server->User();
        C->DBPassword = Server->Password();
        C->DBIdentifierLeftQuote = C->DBIdentifierRightQuote = "`";
        return C;
    }
};

TEST_F(ZeosMySQLConnectorTest, RecordSetsBindEveryTypeNullsAndBlobsAndReadThemBack) {
    Server->Run("create table `Order Lines` (ID int primary key, S varchar(50), I int, F double, C decimal(18,4), "
                "D datetime, B tinyint(1), L longblob, N varchar(10))");
    auto Owner = MySQL();
    auto Connection = Owner->CreateConnection();
    EXPECT_TRUE(Connection->GetProperty_Connected());
    // The length is needed because the first byte is zero: without it the string would be built
    // empty. The other four bytes are one that is not valid UTF-8, a quote, a backslash and a
    // double quote, which would break a value pasted into SQL text without escaping.
    std::string Blob("\0\xFF'\\\"", 5);
    auto Insert = Connection->CreateDBRecordset("insert into " + Owner->GetSQLID("Order Lines") +
                                                    " values (:ID, :S, :I, :F, :C, :D, :B, :L, :N)",
                                                "", false, nullptr);
    Insert->Prepare();
    Insert->ParamByName("ID").SetProperty_AsInteger(1);
    Insert->ParamByName("S").SetProperty_AsString("O'Brien \\ ok");
    Insert->ParamByName("I").SetProperty_AsSmallInt(-7);
    Insert->ParamByName("F").SetProperty_AsDouble(2.5);
    // Currency counts ten-thousandths, so 123456 means 12.3456 and fits the four decimals of the
    // column exactly.
    Insert->ParamByName("C").SetProperty_AsCurrency(Currency{123456});
    // A TDateTime is a number of days with the time as its fraction, so date and time are simply
    // added.
    TDateTime When = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0);
    Insert->ParamByName("D").SetProperty_AsDateTime(When);
    Insert->ParamByName("B").SetProperty_AsBoolean(true);
    Insert->ParamByName("L").LoadFromStream(Blob);
    Insert->ParamByName("N").SetProperty_IsNull(true);
    Insert->Execute();
    // The prepared statement runs a second time with a new key. N is not in the list below because
    // it still holds the NULL set for the first run; the final loop relies on that.
    Insert->ParamByName("ID").SetProperty_AsInteger(2);
    for (const char* Name : {"S", "I", "F", "C", "D", "B", "L"})
        Insert->ParamByName(Name).SetProperty_IsNull(true);
    Insert->Execute();

    // With no SQL text, the second argument names the table to read, given here without quotes in
    // spite of its space.
    auto Table = Connection->CreateDBRecordset("", "Order Lines", false, nullptr);
    Table->Open();
    ASSERT_EQ(Table->FieldCount(), 9);
    EXPECT_EQ(Table->RecordCount(), 2);
    // The lower-case name must find column S: field lookup ignores case.
    EXPECT_EQ(Table->FieldByName("s").GetProperty_AsString(), "O'Brien \\ ok");
    EXPECT_EQ(Table->FieldByName("I").GetProperty_AsInteger(), -7);
    EXPECT_EQ(Table->FieldByName("F").GetProperty_AsDouble(), 2.5);
    EXPECT_EQ(Table->FieldByName("C").GetProperty_AsCurrency().Scaled, 123456);
    // The unit is a day, so 1e-8 allows a difference of just under a millisecond.
    EXPECT_NEAR(Table->FieldByName("D").GetProperty_AsDateTime(), When, 1e-8);
    EXPECT_TRUE(Table->FieldByName("B").GetProperty_AsBoolean());
    std::string Back;
    Table->FieldByName("L").SaveToStream(Back);
    EXPECT_EQ(Back, Blob);
    EXPECT_TRUE(Table->FieldByName("N").GetProperty_IsNull());
    Table->Next();
    // Starts at 1 because column 0 is the key, which is 2 in this row; the other eight must be
    // NULL.
    for (int32_t I = 1; I < Table->FieldCount(); ++I)
        EXPECT_TRUE(Table->GetProperty_Field(I).GetProperty_IsNull()) << I;
}

// Rows of short, empty, NULL and ever longer texts (past every length the first rows gave) read
// forward, then again from the first row and back from the last: every row keeps its own values.
TEST_F(ZeosMySQLConnectorTest, EveryFetchedRowKeepsItsTextsNullsAndNumbers) {
    Server->Run("create table Texts (ID int primary key, S mediumtext, I int)");
    // An empty optional stands for NULL, which must stay distinct from the empty text and the zero
    // of the third row. The longest text is 70002 bytes, as its last character takes two; that is
    // more than a plain text column can hold, hence mediumtext.
    const struct {
        std::optional<std::string> S;
        std::optional<int> I;
    } Rows[] = {{"short", 1},
                {std::nullopt, std::nullopt},
                {"", 0},
                {std::string(300, 'x'), -2},
                {"12", std::nullopt},
                {std::nullopt, 3},
                {std::string(70000, 'y') + "\xC3\xA9", 4},
                {"after the long one", 5}};
    auto Owner = MySQL();
    auto Connection = Owner->CreateConnection();
    auto Insert = Connection->CreateDBRecordset("insert into Texts values (:ID, :S, :I)", "", false, nullptr);
    Insert->Prepare();
    for (std::size_t R = 0; R < std::size(Rows); ++R) {
        // The array index is the key, so reading in order of ID returns the rows in array order.
        Insert->ParamByName("ID").SetProperty_AsInteger(static_cast<int32_t>(R));
        if (Rows[R].S)
            Insert->ParamByName("S").SetProperty_AsString(*Rows[R].S);
        else
            Insert->ParamByName("S").SetProperty_IsNull(true);
        if (Rows[R].I)
            Insert->ParamByName("I").SetProperty_AsInteger(*Rows[R].I);
        else
            Insert->ParamByName("I").SetProperty_IsNull(true);
        Insert->Execute();
    }
    auto Select = Connection->CreateDBRecordset("select ID, S, I from Texts order by ID", "", false, nullptr);
    Select->Open();
    // Compares the current row with entry R. A NULL reads as an empty text and as 0, so only
    // GetProperty_IsNull tells it from the real empty text and zero of row 2.
    const auto Check = [&](std::size_t R) {
        SCOPED_TRACE(R);
        EXPECT_EQ(Select->FieldByName("ID").GetProperty_AsInteger(), static_cast<int32_t>(R));
        const TAnyDBField& S = Select->FieldByName("S");
        EXPECT_EQ(S.GetProperty_IsNull(), !Rows[R].S);
        EXPECT_EQ(S.GetProperty_AsString(), Rows[R].S.value_or(""));
        const TAnyDBField& I = Select->FieldByName("I");
        EXPECT_EQ(I.GetProperty_IsNull(), !Rows[R].I);
        EXPECT_EQ(I.GetProperty_AsInteger(), Rows[R].I.value_or(0));
        EXPECT_EQ(I.GetProperty_AsString(), Rows[R].I ? std::to_string(*Rows[R].I) : "");
    };
    for (std::size_t R = 0; R < std::size(Rows); ++R, Select->Next())
        Check(R);
    EXPECT_TRUE(Select->EOF_());
    Select->First();
    for (std::size_t R = 0; R < std::size(Rows); ++R, Select->Next())
        Check(R);
    // At the end the last row stays the current one.
    Check(std::size(Rows) - 1);
    // The condition lowers R before the body runs: with eight rows the loop checks 6 down to 0,
    // since row 7 was checked just above.
    for (std::size_t R = std::size(Rows) - 1; R-- > 0;) {
        Select->Prev();
        Check(R);
    }
    // Read forward only, each row is read into the room of the one before: texts turn NULL,
    // shorter, longer and back, and each row still reads as its own.
    Select = Connection->CreateDBRecordset("select ID, S, I from Texts order by ID", "", false, nullptr);
    Select->SetProperty_Unidirectional(true);
    Select->Open();
    for (std::size_t R = 0; R < std::size(Rows); ++R, Select->Next())
        Check(R);
    EXPECT_TRUE(Select->EOF_());
    // Unlike the two-way set, which stays on its last row, a forward-only set has no current row
    // past the end, so reading a field throws. Moving back throws as well.
    EXPECT_THROW(Select->FieldByName("S").GetProperty_AsString(), std::exception);
    EXPECT_THROW(Select->First(), std::exception);
    EXPECT_THROW(Select->Prev(), std::exception);
}

// A page read forward only converts each column when first asked for, a text straight from the
// driver's row: rows of NULLs, empty, long and non-ASCII texts, extreme integers, dates and
// amounts read so, in changing orders and ways, give what the same rows read both ways give.
TEST_F(ZeosMySQLConnectorTest, ForwardOnlyRowsReadOnDemandAsEveryRowReadGives) {
    Server->Run("create table Page (ID int primary key, S varchar(100), M mediumtext, E varchar(5), BI bigint, "
                "DT datetime(3), F double, C decimal(18,4), B blob)");
    // Each row has its own purpose. Row 1 holds the smallest bigint and a four-byte character, row
    // 2 only NULLs beside its key, row 3 the largest bigint and the longest text. The amounts in
    // rows 1 and 3 use all fourteen digits that decimal(18,4) leaves before the point. Row 4 mixes
    // NULLs with zero and empty values, which must not be confused.
    Server->Run("insert into Page values "
                "(1, 'Zürich \xF0\x9F\x98\x80 ok', repeat('m', 5000), '', -9223372036854775808, "
                "'1000-01-01 00:00:00.000', -1.5e300, -92233720368547.7580, x'00ff27'), "
                "(2, null, null, null, null, null, null, null, null), "
                "(3, '', concat(repeat('\xC3\xA9', 36000), 'end'), 'abcde', 9223372036854775807, "
                "'9999-12-31 23:59:59.999', 0.1, 92233720368547.7580, ''), "
                "(4, 'short', '', null, 0, '1899-12-30 00:00:00.000', null, 0, null), "
                "(5, 'x', repeat('z', 72000), 'e', -1, '2024-03-05 14:07:09.123', 2.5, 1.5, x'41')");
    auto Owner = MySQL();
    auto Connection = Owner->CreateConnection();
    const std::string Select = "select ID, S, M, E, BI, DT, F, C, B from Page order by ID";
    auto Both = Connection->CreateDBRecordset(Select, "", false, nullptr);
    Both->Open();
    // The two-way reading is the reference for the forward-only one, kept as one Variant per
    // column.
    std::vector<std::vector<Variant>> Expected;
    for (; !Both->EOF_(); Both->Next()) {
        Expected.emplace_back();
        for (int32_t I = 0; I < Both->FieldCount(); ++I)
            Expected.back().push_back(Both->GetProperty_Field(I).GetProperty_Value());
    }
    ASSERT_EQ(Expected.size(), 5u);
    // These three checks tie the reference to known values, so that an error common to both ways
    // of reading cannot pass for agreement. The text in row 3 is 36000 characters of two bytes
    // plus "end": 72003 bytes.
    EXPECT_EQ(Expected[0][4].AsInt64(), INT64_MIN);
    EXPECT_EQ(Expected[0][5].AsDateTime(), EncodeDate(1000, 1, 1));
    EXPECT_EQ(Expected[2][2].AsString().size(), 72003u);

    auto Forward = Connection->CreateDBRecordset(Select, "", false, nullptr);
    Forward->SetProperty_Unidirectional(true);
    Forward->Open();
    // One string is reused for all fields and starts out filled, so an AssignText that left it
    // alone for a NULL or an empty value would show the old content.
    std::string Text = "left over from another row";
    for (std::size_t R = 0; R < Expected.size(); ++R, Forward->Next()) {
        SCOPED_TRACE(R);
        ASSERT_FALSE(Forward->EOF_());
        // Only the date column reads straight as a date (0 for NULL), before it is converted.
        for (int32_t I = 0; I < Forward->FieldCount(); ++I) {
            // No row holds this value, so it shows whether the call wrote anything.
            TDateTime When = -1;
            const Variant& Want = Expected[R][static_cast<std::size_t>(I)];
            // Column 5 is DT. This pass has to come first, because once GetProperty_Value below
            // has converted the field, the direct route is refused.
            ASSERT_EQ(Forward->GetProperty_Field(I).AssignDateTime(When), I == 5) << I;
            if (I == 5) {
                // 0 is also what row 4 gives, as 1899-12-30 is the day TDateTime counts from; the
                // NULL check further down keeps the two apart.
                EXPECT_EQ(When, Want.IsNull() ? 0 : Want.AsDateTime());
            }
        }
        for (int32_t K = 0; K < Forward->FieldCount(); ++K) {
            // Odd rows are read from the last column back; each value first as text (straight from
            // the driver's row), then as a value, then as text again (from the value).
            const int32_t I = R % 2 ? Forward->FieldCount() - 1 - K : K;
            const TAnyDBField& Field = Forward->GetProperty_Field(I);
            const Variant& Want = Expected[R][static_cast<std::size_t>(I)];
            const std::string WantText = Want.IsNull() ? "" : Want.AsString();
            Field.AssignText(Text);
            EXPECT_EQ(Text, WantText) << I;
            EXPECT_EQ(Field.GetProperty_Value(), Want) << I;
            EXPECT_EQ(Field.GetProperty_IsNull(), Want.IsNull()) << I;
            Field.AssignText(Text);
            EXPECT_EQ(Text, WantText) << I;
            EXPECT_EQ(Field.GetProperty_AsString(), WantText) << I;
        }
        EXPECT_THROW(Forward->FieldByName("Nope"), std::exception);
        TDateTime When = -1;
        // Refused after conversion, and When must keep its -1: a caller has to test the result
        // before using the date.
        EXPECT_FALSE(Forward->FieldByName("DT").AssignDateTime(When)) << "converted already";
        EXPECT_EQ(When, -1);
    }
    EXPECT_TRUE(Forward->EOF_());
    EXPECT_THROW(Forward->FieldByName("S").AssignText(Text), std::exception);
    EXPECT_THROW(Forward->FieldByName("S").GetProperty_Value(), std::exception);
}

TEST_F(ZeosMySQLConnectorTest, TransactionsAcrossThePool) {
    // InnoDB is named because the test needs an engine that can roll back.
    Server->Run("create table T (ID int primary key) engine=InnoDB");
    auto Owner = MySQL();
    {
        // The inner scope frees the transaction and then the connection before the next one is
        // created, so the rollback is complete when the rows are counted.
        auto Connection = Owner->CreateConnection();
        auto Transaction = Connection->CreateDBTransaction();
        Transaction->StartTransaction();
        Connection->CreateDBRecordset("insert into T values (1)", "", false, nullptr)->Execute();
        // Freed before commit: the pool rolls the transaction back.
    }
    auto Connection = Owner->CreateConnection();
    auto Count = Connection->CreateDBRecordset("select count(*) as N from T", "", false, nullptr);
    Count->Open();
    EXPECT_EQ(Count->FieldByName("N").GetProperty_AsInteger(), 0);
    auto Transaction = Connection->CreateDBTransaction();
    Transaction->StartTransaction();
    Connection->CreateDBRecordset("insert into T values (2)", "", false, nullptr)->Execute();
    Transaction->Commit();
    // An open set keeps the result it has read; closing and opening it runs the query again. The
    // count of 1 is row 2 alone, as row 1 was rolled back.
    Count->Close();
    Count->Open();
    EXPECT_EQ(Count->FieldByName("N").GetProperty_AsInteger(), 1);
}

// The connector's concatenation joins texts on the server; "||" would be a logical OR here.
TEST_F(ZeosMySQLConnectorTest, ConcatenationJoinsTexts) {
    Server->Run("create table Parts (ID int primary key, Code varchar(20))");
    Server->Run("insert into Parts values (7, 'R1')");
    auto Owner = MySQL();
    auto Connection = Owner->CreateConnection();
    // The middle part is a quoted literal whose colon must not be taken for the start of a
    // parameter. The integer key is turned into text by the join, giving R1:7.
    auto Joined = Connection->CreateDBRecordset(
        "select " + Owner->SQLConcat({Owner->GetSQLID("Code"), "':'", Owner->GetSQLID("ID")}) + " as J from Parts", "",
        false, nullptr);
    Joined->Open();
    EXPECT_EQ(Joined->FieldByName("J").GetProperty_AsString(), "R1:7");
}

// At the catalogue's threshold a real slow statement writes its line, the data value masked.
TEST_F(ZeosMySQLConnectorTest, SlowQueryLineMasksTheDataParameter) {
    auto Owner = MySQL();
    auto Connection = Owner->CreateConnection();
    auto Set = Connection->CreateDBRecordset("select sleep(0.6) as S, :pData as D", "", false, nullptr);
    Set->Prepare();
    Set->ParamByName("pData").SetProperty_AsString("Server=x;PWD=hunter2");
    // Created after Prepare, so that only messages written from here on are counted.
    test::TLogCapture Capture;
    // The threshold is shared by the whole process, so the old value is put back right after Open.
    // The sleep of 0.6 seconds takes the statement past 500.
    std::int32_t Old = gvSlowQueryDuration.exchange(500);
    Set->Open();
    gvSlowQueryDuration = Old;
    // Masking touches the log line only: the server received and returned the full value.
    EXPECT_EQ(Set->FieldByName("D").GetProperty_AsString(), "Server=x;PWD=hunter2");
    auto Lines = Capture.Messages();
    ASSERT_EQ(Lines.size(), 1u);
    // The measured time differs from run to run, so the beginning and the statement part are
    // checked separately and not the whole line.
    EXPECT_EQ(Lines[0].rfind("Slow query (", 0), 0u) << Lines[0];
    EXPECT_NE(Lines[0].find("select sleep(0.6) as S, :pData as D\r\npData = [masked]\r\n"), std::string::npos)
        << Lines[0];
    EXPECT_EQ(Lines[0].find("hunter2"), std::string::npos);
}

} // namespace
} // namespace ombrel
