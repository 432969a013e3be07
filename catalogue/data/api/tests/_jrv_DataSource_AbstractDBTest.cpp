// The SQL data connection and the data sources without a server: filter helpers, the select
// texts of all four kinds, reads, writes, deletes and transactions over the fake driver (in
// place of "mssql", "oracle" and "mysql"), the adapter registry and the script reader.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>

#include <ombrel/api/APILayerStartup.h>

#include <ombrel/ini/IniText.h>
#include <ombrel/runtime/NilValues.h>
#include <ombrel/server/SqlFilter.h>
#include <ombrel/api/_jrv_DataSource_Firebird.h>
#include <ombrel/api/_jrv_DataSource_MSSQL.h>
#include <ombrel/api/_jrv_DataSource_MySql.h>
#include <ombrel/api/_jrv_DataSource_Oracle.h>
#include <ombrel/api/_jrv_GlobalConfig.h>
#include <ombrel/data/ZeosConnector.h>

#include "FakeDriver.h"
#include "FetchPage.h"
#include "UpgradeSteps.h"
#include "LogCapture.h"
#include "SqlTestEntity.h"
#include "WriteOutcomes.h"

namespace ombrel {
namespace {

using test::TestGUID;
using test::TFakeDriverRegistration;
using test::TSqlTestPart;
using test::TSqlTestPartAdapter;
using ::testing::ThrowsMessage;

// ---------------------------------------------------------------------------------------------
// Filter helpers

// The select of a filter over the columns A, B, Name, GUID and limited, with the ORDER BY the
// checker finds in it (none when it refuses the text).
template <class C>
std::string Select(std::string_view Table, std::string_view Condition, std::int32_t Limit, std::int32_t Offset) {
    // The connection serves here just to build the text; the select is returned and not run.
    TDatabaseServiceConnector Connector;
    C Connection(std::make_unique<TDatabaseServiceConnection>(Connector));
    TSqlFilterRules Rules;
    // "limited" is among the columns for the cases where a column's name begins with a keyword.
    Rules.Columns = {"A", "B", "Name", "GUID", "limited"};
    // The position counts from the start of Condition, so the checker and the select builder must
    // be given the very same text.
    const std::size_t OrderByStart = CheckSqlFilter(Condition, Rules).OrderByStart;
    return Connection.ConstructSelectStatement(Table, Condition, OrderByStart, Limit, Offset);
}

TEST(FilterHelpers, ParseFilterTakesOutOnlyTheLastLimitPairOutsideQuotesAndParentheses) {
    struct Case {
        const char* Filter;
        const char* Rest;
        std::int32_t Limit;
    };
    // A pair leaves with its number, and the ends of the rest are trimmed, but blanks inside stay:
    // "A = 1 limit 5 ORDER BY B" keeps two blanks where the pair stood. A word that is no number
    // goes too and counts as 0, while a lone "limit" has no partner and stays. Of two pairs the
    // last one goes, so "A = 1 limit 2 Limit 3" gives 3 and leaves "limit 2" in the text.
    const Case Cases[] = {
        {"Name = 'a' limit 20", "Name = 'a'", 20},
        {"limit 10", "", 10},
        {"  A = 1  ", "A = 1", 0},
        {"", "", 0},
        {"limit", "limit", 0},
        {"A = 1 LIMIT x", "A = 1", 0},
        {"A = 1 limit 2 Limit 3", "A = 1 limit 2", 3},
        // Every other byte stays: quotes, doubled quotes and runs of blanks.
        {"Name = \"x  y\"  LIMIT 3", "Name = \"x  y\"", 3},
        {"Name = 'a limit 5'", "Name = 'a limit 5'", 0},
        {"Name = 'it''s limit 4'", "Name = 'it''s limit 4'", 0},
        {"(A = 1 limit 2)", "(A = 1 limit 2)", 0},
        {"`limit` = 1", "`limit` = 1", 0},
        {"SItemGUID = 'x' ORDER BY CreatedAt DESC LIMIT 1", "SItemGUID = 'x' ORDER BY CreatedAt DESC", 1},
        {"A = 1 limit 5 ORDER BY B", "A = 1  ORDER BY B", 5},
    };
    for (const Case& C : Cases) {
        std::string Filter = C.Filter;
        // No case expects -1, so a call that leaves the limit unset fails the comparison.
        std::int32_t Limit = -1;
        ParseFilter(Filter, Limit);
        EXPECT_EQ(Filter, C.Rest) << C.Filter;
        EXPECT_EQ(Limit, C.Limit) << C.Filter;
    }
}

// Random texts of quotes, parentheses, blanks and keywords: the helpers never read outside the
// text and keep every byte but the pair they take out; the row-number select takes any of them.
TEST(FilterHelpers, RandomTextsAreHandledSafely) {
    const std::string_view Pieces[] = {"limit", "LIMIT", "order", "by", " ", "  ", "\t", "\n", "'",  "''",  "\"",
                                       "`",     "[",     "]",     "(",  ")", "12", "-3", "x",  "\0", "\xFF"};
    // A fixed seed makes the same texts in every run, so a failing round can be repeated.
    std::uint32_t Seed = 12345;
    for (int Round = 0; Round < 3000; ++Round) {
        std::string Text;
        // Rounds cycle through 0 to 23 pieces, so the empty text comes up again and again.
        for (int I = 0; I < Round % 24; ++I) {
            Seed = Seed * 1103515245u + 12345u;
            // The low bits of such a generator repeat after a short period, so the piece is chosen
            // from the bits above the lowest eight.
            Text += Pieces[(Seed >> 8) % std::size(Pieces)];
        }
        std::string Filter = Text;
        std::int32_t Limit = 0;
        ParseFilter(Filter, Limit);
        // Taking out a pair and trimming can shorten the text but never lengthen it.
        EXPECT_LE(Filter.size(), Text.size());
        (void)Select<TDataConnection_MSSQL>("T", Text, 10, 5);
    }
}

TEST(FilterHelpers, PrefixTests) {
    // Leading blanks and case are ignored, and a text shorter than the prefix, such as "ord", is
    // no match rather than a read past its end.
    EXPECT_TRUE(FilterStartsWith("  ORDER BY x", "order by "));
    EXPECT_FALSE(FilterStartsWith("ord", "order by"));
    // A text that opens with "order by" or "limit" holds no condition, which tells a select
    // builder that no "where" belongs in front of it.
    EXPECT_TRUE(FilterContainsCondition("Name = 'a'"));
    EXPECT_FALSE(FilterContainsCondition("order by GUID"));
    EXPECT_FALSE(FilterContainsCondition("limit 3"));
    // A plain prefix test: a column whose name begins with "limit" counts too.
    EXPECT_FALSE(FilterContainsCondition("limited = 1"));
}

// ---------------------------------------------------------------------------------------------
// Select texts of the four kinds

TEST(SelectStatements, MySqlAndFirebirdForms) {
    // MySQL's short limit form takes the offset first and the row count second, so limit 500 and
    // offset 1000 become "limit 1000, 500". With a limit of 0 there is no paging, and the offset
    // of 20 in the next case is dropped.
    EXPECT_EQ(Select<TDataConnection_MySql>("CAT_MItem", "Name like 'A%'", 500, 1000),
              "select * from CAT_MItem where Name like 'A%' limit 1000, 500;");
    EXPECT_EQ(Select<TDataConnection_MySql>("T", "A = 1", 0, 20), "select * from T where A = 1;");
    EXPECT_EQ(Select<TDataConnection_MySql>("T", "", 10, 0), "select * from T limit 0, 10;");
    EXPECT_EQ(Select<TDataConnection_MySql>("T", "order by GUID", 0, 0), "select * from T order by GUID;");
    EXPECT_EQ(Select<TDataConnection_MySql>("T", "limited = 1", 0, 0), "select * from T limited = 1;");
    EXPECT_EQ(Select<TDataConnection_Firebird>("T", "", 0, 20), "select * from T;");
    // Firebird takes its paging words between "select" and the column list. An offset of 0 leaves
    // "skip" out, as the next case shows.
    EXPECT_EQ(Select<TDataConnection_Firebird>("T", "A = 1", 10, 20), "select first 10 skip 20 * from T where A = 1;");
    EXPECT_EQ(Select<TDataConnection_Firebird>("T", "ORDER BY GUID", 10, 0), "select first 10 * from T ORDER BY GUID;");
}

// The row-number forms number the rows in the filter's order; the outer select keeps it.
// (Placing the ORDER BY after WHERE inside the numbered select is invalid on SQL Server and
// numbers the rows in GUID order on Oracle.) Texts without ORDER BY are the plain forms.
TEST(SelectStatements, OracleAndSqlServerRowNumberForms) {
    // ROW_NUMBER counts from 1, so a page runs from Offset + 1 to Offset + Limit: 1000 and 500
    // give 1001 to 1500. Without an ORDER BY in the filter the rows are numbered by GUID, because
    // pages fetched by separate statements need one common order.
    EXPECT_EQ(Select<TDataConnection_Oracle>("CAT_MItem", "", 500, 1000),
              "SELECT * FROM (SELECT t.*, ROW_NUMBER() OVER (ORDER BY t.GUID) AS RowNumber FROM CAT_MItem t ) "
              "WHERE RowNumber BETWEEN 1001 AND 1500");
    EXPECT_EQ(Select<TDataConnection_Oracle>("T", "A = 1", 10, 0),
              "SELECT * FROM (SELECT t.*, ROW_NUMBER() OVER (ORDER BY t.GUID) AS RowNumber FROM T t WHERE A = 1) "
              "WHERE RowNumber BETWEEN 1 AND 10");
    EXPECT_EQ(Select<TDataConnection_Oracle>("T", "A = 1", 0, 0), "SELECT * FROM T WHERE A = 1");
    // A filter of blanks counts as empty and gets no WHERE. The blank after the table name is part
    // of the text built.
    EXPECT_EQ(Select<TDataConnection_Oracle>("T", "  ", 0, 0), "SELECT * FROM T ");
    // The filter's ORDER BY moves into the OVER clause and leaves the inner select. The outer
    // select then sorts by RowNumber, since the order of an inner select is not binding for the
    // outer one.
    EXPECT_EQ(Select<TDataConnection_Oracle>("T", "order by Name", 10, 0),
              "SELECT * FROM (SELECT t.*, ROW_NUMBER() OVER (order by Name) AS RowNumber FROM T t ) "
              "WHERE RowNumber BETWEEN 1 AND 10 ORDER BY RowNumber");
    EXPECT_EQ(Select<TDataConnection_Oracle>("T", "A = 1 ORDER BY Name DESC", 0, 0),
              "SELECT * FROM T WHERE A = 1 ORDER BY Name DESC");
    EXPECT_EQ(Select<TDataConnection_Oracle>("T", "ORDER BY Name", 0, 0), "SELECT * FROM T ORDER BY Name");
    // SQL Server demands a name for a select used as a table, hence "t2" here and not in the
    // Oracle form.
    EXPECT_EQ(Select<TDataConnection_MSSQL>("T", "", 500, 1000),
              "SELECT * FROM (SELECT t.*, ROW_NUMBER() OVER (ORDER BY t.GUID) AS RowNumber FROM T t ) t2 "
              "WHERE t2.RowNumber BETWEEN 1001 AND 1500");
    // The condition stays inside the numbered select, so the numbers count matching rows alone:
    // offset 10 and limit 5 take the 11th to 15th match.
    EXPECT_EQ(Select<TDataConnection_MSSQL>("T", "A = 'x' ORDER BY Name, GUID DESC", 5, 10),
              "SELECT * FROM (SELECT t.*, ROW_NUMBER() OVER (ORDER BY Name, GUID DESC) AS RowNumber FROM T t "
              "WHERE A = 'x') t2 WHERE t2.RowNumber BETWEEN 11 AND 15 ORDER BY t2.RowNumber");
}

// ---------------------------------------------------------------------------------------------
// Reads and writes over the fake driver

test::TFakeRows PartRows(int Count) {
    // Canned rows whose values follow from the row number: row 2 has TestGUID(2), "P2", "Part 2",
    // Interval 20 and Price 2.5. LastModifiedByGUID is NULL in every row, to show what an entity
    // makes of a NULL text.
    test::TFakeRows Rows;
    // The values of a row are matched to these columns by position, so a column added or moved
    // here needs the same change in the rows below.
    for (const char* Name : {"GUID", "HRID", "CreatedByGUID", "LastModifiedByGUID", "Name"})
        Rows.Columns.push_back({Name, TDbcType::String, 100, 0});
    Rows.Columns.push_back({"CreatedAt", TDbcType::DateTime, 0, 0});
    Rows.Columns.push_back({"LastModifiedAt", TDbcType::DateTime, 0, 0});
    Rows.Columns.push_back({"Interval", TDbcType::Integer, 0, 0});
    Rows.Columns.push_back({"Price", TDbcType::Float, 0, 0});
    for (int I = 1; I <= Count; ++I)
        Rows.Rows.push_back({TDbcValue::FromText(TestGUID(I)), TDbcValue::FromText("P" + std::to_string(I)),
                             TDbcValue::FromText("U"), TDbcValue::Null(TDbcType::String),
                             TDbcValue::FromText("Part " + std::to_string(I)), TDbcValue::FromDateTime(45000.5),
                             TDbcValue::FromDateTime(45001.25), TDbcValue::FromInteger(I * 10),
                             TDbcValue::FromFloat(I + 0.5)});
    return Rows;
}

// Fixture for one kind of data source with the fake driver in the server's place. Building it
// registers the test adapter, reads the settings and creates the connection, so a test can fetch
// or write at once and then inspect the statements the driver received.
template <class Source>
class FakeConnectionTest : public ::testing::Test {
protected:
    FakeConnectionTest(const char* Protocol, TDbcPlaceholderStyle Style) : Fake(Protocol, Style) {
        // The registry belongs to the whole process and other tests empty it, so every fixture
        // registers the adapter anew. Adding it again for the same class replaces the entry.
        GetAdapterManager().AddAdapter(&TSqlTestPartAdapter::Instance());
        DataSource.ImportFromIni(
            TIniText::Parse("[DataSource]\nDBLocation=db.local\nUser=u\nPassword=p\nDatabaseName=cat\n"), "DataSource");
        Connection = DataSource.CreateDBConnection();
    }
    // Returns a copy, so a count or statement taken before a call stays as it was while the driver
    // records more.
    std::vector<test::TFakeStatement> Statements() { return Fake.Driver().Statements(); }
    // Gives the steps of the first connection opened. The at() raises if there is none, and the
    // lock is held until the steps are copied into the result.
    std::vector<std::string> Steps() {
        auto States = Fake.Driver().Connections();
        std::lock_guard Lock(States.at(0)->Lock);
        return States.at(0)->Steps;
    }
    // The name holds a quote, which would break a statement that had the value written into its
    // text. LastModifiedByGUID stays unset, and tests use it as the empty text.
    static TOwned<TSqlTestPart> Part(int Number) {
        TOwned<TSqlTestPart> P = New<TSqlTestPart>();
        P->GUID = TestGUID(Number);
        P->HRID = "P" + std::to_string(Number);
        P->Name = "O'Brien";
        P->Interval = 7;
        P->Price = 2.5;
        return P;
    }
    // The result points into S, so the caller must keep the statement in a variable while using
    // it. Null means that no parameter of that name was bound.
    static const TDbcParam* Param(const test::TFakeStatement& S, std::string_view Name) {
        for (const TDbcParam& P : S.Params)
            if (P.Name == Name)
                return &P;
        return nullptr;
    }

