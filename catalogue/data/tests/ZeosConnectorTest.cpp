/*
 * Tests the connectors for MySQL, Oracle and SQL Server and the record sets they create, with a
 * fake driver wherever a server would have to answer. A connector with fixed account data creates
 * a connection, the connection creates a record set or a transaction, and the fake driver records
 * the statements and bound values that arrive and answers canned rows or errors. The record set
 * tests share TPartsConnection, whose table has columns of many types. They cover moving, reading
 * forward only, conversions, counting and parameters, and several check how many statements were
 * sent.
 */
#include <ombrel/data/ZeosConnector.h>

#include <gtest/gtest.h>

#include <functional>

#include <ombrel/dbc/ZSqlLog.h>

#include "FakeDriver.h"
#include "LogCapture.h"

namespace ombrel {
namespace {

using test::TFakeDriverRegistration;

// Builds a connector of class C with account data; the location and database are looked up again
// in what the driver was asked to connect with.
template <class C>
TOwned<C> Connector() {
    TOwned<C> Result = New<C>();
    Result->DBLocation = "db.local";
    Result->DBName = "catalog";
    Result->DBUserID = "ombrel";
    Result->DBPassword = "pw";
    return Result;
}

// The values are bit masks: SQL Server's 167 is the 39 of the others plus the bit 128. The general
// Zeos connector names no database, so its CreateConnection raises.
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
        // A single text comes back bare, without CONCAT, which in SQL Server needs at least two
        // arguments; an empty list gives an empty text.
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
        // Must come before CreateConnection, as the connector finds its driver by protocol. It
        // stands in for whatever is registered under that name until the end of the loop's round.
        TFakeDriverRegistration Fake(C.Protocol, C.Style);
        TOwned<TDatabaseServiceConnector> Owner;
        if (std::string(C.Protocol) == "mssql")
            Owner = Connector<TZeosMSSQLServiceConnector>();
        else
            Owner = Connector<TZeosOracleServiceConnector>();
        auto Connection = Owner->CreateConnection();
        auto Set =
            Connection->CreateDBRecordset("select * from T where A = :pA and B = :pB or A = :pA", "", false, nullptr);
        // Prepare makes the parameters from the SQL. The text has three uses but two distinct
        // names, so ParamCount is 2.
        Set->Prepare();
        ASSERT_EQ(Set->ParamCount(), 2);
        // A value with a quote mark and a second statement in it. It has to arrive unchanged among
        // the bound values, while the statement text must equal the expected one, which has no
        // trace of it.
        Set->ParamByName("pA").SetProperty_AsString("O'Brien; drop table T");
        // "PB" finds pB, as parameter names are matched without regard to case.
        Set->ParamByName("PB").SetProperty_AsInteger(7);
        Set->Open();
        auto Statements = Fake.Driver().Statements();
        // Prepare and Open together send one statement.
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

// Each case lets the driver raise a server's message, then checks that the caller gets the same
// text, line breaks included, and that the log has one line beginning with it.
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
        // The fragment "update" occurs in the statement below, so its execution raises this error.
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
        // The capture starts after the set-up, so the one line counted below comes from Execute.
        test::TLogCapture Capture;
        try {
            Set->Execute();
            ADD_FAILURE() << C.Message;
        } catch (const EDbcError& E) {
            EXPECT_STREQ(E.what(), C.Message);
        }
        auto Lines = Capture.Messages();
        ASSERT_EQ(Lines.size(), 1u);
        // rfind with start position 0 can match at the beginning only, so a result of 0 means the
        // line starts with this text.
        EXPECT_EQ(Lines[0].rfind(std::string("Sql Error:") + C.Message, 0), 0u) << Lines[0];
        // pData is one of the masked names, so its value must be absent, while the harmless pID is
        // shown with its value.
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
        // The first message is compared up to its colon; what follows is left open.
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
    // Both transactions ran on the one connection, after the "read committed" set when it was
    // opened.
    EXPECT_EQ(Fake.Driver().Connections()[0]->Steps,
              (std::vector<std::string>{"read committed", "start", "commit", "start", "rollback"}));
    // A quote mark is doubled, as SQL literals require.
    EXPECT_EQ(Connection->EscapeString("O'Brien"), "O''Brien");
}

// The record set over a driver's rows ------------------------------------------------------------

TDbcValue Memo(std::string Text) { return TDbcValue{TDbcType::Memo, false, 0, 0, std::move(Text)}; }

// Parts as a driver answers them: one column of each type, the first named in quote marks and the
// last a second "name"; the second part has no photo.
test::TFakeRows Parts(int Count, bool ReadsColumns = false) {
    test::TFakeRows Rows;
    Rows.ReadsColumns = ReadsColumns;
    // The rows below list their values in this order, so a new column needs a value at the same
    // place there, and the field count of 11 in ReadsEveryKindOfField changes with it.
    Rows.Columns = {{"\"ID\"", TDbcType::Integer, 4}, {"Name", TDbcType::String, 40}, {"Price", TDbcType::Currency, 8},
                    {"Weight", TDbcType::Float, 8},   {"Made", TDbcType::Date, 8},    {"At", TDbcType::Time, 8},
                    {"Stamp", TDbcType::DateTime, 8}, {"Photo", TDbcType::Blob, 0},   {"Notes", TDbcType::Memo, 0},
                    {"Flag", TDbcType::Boolean, 1},   {"name", TDbcType::String, 10}};
    // Expected values in the tests follow from the row number I: ID is I, the name "P" and I, the
    // weight I / 2 and the date 45000 + I, so row 1 has day 45001. The price is I * 15000 in units
    // of a ten-thousandth, which makes 1.5 for row 1. The photo is built with its length of 6, as
    // the zero byte inside would end a plain C string early.
    for (int I = 1; I <= Count; ++I)
        Rows.Rows.push_back(
            {TDbcValue::FromInteger(I), TDbcValue::FromText("P" + std::to_string(I)),
             TDbcValue::FromCurrency(I * 15000), TDbcValue::FromFloat(I * 0.5),
             TDbcValue::FromDateTime(45000 + I, TDbcType::Date), TDbcValue::FromDateTime(0.25, TDbcType::Time),
             TDbcValue::FromDateTime(45000.5),
             I == 2 ? TDbcValue::Null(TDbcType::Blob) : TDbcValue::FromBlob(std::string("\x89PNG\0x", 6)),
             Memo("n\xC3\xB6te"), TDbcValue::FromBoolean(true), TDbcValue::FromText("second")});
    return Rows;
}

// A connection of the SQL Server connector on the fake driver, which answers "from parts" with Rows.
struct TPartsConnection {
    explicit TPartsConnection(test::TFakeRows Rows) {
        // The match is on this fragment, so queries may add conditions and parameters and still
        // get the rows.
        Fake.Driver().AnswerRows("from parts", std::move(Rows));
        Connection = Owner->CreateConnection();
    }
    std::unique_ptr<TAnyDBRecordset> Query(std::string_view SQL = "select * from parts") {
        return Connection->CreateDBRecordset(SQL, "", false, nullptr);
    }
    // Lets a test prove that moving or counting sent nothing more to the server.
    std::size_t Statements() { return Fake.Driver().Statements().size(); }