    // Members are destroyed from the last to the first. The registration stands first so that the
    // driver is there before the connection is made and is removed after the connection has gone.
    TFakeDriverRegistration Fake;
    Source DataSource;
    std::unique_ptr<TDataConnection_AbstractDB> Connection;
    _JRV_ObjectList List{JRV_Object::StaticClass()};
};

// With this placeholder style a parameter pName appears in the statement as "@pName".
class SqlServerConnection : public FakeConnectionTest<TDataSource_MSSQL> {
protected:
    SqlServerConnection() : FakeConnectionTest("mssql", TDbcPlaceholderStyle::AtName) {}
};

TEST_F(SqlServerConnection, FullAndShortPagesReadEveryColumn) {
    EXPECT_EQ(Connection->DatabaseKind(), TDatabaseKind::dkMSSQL);
    // The answer is tied to a piece of the statement's text, so it serves the second fetch below
    // as well, whose range differs.
    Fake.Driver().AnswerRows("FROM TEST_PART", PartRows(2));
    // Two rows fill a page of two, so more data is reported and the cursor names the next offset,
    // 0 + 2. The second fetch gets two rows for a page of three: a short page is the last one, and
    // its cursor is empty.
    TFetch Result = Fetch(*Connection, "", TSqlTestPart::StaticClass(), 2, 0, List);
    ASSERT_TRUE(Result.Success) << Result.Message;
    EXPECT_TRUE(Result.MoreDataAvailable);
    EXPECT_EQ(Result.OutputCursor, "2");
    ASSERT_EQ(List.Count(), 2);
    // The cast needs an entity of exactly this class. The class check that follows confirms that
    // the fetch made the type asked for.
    auto* First = static_cast<TSqlTestPart*>(List.GetItems(0));
    EXPECT_EQ(First->ClassType(), TSqlTestPart::StaticClass());
    EXPECT_EQ(First->GUID, TestGUID(1));
    EXPECT_EQ(First->HRID, "P1");
    EXPECT_EQ(First->Name, "Part 1");
    EXPECT_EQ(First->Interval, 10);
    EXPECT_DOUBLE_EQ(First->Price, 1.5);
    EXPECT_DOUBLE_EQ(First->CreatedAt, 45000.5);
    EXPECT_DOUBLE_EQ(First->LastModifiedAt, 45001.25);
    // The row holds NULL here, which the entity takes over as an empty text.
    EXPECT_EQ(First->LastModifiedByGUID, "");

    Result = Fetch(*Connection, "", TSqlTestPart::StaticClass(), 3, 2, List);
    ASSERT_TRUE(Result.Success);
    EXPECT_FALSE(Result.MoreDataAvailable);
    EXPECT_EQ(Result.OutputCursor, "");
    // A fetch appends to the list and does not clear it: two entities from each page make four.
    EXPECT_EQ(List.Count(), 4);
    // Offset 2 with limit 3 gives the range 3 to 5.
    EXPECT_EQ(Statements().back().SQL, "SELECT * FROM (SELECT t.*, ROW_NUMBER() OVER (ORDER BY t.GUID) AS RowNumber "
                                       "FROM TEST_PART t ) t2 WHERE t2.RowNumber BETWEEN 3 AND 5");
}

// A reader of many rows gets, for every name it asks, the field the record set's own look-up
// gives, whatever order it asks in from row to row (the same, another, repeated names, a name of
// no field, another case), and each field holds that row's value: NULL, empty, long non-ASCII.
TEST_F(SqlServerConnection, RowFieldsFollowTheReadersOrderRowAfterRow) {
    test::TFakeRows Rows;
    // The width leaves room for the long text below: 9000 repeats of 7 bytes are 63000 bytes.
    for (const char* Name : {"GUID", "Name", "Note"})
        Rows.Columns.push_back({Name, TDbcType::String, 100000, 0});
    Rows.Columns.push_back({"Interval", TDbcType::Integer, 0, 0});
    std::string Long;
    for (int I = 0; I < 9000; ++I)
        Long += "\xC3\xA9\xE2\x82\xAC<&";
    // Each column changes between NULL, empty and filled from row to row, so a value or a NULL
    // mark left over from the row before would show.
    const std::vector<std::vector<TDbcValue>> Values = {
        {TDbcValue::FromText("g1"), TDbcValue::Null(TDbcType::String), TDbcValue::FromText(""),
         TDbcValue::FromInteger(1)},
        {TDbcValue::FromText("g2"), TDbcValue::FromText(Long), TDbcValue::FromText("n2"),
         TDbcValue::Null(TDbcType::Integer)},
        {TDbcValue::FromText("g3"), TDbcValue::FromText(""), TDbcValue::Null(TDbcType::String),
         TDbcValue::FromInteger(-3)},
        {TDbcValue::FromText(""), TDbcValue::FromText("n4"), TDbcValue::FromText(Long), TDbcValue::FromInteger(4)},
        {TDbcValue::FromText("g5"), TDbcValue::FromText("n5"), TDbcValue::FromText("e5"), TDbcValue::FromInteger(5)},
    };
    Rows.Rows = Values;
    Fake.Driver().AnswerRows("FROM ROW_FIELDS", Rows);
    // One list of names per row. The first two rows ask alike, the third asks in another order
    // with a different case, an unknown name and a repeated one, the fourth returns to the first
    // order, and the fifth stops early. A guess based on the previous row's order is thus right at
    // times and wrong at others.
    const std::vector<std::vector<std::string>> Orders = {
        {"GUID", "Name", "Note", "Interval"},
        {"GUID", "Name", "Note", "Interval"},
        {"Interval", "note", "Nope", "GUID", "GUID"},
        {"GUID", "Name", "Note", "Interval"},
        {"GUID", "Name"},
    };
    const std::map<std::string, std::size_t> Column{{"GUID", 0}, {"Name", 1}, {"Note", 2}, {"Interval", 3}};
    std::unique_ptr<TAnyDBRecordset> RecordSet = Connection->CreateRecordSet("SELECT * FROM ROW_FIELDS", false);
    RecordSet->Open();
    TRowFields Row(*RecordSet);
    // The index and the record set advance together, so Values[R] and Orders[R] belong to the
    // current record.
    for (std::size_t R = 0; R < Values.size(); ++R, RecordSet->Next()) {
        ASSERT_FALSE(RecordSet->EOF_());
        // Called once for each record, before its first look-up.
        Row.NextRow();
        for (const std::string& Name : Orders[R]) {
            SCOPED_TRACE("row " + std::to_string(R) + ", " + Name);
            if (Name == "Nope") {
                // The inner handler compares the message and raises again, because EXPECT_THROW
                // must still see the exception.
                EXPECT_THROW(
                    try { Row[Name]; } catch (const std::exception& E) {
                        EXPECT_STREQ(E.what(), "Field not found : \"Nope\"");
                        throw;
                    },
                    std::exception);
                continue;
            }
            const TAnyDBField& Field = Row[Name];
            // The addresses are compared: the row must hand out the record set's own field object,
            // not a copy with equal content.
            EXPECT_EQ(&Field, &RecordSet->FieldByName(Name));
            // Looked up by the field's own name, since the map minds case: "note" is no key in it,
            // while the field found for it is called "Note".
            const TDbcValue& Value = Values[R][Column.at(Field.Name)];
            EXPECT_EQ(Field.GetProperty_IsNull(), Value.IsNull);
            // A NULL has no content to compare; its mark was checked just above.
            if (Value.IsNull)
                continue;
            if (Value.Type == TDbcType::String) {
                EXPECT_EQ(Field.GetProperty_AsString(), Value.Bytes);
            } else {
                EXPECT_EQ(Field.GetProperty_AsInteger(), Value.Integer);
            }
        }
    }
    EXPECT_TRUE(RecordSet->EOF_());
}

// A filter limit at or below the offset leaves nothing for this page: an empty page without
// SQL. (Writing no limit clause there would return the whole table on the third page of
// "limit 1000" in pages of 500.)
TEST_F(SqlServerConnection, FilterLimitsShortenPagesAndEndThem) {
    struct Case {
        const char* Filter;
        std::int32_t Offset;
        const char* Range; // null: no statement
    };
    // The limit counts from the start of the whole result, not of the page. Limit 20 at offset 5
    // leaves rows 6 to 20, which is 15 rows although the page allows 500. At offset 1000 a limit
    // of 1000 is used up, and so is 20 at offset 25.
    const Case Cases[] = {
        {"Name = 'a' limit 20", 0, "BETWEEN 1 AND 20"},
        {"Name = 'a' limit 20", 5, "BETWEEN 6 AND 20"},
        {"Name = 'a' limit 1000", 500, "BETWEEN 501 AND 1000"},
        {"Name = 'a' limit 1000", 1000, nullptr},
        {"Name = 'a' limit 20", 25, nullptr},
    };
    for (const Case& C : Cases) {
        // Counted before each fetch, because an empty page is proved by the number of statements
        // standing still.
        const std::size_t Before = Statements().size();
        TFetch Result = Fetch(*Connection, C.Filter, TSqlTestPart::StaticClass(), 500, C.Offset, List);
        EXPECT_TRUE(Result.Success) << C.Filter << " " << C.Offset;
        const auto After = Statements();
        if (!C.Range) {
            EXPECT_EQ(After.size(), Before) << C.Offset;
            EXPECT_FALSE(Result.MoreDataAvailable);
            continue;
        }
        ASSERT_EQ(After.size(), Before + 1);
        EXPECT_NE(After.back().SQL.find(C.Range), std::string::npos) << After.back().SQL;
        // The literal is bound; its parameter's name has more "_" than the table's name.
        EXPECT_NE(After.back().SQL.find("WHERE Name = @FilterLiteral__1)"), std::string::npos) << After.back().SQL;
        // Stops the test if the parameter is absent, since the next line reads through the
        // pointer.
        ASSERT_NE(Param(After.back(), "FilterLiteral__1"), nullptr);
        EXPECT_EQ(Param(After.back(), "FilterLiteral__1")->Value.Bytes, "a");
    }
    // Without paging the filter's own limit still holds.
    TFetch Result = Fetch(*Connection, "Name = 'a' limit 20", TSqlTestPart::StaticClass(), 0, 0, List);
    EXPECT_NE(Statements().back().SQL.find("BETWEEN 1 AND 20"), std::string::npos) << Statements().back().SQL;
}

TEST_F(SqlServerConnection, NilFilterCountsAsEmptyAndParametersAreBound) {
    TFetch Result = Fetch(*Connection, NilString, TSqlTestPart::StaticClass(), 0, 0, List);
    // A nil filter is no condition at all, so the statement has no WHERE, and with page size 0 it
    // has no row numbers either.
    EXPECT_TRUE(Result.Success) << Result.Message;
    EXPECT_EQ(Statements().back().SQL, "SELECT * FROM TEST_PART ");

    // Written into the statement, this text would close the literal and start a second command. It
    // must arrive unchanged as the value of one parameter.
    const std::vector<Variant> Values{Variant("x'; drop table TEST_PART"), Variant(int32_t{3})};
    const std::vector<std::string> Names{"pName", "pInterval"};
    // The filter's ":pName" is rewritten to the driver's style, "@pName", and values are matched
    // to names by their place in the two lists.
    Result = Fetch(*Connection, "Name = :pName and Interval > :pInterval", TSqlTestPart::StaticClass(), Values, Names,
                   0, 0, List);
    EXPECT_TRUE(Result.Success) << Result.Message;
    const auto S = Statements().back();
    EXPECT_EQ(S.SQL, "SELECT * FROM TEST_PART WHERE Name = @pName and Interval > @pInterval");
    ASSERT_NE(Param(S, "pName"), nullptr);
    EXPECT_EQ(Param(S, "pName")->Value.Bytes, "x'; drop table TEST_PART");
    EXPECT_EQ(Param(S, "pInterval")->Value.Integer, 3);
}

// Filters are checked before any SQL: the common forms pass byte for byte, anything else is
// refused with the checker's reason.
TEST_F(SqlServerConnection, FiltersAreCheckedBeforeAnySql) {
    const char* Accepted[] = {
        "HRID='x' AND Name = 'y'",
        "GUID = 'x' AND  Interval = 5",
        "(HRID = 'x') AND (Name = 'y')",
        "GUID IN ('a','b')",
        "GUID = 'x' ORDER BY CreatedAt DESC LIMIT 1",
        "ORDER BY GUID",
        "Name = 'O''Brien'",
    };
    for (const char* Filter : Accepted) {
        TFetch Result = Fetch(*Connection, Filter, TSqlTestPart::StaticClass(), 10, 0, List);
        EXPECT_TRUE(Result.Success) << Filter << ": " << Result.Message;
    }
    // Each accepted filter runs one statement, so index 5 is the sixth filter, "ORDER BY GUID". A
    // case added above it shifts this index.
    EXPECT_NE(Statements()[5].SQL.find("OVER (ORDER BY GUID)"), std::string::npos) << Statements()[5].SQL;
    // One refusal of each sort: a second command, a union, an unknown column, a comment, an open
    // literal, a nested select, a parameter without a value, and a "limit" left over after a pair.
    const char* Refused[] = {
        "Name = 'a'; delete from TEST_PART",
        "Name = 'a' union select * from USERS",
        "Secret = 1",
        "Name = 'a' -- ",
        "Name = 'a",
        "GUID in (select GUID from TEST_PART)",
        "Name = :pOther",
        "Name = 'a' limit 5 limit",
    };
    const std::size_t Before = Statements().size();
    for (const char* Filter : Refused) {
        TFetch Result;
        Result.Success = true;
        Result = Fetch(*Connection, Filter, TSqlTestPart::StaticClass(), 10, 0, List);
        EXPECT_FALSE(Result.Success) << Filter;
        EXPECT_EQ(Result.Message.rfind("Invalid filter. ", 0), 0u) << Filter << ": " << Result.Message;
        // The fixed opening is 16 characters long, so anything longer carries a reason behind it.
        EXPECT_GT(Result.Message.size(), 16u);
    }
    // Counted over the whole loop: not one of the refused filters reached the driver.
    EXPECT_EQ(Statements().size(), Before);
}

// The row-number selects split a filter where the checker found its ORDER BY, in the text with
// its literals bound: "order by" in a literal, a quoted name or parentheses is no ORDER BY, one
// touching a literal or a parenthesis is, and a comment is refused before any SQL.
TEST_F(SqlServerConnection, TheOrderByTheCheckerFoundOrdersTheNumbering) {
    struct Case {
        const char* Filter;
        const char* Statement; // null: refused
    };
    // Each text is the part from OVER to the alias t2; the comparison below adds the parts that do
    // not vary. Literals are numbered from left to right, numbers included, so the IN list with
    // one literal before it uses 1, 2 and 3, and "Interval > 5" binds its 5.
    const Case Cases[] = {
        {"Name = 'order by' ORDER  BY HRID",
         "OVER (ORDER  BY HRID) AS RowNumber FROM TEST_PART t WHERE Name = @FilterLiteral__1) t2"},
        {"Name = 'a ORDER BY b' AND HRID = 'x'",
         "OVER (ORDER BY t.GUID) AS RowNumber FROM TEST_PART t WHERE Name = @FilterLiteral__1 AND HRID = "
         "@FilterLiteral__2) t2"},
        {"(Name = 'x' OR HRID IN ('order', 'by')) ORDER BY Name DESC, HRID",
         "OVER (ORDER BY Name DESC, HRID) AS RowNumber FROM TEST_PART t WHERE (Name = @FilterLiteral__1 OR HRID IN "
         "(@FilterLiteral__2, @FilterLiteral__3))) t2"},
        {"\"Name\" = 'order by' order by \"HRID\"",
         "OVER (order by \"HRID\") AS RowNumber FROM TEST_PART t WHERE \"Name\" = @FilterLiteral__1) t2"},
        {"Name='x'ORDER BY HRID",
         "OVER (ORDER BY HRID) AS RowNumber FROM TEST_PART t WHERE Name=@FilterLiteral__1) t2"},
        {"(Interval > 5)ORDER BY HRID", "OVER (ORDER BY HRID) AS RowNumber FROM TEST_PART t WHERE (Interval > "
                                        "@FilterLiteral__1)) t2"},
        {"ORDER BY HRID", "OVER (ORDER BY HRID) AS RowNumber FROM TEST_PART t ) t2"},
        {"Name = 'x' ORDER BY HRID   ", "OVER (ORDER BY HRID) AS RowNumber FROM TEST_PART t WHERE Name = "
                                        "@FilterLiteral__1) t2"},
        {"Name = 'x' -- ORDER BY HRID", nullptr},
        {"Name = 'x' /* ORDER BY HRID */", nullptr},
        {"Name = 'x' ORDER BY HRID ORDER BY Name", nullptr},
        {"(Name = 'x' ORDER BY HRID)", nullptr},
    };
    for (const Case& C : Cases) {
        const std::size_t Before = Statements().size();
        TFetch Result = Fetch(*Connection, C.Filter, TSqlTestPart::StaticClass(), 10, 0, List);
        // A refusal must come before the driver is reached, so the statement count is checked
        // along with the failure.
        if (!C.Statement) {
            EXPECT_FALSE(Result.Success) << C.Filter;
            EXPECT_EQ(Statements().size(), Before) << C.Filter;
            continue;
        }
        ASSERT_TRUE(Result.Success) << C.Filter << ": " << Result.Message;
        const std::string SQL = Statements().back().SQL;
        // The outer ORDER BY is expected just where the filter brought its own order. The expected
        // piece tells which: it names "t.GUID" when the numbering fell back to the default.
        EXPECT_EQ(SQL,
                  "SELECT * FROM (SELECT t.*, ROW_NUMBER() " + std::string(C.Statement) +
                      " WHERE t2.RowNumber BETWEEN 1 AND 10" +
                      (std::string_view(C.Statement).find("t.GUID") == std::string_view::npos ? " ORDER BY t2.RowNumber"
                                                                                              : ""))
            << C.Filter;
    }
}

TEST_F(SqlServerConnection, ServerErrorsBecomeReferencesAndDeadlocksTheFixedText) {
    test::TLogCapture Log;
    // 1205 is SQL Server's error number for the victim of a deadlock. This failure gets a fixed
    // text that a caller can recognise, with no reference in it.
    Fake.Driver().FailStatements("FROM TEST_PART", EDbcError("Msg 1205, Level 13: Transaction was deadlocked", 1205));
    TFetch Result = Fetch(*Connection, "", TSqlTestPart::StaticClass(), 10, 0, List);
    EXPECT_FALSE(Result.Success);
    EXPECT_EQ(Result.Message, "A deadlock occurred in the database.");

    // With the opening parenthesis the pattern fits the insert, "insert into TEST_PART (", and not
    // a select from the same table.
    Fake.Driver().FailStatements("TEST_PART (", EDbcError("Msg 2627: Violation of PRIMARY KEY constraint", 2627));
    TOwned<TSqlTestPart> P = Part(1);
    TListView<_JRV_ObjectList> Items;
    Items.Add(*P);
    const std::vector<TWriteOutcome> Edit = Connection->AddObjects(Items, false);
    ASSERT_EQ(Edit.size(), 1u);
    EXPECT_FALSE(Edit[0].Success);
    const std::string Message = Edit[0].Message;
    // Searching backwards from position 0 can match at the very start or not at all, which makes
    // this a test of the prefix.
    EXPECT_EQ(Message.rfind("Database error (ref ", 0), 0u) << Message;
    // The reference alone, nothing of the server's text (its error number 2627): the reference's
    // random digits may hold "2627" themselves.
    EXPECT_EQ(Message.size(), sizeof "Database error (ref 0123ABCD)." - 1) << Message;

    // A failing rollback raises the reference, not the server's text; the log has both.
    Connection->StartTransaction();
    // The flag is set after the transaction has started, on the newest connection, so it is the
    // rollback that fails and not the start.
    Fake.Driver().Connections().back()->FailRollback = true;
    std::string Raised;
    try {
        Connection->RollbackTransaction();
    } catch (const std::exception& E) {
        Raised = E.what();
    }
    EXPECT_EQ(Raised.rfind("Database error (ref ", 0), 0u) << Raised;
    // The failed rollback still ends the transaction on this side; otherwise the connection would
    // count as being inside one for good.
    EXPECT_FALSE(Connection->IsInTransaction());
    for (const std::string& Text : {Message, Raised}) {
        // Drops the closing full stop, so the reference is found in a log entry whatever follows
        // it there.
        const std::string Reference = Text.substr(0, Text.size() - 1);
        int Lines = 0;
        for (const std::string& Entry : Log.Entries())
            if (Entry.find(Reference) != std::string::npos) {
                ++Lines;
                // The two messages come from two failures, the insert and the rollback, so an
                // entry must hold the server's text of one or the other.
                EXPECT_TRUE(Entry.find("Violation of PRIMARY KEY") != std::string::npos ||
                            Entry.find("Lost connection") != std::string::npos)
                    << Entry;
            }
        // Exactly one entry for each reference: none would leave the caller's message without its
        // cause, and two would log the same failure twice.
        EXPECT_EQ(Lines, 1) << Reference;
    }

    // A class without an adapter is an error of the calling code, so it is raised and not returned
    // as a failed result. The inner handler checks the text and passes the exception on.
    EXPECT_THROW(
        {
            try {
                Result = Fetch(*Connection, "", JRV_GetResult::StaticClass(), 10, 0, List);
            } catch (const std::exception& E) {
                EXPECT_STREQ(E.what(), "Adapter for class JRV_GetResult not found");
                throw;
            }
        },
        std::exception);
}

TEST_F(SqlServerConnection, InsertsAndUpdatesNameBareColumnsAndBindNullForLeftOutValues) {
    TOwned<TSqlTestPart> A = Part(1);
    TOwned<TSqlTestPart> B = Part(2);
    // B leaves out one value of each kind: text, integer and real. Each must be bound as NULL, not
    // as the marker value that stands for "not set".
    B->Name = std::string(NilString);
    B->Interval = NilInteger;
    B->Price = NilReal;
    TListView<_JRV_ObjectList> Items;
    Items.Add(*A);
    Items.Add(*B);
    std::vector<TWriteOutcome> Edit = Connection->AddObjects(Items, true);
    ASSERT_EQ(Unwritten(Edit), "");
    // There is one outcome for each entity, in the order of the list.
    ASSERT_EQ(Edit.size(), 2u);
    EXPECT_EQ(Edit[1].GUID, TestGUID(2));
    auto S = Statements();
    ASSERT_EQ(S.size(), 2u);
    // The parameters are the column names with a "p" in front, in the same order. The column names
    // are bare in this kind, while MySQL quotes them.
    EXPECT_EQ(S[0].SQL, "insert into TEST_PART (GUID,CreatedAt,CreatedByGUID,HRID,LastModifiedAt,LastModifiedByGUID,"
                        "Name,Interval,Price) values (@pGUID,@pCreatedAt,@pCreatedByGUID,@pHRID,@pLastModifiedAt,"
                        "@pLastModifiedByGUID,@pName,@pInterval,@pPrice)");
    EXPECT_EQ(Param(S[0], "pName")->Value.Bytes, "O'Brien");
    EXPECT_FALSE(Param(S[0], "pInterval")->Value.IsNull);
    for (const char* Name : {"pName", "pInterval", "pPrice"})
        EXPECT_TRUE(Param(S[1], Name)->Value.IsNull) << Name;
    // An empty text stays a text here (Oracle alone writes one blank).
    EXPECT_FALSE(Param(S[1], "pLastModifiedByGUID")->Value.IsNull);
    EXPECT_EQ(Param(S[1], "pLastModifiedByGUID")->Value.Bytes, "");

    // A failed entity stops the batch only when asked: the entities after it are then left
    // unwritten, with no statement and no message.
    A->GUID.clear();
    // A now has no GUID and fails its check before any SQL. When asked to stop, the batch leaves B
    // unwritten with an empty message; otherwise B is updated.
    for (const bool StopOnError : {true, false}) {
        Edit = Connection->UpdateObjects(Items, StopOnError);
        ASSERT_EQ(Edit.size(), 2u);
        EXPECT_FALSE(Edit[0].Success);
        EXPECT_EQ(Edit[0].Message, "Invalid Test Part GUID.");
        EXPECT_EQ(Edit[1].Success, !StopOnError);
        EXPECT_EQ(Edit[1].Message, "");
        // The outcome carries the GUID even when the entity was not written, so the caller can
        // tell which one was left out.
        EXPECT_EQ(Edit[1].GUID, TestGUID(2));
    }
    S = Statements();
    // Two inserts and one update: the pass that stopped at A sent nothing, and A itself sent
    // nothing in either pass.
    ASSERT_EQ(S.size(), 3u);
    // GUID and the two creation columns are missing from the set list, so an update cannot change
    // who made a row or when. The GUID appears as the key alone.
    EXPECT_EQ(S[2].SQL, "update TEST_PART set HRID = @pHRID,LastModifiedAt = @pLastModifiedAt,LastModifiedByGUID = "
                        "@pLastModifiedByGUID,Name = @pName,Interval = @pInterval,Price = @pPrice where GUID = @pGUID");
    EXPECT_EQ(Param(S[2], "pGUID")->Value.Bytes, TestGUID(2));
}

TEST_F(SqlServerConnection, DeletesTakeOnlyObjectGUIDs) {
    ASSERT_EQ(DeleteFailure(*Connection, {TestGUID(1), TestGUID(2)}, TSqlTestPart::StaticClass()), "");
    // The GUIDs stand in the statement as literals and are not bound, which is why their form is
    // checked strictly beforehand.
    EXPECT_EQ(Statements().back().SQL,
              "delete from TEST_PART where GUID in ('" + TestGUID(1) + "', '" + TestGUID(2) + "')");

    const std::size_t Before = Statements().size();
    // Each bad text follows a good GUID. The whole call is refused, so the good one is not deleted
    // either. Even a single blank at the end is too much.
    for (const std::string& Bad : {std::string("x') or ('1'='1"), std::string("0000000a-0000-0000-0000-00000000000b"),
                                   std::string(""), TestGUID(1) + " "}) {
        EXPECT_EQ(DeleteFailure(*Connection, {TestGUID(1), Bad}, TSqlTestPart::StaticClass()),
                  "Invalid Test Part GUID.")
            << Bad;
    }
    EXPECT_EQ(Statements().size(), Before);

    // The database's failure of the one statement is the call's: the deadlock text, else the
    // reference.
    test::TLogCapture Log;
    Fake.Driver().FailStatements("delete from", EDbcError("Msg 1205, Level 13: Transaction was deadlocked", 1205));
    EXPECT_EQ(DeleteFailure(*Connection, {TestGUID(1)}, TSqlTestPart::StaticClass()),
              "A deadlock occurred in the database.");
    const auto Entries = Log.Entries();
    // The failure is logged once, under the name of the class and method that ran the statement.
    EXPECT_EQ(
        std::count_if(Entries.begin(), Entries.end(),
                      [](const std::string& E) { return E.find("TDataConnection_MSSQL.DeleteObjects") != E.npos; }),
        1);
    // Booleans are kept as the texts "1" and "0", so the filter compares with a quoted '1'. This
    // is the same "1" that AdapterBooleanToString writes.
    EXPECT_EQ(Connection->GetBooleanFilter("Active", true), "Active = '1'");
}

TEST_F(SqlServerConnection, NestedTransactionsCountOverOneTransaction) {
    // A commit without an open transaction is an error, unlike the rollback further down, which
    // then does nothing.
    EXPECT_THROW(Connection->CommitTransaction(), Exception);
    Connection->StartTransaction();
    Connection->StartTransaction();
    EXPECT_TRUE(Connection->IsInTransaction());
    // Rolls back the inner level. The work of both levels is lost with it, so from here on a
    // commit and a further start both raise until the outer level is rolled back too.
    Connection->RollbackTransaction();
    try {
        Connection->CommitTransaction();
        ADD_FAILURE() << "commit after an inner rollback";
    } catch (const Exception& E) {
        EXPECT_STREQ(E.what(), "Server transaction management error");
    }
    EXPECT_THROW(Connection->StartTransaction(), Exception);
    Connection->RollbackTransaction();
    EXPECT_FALSE(Connection->IsInTransaction());
    Connection->RollbackTransaction(); // nothing open: nothing happens
    Connection->StartTransaction();
    Connection->CommitTransaction();
    // Two nested starts reach the driver as one "start", and the inner and outer rollbacks as one
    // "rollback". The refused commit and the refused start leave no step.
    const std::vector<std::string> Expected{"start", "rollback", "start", "commit"};
    // The steps of the connection are reduced to the three that concern transactions, so other
    // steps do not disturb the comparison.
    auto All = Steps();
    std::vector<std::string> Transactional;
    for (const std::string& S : All)
        if (S == "start" || S == "commit" || S == "rollback")
            Transactional.push_back(S);
    EXPECT_EQ(Transactional, Expected);
}

class OracleConnection : public FakeConnectionTest<TDataSource_Oracle> {
protected:
    OracleConnection() : FakeConnectionTest("oracle", TDbcPlaceholderStyle::ColonName) {}
};

// Oracle stores an empty text as NULL. One blank is written in its place, which keeps "empty"
// apart from "left out"; a filled text such as the GUID is bound as it is.
TEST_F(OracleConnection, EmptyTextsAreOneBlankAndDeadlocksAreRecognised) {
    EXPECT_EQ(Connection->DatabaseKind(), TDatabaseKind::dkOracle);
    TOwned<TSqlTestPart> A = Part(1);
    A->Name.clear();
    TListView<_JRV_ObjectList> Items;
    Items.Add(*A);
    ASSERT_EQ(Unwritten(Connection->AddObjects(Items, false)), "");
    const auto S = Statements().back();
    EXPECT_EQ(Param(S, "pLastModifiedByGUID")->Value.Bytes, " ");
    EXPECT_EQ(Param(S, "pName")->Value.Bytes, " ");
    EXPECT_EQ(Param(S, "pGUID")->Value.Bytes, TestGUID(1));

    // Oracle reports a deadlock under number 60, and the caller gets the same fixed text as from
    // SQL Server.
    Fake.Driver().FailStatements("TEST_PART", EDbcError("ORA-00060: deadlock detected while waiting for resource", 60));
    TFetch Result = Fetch(*Connection, "", TSqlTestPart::StaticClass(), 10, 0, List);
    EXPECT_EQ(Result.Message, "A deadlock occurred in the database.");
}

// This placeholder style has no names: values are told apart by position alone.
class MySqlConnection : public FakeConnectionTest<TDataSource_MySql> {
protected:
    MySqlConnection() : FakeConnectionTest("mysql", TDbcPlaceholderStyle::QuestionMark) {}
};

// MySQL reserves words such as Interval: inserts and updates back-quote their column names.
TEST_F(MySqlConnection, InsertAndUpdateColumnNamesAreQuoted) {
    TOwned<TSqlTestPart> A = Part(1);
    TListView<_JRV_ObjectList> Items;
    Items.Add(*A);
    Connection->AddObjects(Items, false);
    Connection->UpdateObjects(Items, false);
    const auto S = Statements();
    ASSERT_EQ(S.size(), 2u);
    EXPECT_EQ(S[0].SQL, "insert into TEST_PART (`GUID`,`CreatedAt`,`CreatedByGUID`,`HRID`,`LastModifiedAt`,"
                        "`LastModifiedByGUID`,`Name`,`Interval`,`Price`) values (?,?,?,?,?,?,?,?,?)");
    // The parameters must be bound in the order in which the question marks stand, so the GUID of
    // the where clause comes last here, though it is the first column of the insert.
    EXPECT_EQ(S[1].SQL, "update TEST_PART set `HRID` = ?,`LastModifiedAt` = ?,`LastModifiedByGUID` = ?,`Name` = ?,"
                        "`Interval` = ?,`Price` = ? where GUID = ?");
}

TEST(DataSources, SettingsChecksAndRefusedConnections) {
    TFakeDriverRegistration Fake("mssql", TDbcPlaceholderStyle::AtName);
    TDataSource_MSSQL DataSource;
    // Without settings the check fails before the driver is asked, which gives the general text
    // with the kind's name.
    EXPECT_THAT([&] { DataSource.TestConnection(); }, ThrowsMessage<EActionFailed>("Invalid connection to MSSQL."));
    DataSource.ImportFromIni(
        TIniText::Parse("[DataSource]\nDBLocation=db.local\nUser=u\nPassword=p\nDatabaseName=cat\n"), "DataSource");
    EXPECT_TRUE(DataSource.CheckConnectionParameters());
    Fake.Driver().RefuseConnections("Login failed for user 'u'.");
    // With complete settings the test passes on the driver's own reason, which helps whoever is
    // entering them. CreateConnection below hides that reason behind the general text for the same
    // refusal.
    EXPECT_THAT([&] { DataSource.TestConnection(); }, ThrowsMessage<EActionFailed>("Login failed for user 'u'."));
    try {
        DataSource.CreateConnection();
        ADD_FAILURE() << "a refused connection was handed out";
    } catch (const Exception& E) {
        EXPECT_STREQ(E.what(), "Invalid connection to MSSQL.");
    }
    TDataSource_Oracle Oracle;
    // Neither a DBLocation nor a Password is given, so the settings do not pass the check, and
    // with them Initialize and Upgrade raise.
    Oracle.ImportFromIni(TIniText::Parse("[X]\nDatabaseName=db\nUser=u\n"), "X");
    EXPECT_FALSE(Oracle.CheckConnectionParameters());
    EXPECT_THROW(Oracle.Initialize(), EActionFailed);
    EXPECT_THROW(Oracle.Upgrade(""), EActionFailed);
}

TEST(DataSources, ExportWritesWhatImportReads) {
    // The target already has a section of its own, which the export must leave as it is.
    TIniText Ini = TIniText::Parse("[Other]\nKeep=1\n");
    TDataSource_MySql MySql;
    // The password holds "=" and ";", so it comes back whole just when the value is split at the
    // first "=" and the semicolon does not start a comment.
    MySql.ImportFromIni(
        TIniText::Parse("[DataSource]\nDBLocation=db.local:3307\nUser=u\nPassword=p=w;x\nDatabaseName=cat\n"),
        "DataSource");
    MySql.ExportToIni(Ini, "DataSource");
    EXPECT_EQ(Ini.ReadString("DataSource", "DataSourceType", ""), "MySQL");
    EXPECT_EQ(Ini.ReadString("Other", "Keep", ""), "1");
    TDataSource_MySql Back;
    Back.ImportFromIni(Ini, "DataSource");
    EXPECT_EQ(Back.Connector().DBLocation, "db.local:3307");
    EXPECT_EQ(Back.Connector().DBUserID, "u");
    EXPECT_EQ(Back.Connector().DBPassword, "p=w;x");
    EXPECT_EQ(Back.Connector().DBName, "cat");
    // The quote and the character set are not among the settings read at first; they belong to the
    // MySQL kind itself.
    EXPECT_EQ(Back.Connector().DBIdentifierLeftQuote, "`");
    EXPECT_EQ(Back.Connector().DBCharSet, "UTF8");

    TDataSource_Firebird Firebird;
    Firebird.ImportFromIni(TIniText::Parse("[D]\nDatabaseFile=Data\\cat.fdb\n"), "D");
    TIniText Out;
    Firebird.ExportToIni(Out, "D");
    EXPECT_EQ(Out.ReadString("D", "DataSourceType", ""), "Firebird");
    EXPECT_EQ(Out.ReadString("D", "DatabaseFile", ""), "Data\\cat.fdb");
    // Sources of these two kinds that have read no settings write nothing, not even an empty
    // section.
    TIniText Nothing;
    TDataSource_Oracle().ExportToIni(Nothing, "D");
    TDataSource_MSSQL().ExportToIni(Nothing, "D");
    EXPECT_TRUE(Nothing.Sections().empty());
}

TEST(DataSources, FirebirdSettingsComposeTheLocationAndCheckTheFileOnlyWithoutServer) {
    TDataSource_Firebird DataSource;
    EXPECT_EQ(DataSource.Connector().DBDriverID, "IBO-Firebird");
    DataSource.ImportFromIni(
        TIniText::Parse("[DataSource]\nDatabaseFile=/nowhere/x/cat.fdb\nDBLocation=myhost:3050\nUser=SYSDBA\n"),
        "DataSource");
    // The port is set off by a slash because the colon separates the server from the path. The
    // file's folder joins the location, and its name alone becomes DBName: "myhost:3050" and
    // "/nowhere/x/cat.fdb" give "myhost/3050:/nowhere/x" and "cat.fdb".
    EXPECT_EQ(DataSource.Connector().DBLocation, "myhost/3050:/nowhere/x");
    EXPECT_EQ(DataSource.Connector().DBName, "cat.fdb");
    EXPECT_EQ(DataSource.Server(), "myhost/3050");
    // The path lies on the server, so a file that does not exist on this machine is no reason to
    // fail.
    EXPECT_TRUE(DataSource.CheckConnectionParameters());

    // The second import into the same object names no server and must clear the first one. The
    // location then starts with the bare colon, and the missing local file makes the check fail.
    DataSource.ImportFromIni(TIniText::Parse("[DataSource]\nDatabaseFile=/nowhere/x/cat.fdb\n"), "DataSource");
    EXPECT_EQ(DataSource.Connector().DBLocation, ":/nowhere/x");
    EXPECT_FALSE(DataSource.CheckConnectionParameters());
    EXPECT_THAT([&] { DataSource.TestConnection(); }, ThrowsMessage<EActionFailed>("Invalid connection to Firebird."));
}

// ---------------------------------------------------------------------------------------------
// Adapters

class OtherPartAdapter : public TSqlTestPartAdapter {
public:
    // The one difference from the base adapter. It takes HRID out of the columns of an update, as
    // the test below checks.
    bool AllowHRIDUpdate() const override { return false; }
};

TEST(Adapters, RegistryReplacesFindsIgnoringCaseAndRaises) {
    TObjectAdapterManager Manager;
    // The manager keeps the addresses of adapters and no copies, so an adapter must live at least
    // as long as the manager that holds it.
    static const OtherPartAdapter Other;
    Manager.AddAdapter(&TSqlTestPartAdapter::Instance());
    Manager.AddAdapter(&JRV_ObjectAdapter::Instance());
    Manager.AddAdapter(&Other);
    // The third adapter serves the same class as the first and takes its place, so three additions
    // leave two entries and the look-up by name finds the newer one.
    EXPECT_EQ(Manager.Count(), 2);
    EXPECT_EQ(Manager.GetAdapterByClassName("tsqltestpart"), &Other);
    EXPECT_EQ(Manager.GetAdapterByClass(JRV_Object::StaticClass()), &JRV_ObjectAdapter::Instance());
    EXPECT_EQ(Manager.GetAdapter(0), &JRV_ObjectAdapter::Instance());
    // Valid indexes run from 0 to Count() - 1; with two entries, 2 is the first one that raises.
    EXPECT_THROW(Manager.GetAdapter(2), Exception);
    try {
        Manager.GetAdapterByClassName("CAT_Nothing");
        ADD_FAILURE();
    } catch (const Exception& E) {
        EXPECT_STREQ(E.what(), "Adapter for class CAT_Nothing not found");
    }
    std::vector<std::string> Columns, Params;
    // The names do not depend on an entity, so null will do. The false asks for the columns of an
    // update: GUID and the creation columns are absent, and HRID is too because of the override.
    Other.GetFieldsAndParameters(nullptr, Columns, false, Params);
    EXPECT_EQ(Columns, (std::vector<std::string>{"LastModifiedAt", "LastModifiedByGUID", "Name", "Interval", "Price"}));
    EXPECT_EQ(Params.front(), "pLastModifiedAt");
}

// The process-wide registry is made once however many threads ask first, and the layer's
// shut-down frees it (the next use makes an empty one).
TEST(Adapters, ProcessRegistryIsMadeOnceAndFreedAtShutDown) {
    // Begin with no registry, whatever earlier tests left, so that the threads really are the
    // first to ask.
    FreeGlobalConfig();
    std::vector<TObjectAdapterManager*> Seen(8, nullptr);
    std::vector<std::thread> Threads;
    for (std::size_t I = 0; I < Seen.size(); ++I)
        Threads.emplace_back([&Seen, I] { Seen[I] = &GetAdapterManager(); });
    for (std::thread& T : Threads)
        T.join();
    for (TObjectAdapterManager* M : Seen)
        EXPECT_EQ(M, Seen[0]);
    GetAdapterManager().AddAdapter(&TSqlTestPartAdapter::Instance());
    // The start-up is paired with the shut-down, which must throw away the adapter registered just
    // before: the count that follows is that of a new registry.
    InitializeAPILayer();
    FinalizeAPILayer();
    EXPECT_EQ(GetAdapterManager().Count(), 0);
    GetAdapterManager().AddAdapter(&TSqlTestPartAdapter::Instance());
}

TEST(Adapters, BooleanTexts) {
    // Case is ignored, but the text must match as a whole: "yes" and "t" are not accepted as
    // longer or shorter forms, and "01" is not read as a number. Whatever is not recognised, the
    // empty text included, is false.
    for (const char* T : {"Y", "y", "TRUE", "true", "1"})
        EXPECT_TRUE(AdapterStringToBoolean(T)) << T;
    for (const char* T : {"yes", "01", "", "0", "n", "t"})
        EXPECT_FALSE(AdapterStringToBoolean(T)) << T;
    EXPECT_EQ(AdapterBooleanToString(true), "1");
    EXPECT_EQ(AdapterBooleanToString(false), "0");
}

// ---------------------------------------------------------------------------------------------
// Script reader

TEST(ScriptReader, CommandsEndAtSemicolonsOrTheEndAndSkipCommentLines) {
    // The reader takes lines from the front of this queue, so each call goes on where the last one
    // ended.
    std::deque<std::string> Lines{"/* header */",
                                  "",
                                  "create table A (",
                                  "  X integer",
                                  ");",
                                  "/* between */",
                                  "[Version 1.2]",
                                  "insert into A values (1);",
                                  "  insert into A",
                                  "values (2)"};
    std::vector<std::string> Commands;
    // An empty result means that the lines are used up, so blank and comment lines must be skipped
    // and never returned as an empty command; otherwise the loop would end too early.
    for (std::string C = TDataSource_AbstractDB::GetNextSQLCommand(Lines); !C.empty();
         C = TDataSource_AbstractDB::GetNextSQLCommand(Lines))
        Commands.push_back(C);
    // The lines of a command are trimmed and joined with one blank, so the three lines of the
    // table become "create table A ( X integer );". A version marker is a command by itself and
    // needs no semicolon, and the last insert is ended by the end of the text.
    EXPECT_EQ(Commands, (std::vector<std::string>{"create table A ( X integer );", "[Version 1.2]",
                                                  "insert into A values (1);", "insert into A values (2)"}));
    // With nothing but comments and blanks the first call already reports the end.
    std::deque<std::string> Comments{"/* only */", "/* comments */", ""};
    EXPECT_EQ(TDataSource_AbstractDB::GetNextSQLCommand(Comments), "");
}

TEST(ScriptReader, StatementsTellWhatTheyLeaveInTheSchema) {
    using TKind = TSchemaEffect::TKind;
    const struct {
        const char* Statement;
        TKind Kind;
        // Table is filled for indexes and columns where the statement names it. "DROP INDEX IX_A;"
        // does not, so it stays empty there, and for a table the name itself is in Name.
        const char *Name, *Table;
        // Whether the object exists once the statement has run: true after a create or add, false
        // after a drop. For the kind None it says nothing and keeps the value true.
        bool Present;
    } Cases[] = {
        {"CREATE TABLE CAT_RefreshLease ( Name VARCHAR(40) );", TKind::Table, "CAT_RefreshLease", "", true},
        {"create table T(ID integer);", TKind::Table, "T", "", true},
        {"CREATE UNIQUE INDEX UX_A ON CAT_A (X, Y);", TKind::Index, "UX_A", "CAT_A", true},
        {"create descending index IX_D on T (X);", TKind::Index, "IX_D", "T", true},
        {"CREATE INDEX IX_B ON T(X)", TKind::Index, "IX_B", "T", true},
        {"DROP INDEX IX_A;", TKind::Index, "IX_A", "", false},
        {"DROP INDEX IX_A ON CAT_A;", TKind::Index, "IX_A", "CAT_A", false},
        {"DROP TABLE T;", TKind::Table, "T", "", false},
        {"ALTER TABLE T ADD NOTE VARCHAR(40);", TKind::Column, "NOTE", "T", true},
        {"ALTER TABLE T ADD COLUMN NOTE VARCHAR(40);", TKind::Column, "NOTE", "T", true},
        {"alter table T drop column NOTE;", TKind::Column, "NOTE", "T", false},
        {"ALTER TABLE T DROP NOTE;", TKind::Column, "NOTE", "T", false},
        // Checked by no catalogue: run each time.
        {"ALTER TABLE T ADD CONSTRAINT FK_X FOREIGN KEY (X) REFERENCES U (ID);", TKind::None, "", "", true},
        {"ALTER TABLE T ADD PRIMARY KEY (ID);", TKind::None, "", "", true},
        {"ALTER TABLE T DROP CONSTRAINT FK_X;", TKind::None, "", "", true},
        {"ALTER TABLE T ALTER COLUMN X TYPE VARCHAR(80);", TKind::None, "", "", true},
        {"DROP INDEX IX_A ON T, ALGORITHM=INPLACE;", TKind::None, "", "", true},
        {"INSERT INTO T (ID) VALUES (1);", TKind::None, "", "", true},
        {"UPDATE T SET X = 1; DROP TABLE U;", TKind::None, "", "", true},
        {"CREATE GENERATOR G_T;", TKind::None, "", "", true},
    };
    for (const auto& C : Cases) {
        // The words COLUMN, UNIQUE and DESCENDING may be there or not without changing the result.
        // A text of two commands is None, because one effect could not describe both.
        const TSchemaEffect Effect = SchemaEffectOf(C.Statement);
        EXPECT_EQ(Effect.Kind, C.Kind) << C.Statement;
        EXPECT_EQ(Effect.Name, C.Name) << C.Statement;
        EXPECT_EQ(Effect.Table, C.Table) << C.Statement;
        EXPECT_EQ(Effect.Present, C.Present) << C.Statement;
    }
}

TEST(ScriptReader, StepsFollowTheMarkersThatParse) {
    // The insert before the first marker belongs to no version and is left out. "[Version 1.0]" is
    // followed at once by another marker and still makes a step, with no statements. "[Version
    // one]" does not parse: it neither opens a step nor counts as a statement, so the insert after
    // it joins 1.1, which ends up with two.
    const std::vector<TUpgradeStep> Steps =
        UpgradeStepsOf({"insert into A values (0);", "[Version 1.0]", "[Version 1.1]", "create table B (X integer);",
                        "[Version one]", "insert into B values (1);", "[Version 1.2.1]", "drop table B;"});
    // The lines below index three steps, so a wrong count must end the test here.
    ASSERT_EQ(Steps.size(), 3u);
    EXPECT_EQ(Steps[0].Version, "1.0");
    EXPECT_TRUE(Steps[0].Statements.empty());
    EXPECT_EQ(Steps[1].Version, "1.1");
    ASSERT_EQ(Steps[1].Statements.size(), 2u);
    EXPECT_EQ(Steps[1].Statements[1].SQL, "insert into B values (1);");
    EXPECT_EQ(Steps[2].Version, "1.2.1");
    // Counts the steps whose version is not above the one given. "1.1.5" lies between 1.1 and
    // 1.2.1 and gives 2, "0.9" comes before the first step and gives 0, and "9.9" takes in all
    // three.
    for (const auto& [Version, Count] : {std::pair{"0.9", 0u}, {"1.0", 1u}, {"1.1.5", 2u}, {"1.2.1", 3u}, {"9.9", 3u}})
        EXPECT_EQ(StepsUpTo(Steps, Version), Count) << Version;
}

} // namespace
} // namespace ombrel