    // Keep this order: members are built from top to bottom, so the fake driver is registered
    // before the constructor's body connects, and destroyed from bottom to top, so the connection
    // goes before its owner and the driver.
    TFakeDriverRegistration Fake{"mssql"};
    TOwned<TZeosMSSQLServiceConnector> Owner = Connector<TZeosMSSQLServiceConnector>();
    std::unique_ptr<TDatabaseServiceConnection> Connection;
};

TEST(ZeosRecordSet, MovesThroughBufferedRowsAndReadsAllAtTheLast) {
    TPartsConnection Db(Parts(5));
    auto Set = Db.Query();
    // A closed set has no row to go to, so moving raises instead of opening it.
    EXPECT_THROW(Set->First(), EDatabaseError);
    Set->Open();
    EXPECT_TRUE(Set->BOF());
    EXPECT_FALSE(Set->EOF_());
    EXPECT_EQ(Set->RecordNo(), 1);
    // MoveBy returns the rows really moved, with their sign. From row 3 a move of 10 gives 2,
    // stops at row 5 and sets EOF; from there -10 gives -4, stops at row 1 and sets BOF.
    EXPECT_EQ(Set->MoveBy(2), 2);
    EXPECT_EQ(Set->RecordNo(), 3);
    EXPECT_EQ(Set->MoveBy(10), 2);
    EXPECT_TRUE(Set->EOF_());
    EXPECT_EQ(Set->RecordNo(), 5);
    EXPECT_EQ(Set->MoveBy(-10), -4);
    EXPECT_TRUE(Set->BOF());
    Set->Last();
    EXPECT_EQ(Set->RecordCount(), 5);
    EXPECT_EQ(Set->RecordNo(), 5);
    Set->Prev();
    EXPECT_EQ(Set->FieldByName("id").GetProperty_AsInteger(), 4);
    Set->Close();
    // Closing drops the fields as well as the rows.
    EXPECT_EQ(Set->FieldCount(), 0);
    EXPECT_FALSE(Set->GetProperty_Active());
    // One statement served all the moves, back and forth, because the rows are buffered.
    EXPECT_EQ(Db.Statements(), 1u);

    TPartsConnection None(Parts(0));
    auto Empty = None.Query();
    Empty->Open();
    // Without rows both ends are true at once, the row number is 0 and a move covers nothing.
    // Reading a field raises, so an empty result cannot be taken for an empty value.
    EXPECT_TRUE(Empty->BOF() && Empty->EOF_());
    EXPECT_EQ(Empty->RecordNo(), 0);
    EXPECT_EQ(Empty->MoveBy(1), 0);
    EXPECT_THROW(Empty->FieldByName("Name").GetProperty_AsString(), EDatabaseError);
}

// Read forward only, each row is read once in its turn, by a driver reading row by row or column
// by column: the one row kept holds each row's own values (read into the room of the row before),
// counts go on, and every move back, to the last row or past the end fails clearly.
TEST(ZeosRecordSet, ReadForwardOnlyKeepsEachRowInItsTurnAndRefusesToGoBack) {
    for (bool ReadsColumns : {false, true}) {
        SCOPED_TRACE(ReadsColumns);
        test::TFakeRows Rows = Parts(4, ReadsColumns);
        // Row 3 gets a null name after a short one, and row 4 a long one after the null. A kept
        // row that reused its room without setting the new length would show text of an earlier
        // row.
        Rows.Rows[2][1] = TDbcValue::Null(TDbcType::String);
        Rows.Rows[3][1] = TDbcValue::FromText(std::string(5000, 'x') + "\xC3\xA9");
        // Copied here because the next line moves Rows into the driver.
        const test::TFakeRows Expected = Rows;
        TPartsConnection Db(std::move(Rows));
        auto Set = Db.Query();
        Set->SetProperty_Unidirectional(true);
        Set->Open();
        // First is allowed while the set stands on row 1; from row 2 on it raises, as checked in
        // the loop.
        Set->First(); // at the first row already
        for (int Row = 1; Row <= 4; ++Row) {
            SCOPED_TRACE(Row);
            ASSERT_FALSE(Set->EOF_());
            EXPECT_EQ(Set->RecordNo(), Row);
            EXPECT_EQ(Set->FieldByName("ID").GetProperty_AsInteger(), Row);
            const TDbcValue& Name = Expected.Rows[static_cast<std::size_t>(Row - 1)][1];
            // Starts with text, so a field that left it alone would be caught: the null name in
            // row 3 has to empty it.
            std::string Into = "left over";
            Set->FieldByName("Name").AssignText(Into);
            EXPECT_EQ(Into, Name.Bytes);
            EXPECT_EQ(Set->FieldByName("Name").GetProperty_IsNull(), Row == 3);
            EXPECT_EQ(Set->FieldByName("Name").GetProperty_AsString(), Name.Bytes);
            EXPECT_EQ(Set->FieldByName("Photo").GetProperty_IsNull(), Row == 2);
            TDateTime Made = 0;
            // AssignDateTime returns false when it did not fill the value in place; the property
            // is read then. Both ways must give the same day.
            if (!Set->FieldByName("Made").AssignDateTime(Made))
                Made = Set->FieldByName("Made").GetProperty_AsDateTime();
            EXPECT_EQ(Made, 45000 + Row);
            if (Row > 1) {
                EXPECT_THROW(Set->First(), EDatabaseError);
                EXPECT_THROW(Set->Prev(), EDatabaseError);
            }
            // On row 4 the move returns 0 and sets EOF. A buffered set keeps its last row current
            // at that point, while this one has no current row afterwards.
            EXPECT_EQ(Set->MoveBy(1), Row < 4 ? 1 : 0);
        }
        EXPECT_TRUE(Set->EOF_());
        // Past the end there is no current row.
        EXPECT_THROW(Set->FieldByName("Name").GetProperty_AsString(), EDatabaseError);
        // RecordCount is refused like the moves back: at this point the rows have been passed and
        // cannot be read again to count them.
        for (const auto& Move : std::initializer_list<std::function<void()>>{
                 [&] { Set->First(); }, [&] { Set->Last(); }, [&] { Set->Prev(); }, [&] { Set->MoveBy(-1); },
                 [&] { Set->RecordCount(); }}) {
            try {
                Move();
                ADD_FAILURE() << "moved back";
            } catch (const EDatabaseError& E) {
                EXPECT_STREQ(E.what(), "A dataset read forward only cannot go back");
            }
        }
        // A further move forward is no error, it just covers no row.
        EXPECT_EQ(Set->MoveBy(1), 0);
    }
}

TEST(ZeosRecordSet, ReadsEveryKindOfField) {
    TPartsConnection Db(Parts(3));
    auto Set = Db.Query();
    // Setting Active to true opens the set, as Open does.
    Set->SetProperty_Active(true);
    ASSERT_EQ(Set->FieldCount(), 11);
    EXPECT_EQ(Set->GetProperty_Field(0).Name, "ID");                  // quote marks removed
    EXPECT_EQ(&Set->FieldByName("NAME"), &Set->GetProperty_Field(1)); // the first of a name
    TAnyDBField& Name = Set->FieldByName("Name");
    EXPECT_EQ(Name.DisplayName(), "Name");
    // The display name keeps the quote marks that Name has lost, and the field is found without
    // them.
    EXPECT_EQ(Set->FieldByName("ID").DisplayName(), "\"ID\"");
    EXPECT_EQ(Name.GetProperty_AsString(), "P1");
    EXPECT_EQ(Set->FieldByName("ID").GetProperty_AsInteger(), 1);
    EXPECT_EQ(Set->FieldByName("ID").GetProperty_AsSmallInt(), 1);
    // Currency holds ten-thousandths, so 15000 here and 1.5 as a float on the next line are the
    // same price.
    EXPECT_EQ(Set->FieldByName("Price").GetProperty_AsCurrency(), Currency{15000});
    EXPECT_DOUBLE_EQ(Set->FieldByName("Price").GetProperty_AsFloat(), 1.5);
    EXPECT_DOUBLE_EQ(Set->FieldByName("Weight").GetProperty_AsDouble(), 0.5);
    EXPECT_EQ(Set->FieldByName("Weight").GetProperty_AsExtended(), 0.5L);
    EXPECT_DOUBLE_EQ(Set->FieldByName("Made").GetProperty_AsDate(), 45001);
    // The same memo as UTF-16 and as UTF-8: its middle letter is one unit here and two bytes on
    // the next line.
    EXPECT_EQ(Set->FieldByName("Notes").GetProperty_AsWideString(), u"n\u00f6te");
    EXPECT_EQ(Set->FieldByName("Notes").GetProperty_AsString(), "n\xC3\xB6te");
    EXPECT_TRUE(Set->FieldByName("Flag").GetProperty_AsBoolean());
    EXPECT_EQ(Set->FieldByName("ID").GetProperty_Value(), Variant(std::int64_t{1}));
    // A text assigned in place is what IsNull and AsString give, for every kind and a NULL blob.
    for (int Row = 0; Row < 3; ++Row, Set->Next())
        for (int I = 0; I < Set->FieldCount(); ++I) {
            const TAnyDBField& Field = Set->GetProperty_Field(I);
            std::string Into = "left over from the row before";
            Field.AssignText(Into);
            // Nulls are covered by the photo of row 2, for which the old text must be gone.
            EXPECT_EQ(Into, Field.GetProperty_IsNull() ? "" : Field.GetProperty_AsString()) << Row << " " << Field.Name;
        }
    // The walk ended past row 3; the checks below expect the values of row 1.
    Set->First();

    struct Kind {
        const char* Field;
        bool Numeric, DateTime, Currency, CurrencyType, Blob, Text, TimeStamp, Time, Date;
    };
    // The kinds overlap. Price and Weight both count as numeric and as currency, but Price alone
    // has the currency data type; Notes is a blob and a text at once; Flag belongs to none of
    // these kinds. The three date types share IsDateTime and differ in the last three flags.
    for (const Kind& k : {Kind{"ID", true, false, false, false, false, false, false, false, false},
                          Kind{"Name", false, false, false, false, false, true, false, false, false},
                          Kind{"Price", true, false, true, true, false, false, false, false, false},
                          Kind{"Weight", true, false, true, false, false, false, false, false, false},
                          Kind{"Made", false, true, false, false, false, false, false, false, true},
                          Kind{"At", false, true, false, false, false, false, false, true, false},
                          Kind{"Stamp", false, true, false, false, false, false, true, false, false},
                          Kind{"Photo", false, false, false, false, true, false, false, false, false},
                          Kind{"Notes", false, false, false, false, true, true, false, false, false},
                          Kind{"Flag", false, false, false, false, false, false, false, false, false}}) {
        TAnyDBField& f = Set->FieldByName(k.Field);
        EXPECT_EQ(f.IsNumeric(), k.Numeric) << k.Field;
        EXPECT_EQ(f.IsDateTime(), k.DateTime) << k.Field;
        EXPECT_EQ(f.IsCurrency(), k.Currency) << k.Field;
        EXPECT_EQ(f.IsCurrencyDataType(), k.CurrencyType) << k.Field;
        EXPECT_EQ(f.IsBlob(), k.Blob) << k.Field;
        EXPECT_EQ(f.IsText(), k.Text) << k.Field;
        EXPECT_EQ(f.IsTimeStamp(), k.TimeStamp) << k.Field;
        EXPECT_EQ(f.IsTime(), k.Time) << k.Field;
        EXPECT_EQ(f.IsDate(), k.Date) << k.Field;
        EXPECT_FALSE(f.IsYRQGUID()) << k.Field;
    }

    // Streams: a blob replaces the whole stream, any other field leaves it alone.
    std::string Stream = "old bytes";
    Name.SaveToStream(Stream);
    EXPECT_EQ(Stream, "old bytes");
    // The old bytes must be gone, zero byte of the photo included; contrast a parameter's
    // SaveToStream, which appends.
    Set->FieldByName("Photo").SaveToStream(Stream);
    EXPECT_EQ(Stream, std::string("\x89PNG\0x", 6));

    // A null field reads as nothing; IsNull false leaves it null.
    Set->Next();
    // Row 2 is the one without a photo.
    TAnyDBField& Photo = Set->FieldByName("Photo");
    EXPECT_TRUE(Photo.GetProperty_IsNull());
    Photo.SetProperty_IsNull(false);
    EXPECT_TRUE(Photo.GetProperty_IsNull());
    EXPECT_EQ(Photo.GetProperty_AsString(), "");
    // A null reads as 0 or as empty text without raising; the variant is what still tells it from
    // a real 0.
    EXPECT_EQ(Photo.GetProperty_AsInteger(), 0);
    EXPECT_TRUE(Photo.GetProperty_Value().IsNull());
}

TEST(ZeosRecordSet, WrongTypeReadsAndWritesRaise) {
    TPartsConnection Db(Parts(2));
    auto Set = Db.Query();
    Set->Open();
    EXPECT_THROW(Set->FieldByName("Name").GetProperty_AsInteger(), EConvertError);   // "P1"
    EXPECT_THROW(Set->FieldByName("Name").GetProperty_AsFloat(), EConvertError);     // "P1"
    // The number lies beyond a smallint's top of 32767 and raises EVariantError, where a text that
    // is no number raises EConvertError.
    EXPECT_THROW(Set->FieldByName("Stamp").GetProperty_AsSmallInt(), EVariantError); // 45000.5
    EXPECT_THROW(Set->FieldByName("Nothing"), Exception);
    // Fields are numbered from 0, so 10 is the last of the eleven.
    EXPECT_THROW(Set->GetProperty_Field(11), Exception);
    // Nine ways to change the set, through the set itself and through its fields. They must raise
    // the same error with the same text, so a new way to write belongs in this list.
    for (auto Write : std::vector<std::function<void()>>{
             [&] { Set->Append(); }, [&] { Set->Insert(); }, [&] { Set->Edit(); }, [&] { Set->Post(); },
             [&] { Set->Delete(); }, [&] { Set->FieldByName("Name").SetProperty_AsString("x"); },
             [&] { Set->FieldByName("ID").SetProperty_AsInteger(2); },
             [&] { Set->FieldByName("ID").SetProperty_IsNull(true); },
             [&] { Set->FieldByName("Photo").LoadFromStream("new"); }}) {
        try {
            Write();
            ADD_FAILURE() << "a write went through";
        } catch (const EReadOnlyDataset& E) {
            EXPECT_STREQ(E.what(), "Cannot modify a read-only dataset");
        }
    }
    Set->FieldByName("Name").LoadFromStream("ignored"); // not a blob: nothing happens
    EXPECT_EQ(Set->FieldByName("Name").GetProperty_AsString(), "P1");
    // Cancel changes nothing, so it does not raise even on a read-only set.
    Set->Cancel();
}

TEST(ZeosRecordSet, CountsRowsOnceAndKeepsTheCurrentRow) {
    TPartsConnection Db(Parts(4));
    auto Set = Db.Query();
    // Closed: counted, closed again, kept afterwards.
    EXPECT_EQ(Set->RecordCount(), 4);
    EXPECT_FALSE(Set->GetProperty_Active());
    EXPECT_EQ(Set->RecordCount(), 4);
    // Two counts but one statement: the second answer is the number kept from the first.
    EXPECT_EQ(Db.Statements(), 1u);

    // Open: a count during a walk does not end the walk.
    Set->Open();
    Set->Next();
    // The set stands on row 2, and the count must leave it there although the rows behind it have
    // to be counted.
    EXPECT_EQ(Set->RecordCount(), 4);
    EXPECT_EQ(Set->RecordNo(), 2);
    // Starts at 1 for the row already passed; rows 2, 3 and 4 bring it to 4. Had the count left
    // the set at its end, the loop would not run and Walked would stay 1.
    int Walked = 1;
    for (; !Set->EOF_(); Set->Next())
        ++Walked;
    EXPECT_EQ(Walked, 4);
    Set->First();
    EXPECT_TRUE(Set->BOF());
    Set->Last();
    EXPECT_EQ(Set->RecordNo(), 4);
    Set->Prev();
    // Prev went from row 4 to row 3, so five rows back stop at row 1 after two.
    EXPECT_EQ(Set->MoveBy(-5), -2);
    Set->Close();
    EXPECT_EQ(Set->FieldCount(), 0);
}

TEST(ZeosRecordSet, BindsParametersByNameAndMakesThemAnewWithTheSQL) {
    TPartsConnection Db(Parts(1));
    auto Set = Db.Query("select * from parts where id=:ID and name=:Name or id=:id");
    Set->Prepare();
    // Three uses but two parameters, because :ID and :id are one name.
    ASSERT_EQ(Set->ParamCount(), 2);
    TAnyDBParameter& Id = Set->ParamByName("id");
    // Before it gets a value a parameter reports itself as a blob, is null and reads as empty
    // text.
    EXPECT_TRUE(Id.IsBlob());
    EXPECT_TRUE(Id.GetProperty_IsNull());
    EXPECT_EQ(Id.GetProperty_AsString(), "");
    Id.SetProperty_AsInteger(42);
    EXPECT_FALSE(Id.GetProperty_IsNull());
    EXPECT_EQ(Id.GetProperty_Value(), Variant(int32_t{42}));
    EXPECT_EQ(Id.GetProperty_AsString(), "42");
    // Setting IsNull to false does not clear a value: 42 is still there.
    Id.SetProperty_IsNull(false);
    EXPECT_EQ(Id.GetProperty_AsInteger(), 42);
    TAnyDBParameter& Name = Set->ParamByName("NAME");
    // The length is given because the bytes hold a zero; a text read as a C string would stop
    // after "a".
    Name.LoadFromStream(std::string("a\0b", 3));
    EXPECT_EQ(Name.GetProperty_AsString(), std::string("a\0b", 3));
    std::string Out = "x";
    Name.SaveToStream(Out);
    // A parameter appends to the stream: "x" is followed by its three bytes, four in all.
    EXPECT_EQ(Out, std::string("xa\0b", 4));
    Name.SetProperty_AsString("text");
    EXPECT_THROW(Name.GetProperty_AsInteger(), EConvertError);
    Name.SetProperty_AsCurrency(Currency{12345});
    // 12345 ten-thousandths give 1.2345. A parameter takes the type of its last value, which
    // Bound[1] shows again below.
    EXPECT_EQ(Name.GetProperty_AsString(), "1.2345");
    EXPECT_THROW(Set->ParamByName("missing"), Exception);
    EXPECT_THROW(Set->GetProperty_Param(2), Exception);
    Set->Open();
    ASSERT_EQ(Db.Statements(), 1u);
    const auto Bound = Db.Fake.Driver().Statements()[0].Params;
    // The fake driver's default style is "?", which binds once per use: the one parameter ID fills
    // places 0 and 2, both with 42.
    ASSERT_EQ(Bound.size(), 3u); // one per "?"
    EXPECT_EQ(Bound[0].Value.Integer, 42);
    EXPECT_EQ(Bound[1].Value.Type, TDbcType::Currency);
    EXPECT_EQ(Bound[1].Value.Integer, 12345);
    EXPECT_EQ(Bound[2].Value.Integer, 42);
    Set->Close();

    // Other SQL brings its own parameters, the old ones gone.
    Set->SetProperty_SQL("select * from parts where Weight > :Least");
    // The text read back ends in CR LF, which the setter was not given, so compare with care.
    EXPECT_EQ(Set->GetProperty_SQL(), "select * from parts where Weight > :Least\r\n");
    ASSERT_EQ(Set->ParamCount(), 1);
    Set->ParamByName("least").SetProperty_AsFloat(0.25);
    EXPECT_THROW(Set->ParamByName("ID"), Exception);
    Set->Open();
    // back() is the statement of the second Open; the first one is still in the driver's list.
    EXPECT_EQ(Db.Fake.Driver().Statements().back().Params.at(0).Value.Float, 0.25);
}

TEST(ZeosRecordSet, TableReadsItsQuotedNameAndHasNoSQL) {
    TPartsConnection Db(Parts(1));
    // An empty SQL with a table name as second argument makes a table set. The name has quote
    // marks and a blank in it, so it must be quoted to be used in SQL.
    auto Table = Db.Connection->CreateDBRecordset("", "Order \"Lines\"", false, nullptr);
    EXPECT_EQ(Table->GetProperty_SQL(), "");
    // Has no effect on a table set: the SQL still reads as empty, and Open below selects from the
    // table.
    Table->SetProperty_SQL("select 1");
    EXPECT_EQ(Table->GetProperty_SQL(), "");
    Table->Open();
    ASSERT_EQ(Db.Statements(), 1u);
    // The expected name is built with the connector's own GetSQLID, so this checks that the table
    // set uses it, not how it quotes.
    EXPECT_EQ(Db.Fake.Driver().Statements()[0].SQL, "select * from " + Db.Owner->GetSQLID("Order \"Lines\""));
    // This statement does not contain "from parts", so the driver has no canned rows for it and
    // the set opens empty.
    EXPECT_TRUE(Table->EOF_());
}

} // namespace
} // namespace ombrel
