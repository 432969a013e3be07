// DSQL statements and cursors on an embedded database: every column type in and out, NULLs,
// blobs in segments, UTF-8, the buffered cursor's moves, parameter plans and bad SQL.

#include <cmath>
#include <optional>
#include <utility>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include <ombrel/runtime/FacadeDates.h>

#include "AttachedDatabaseTest.h"
#include "IBOConnection.h"
#include "IBOError.h"
#include "IBOSession.h"
#include "IBOStatement.h"
#include "IBOTransaction.h"

using namespace ombrel;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

using IBOStatementTest = test::AttachedDatabaseTest;

// One row goes in through parameters set by position and is read back through a cursor by the same
// positions. A column added to or moved in T therefore shifts the index in each later check.
TEST_F(IBOStatementTest, EveryTypeRoundTripsThroughParametersAndColumns) {
    Exec("create table T (I16 smallint, I32 integer, I64 bigint, N2 numeric(10,2), N4 decimal(18,4), "
         "N6 numeric(18,6), F float, D double precision, C char(5), V varchar(20), B boolean, "
         "DT date, TM time, TS timestamp)");
    TIB_DSQL Insert(Session);
    Insert.SetConnection(&Connection);
    Insert.SetSQL("insert into T values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    Insert.Prepare();
    ASSERT_EQ(Insert.ParamCount(), 14);
    // The extremes of the two column types: -32768 is the smallest smallint and 2147483647 the
    // largest integer, so a conversion one bit too narrow shows.
    Insert.Param(0).SetAsInteger(-32768);
    Insert.Param(1).SetAsInteger(2147483647);
    Insert.Param(2).SetAsInt64(-9223372036854775807LL);
    // A currency counts ten-thousandths, so 123456 is 12.3456. The column keeps two decimals and
    // stores 12.35, which reads back as Scaled 123500.
    Insert.Param(3).SetAsCurrency({123456});
    Insert.Param(4).SetAsString("-98765.4321");
    // Six decimals are more than a currency's four can hold, so this value must reach the
    // numeric(18,6) column by another way than Scaled.
    Insert.Param(5).SetAsDouble(1.000001);
    Insert.Param(6).SetAsDouble(0.5);
    Insert.Param(7).SetAsDouble(1.0 / 3);
    Insert.Param(8).SetAsString("ab");
    Insert.Param(9).SetAsString("O'Brien");
    Insert.Param(10).SetAsBoolean(true);
    Insert.Param(11).SetAsDateTime(EncodeDate(2024, 2, 29));
    Insert.Param(12).SetAsDateTime(EncodeTime(13, 14, 15, 500));
    // An old date with part of a day taken off: the timestamp has to keep both the day and the
    // fraction, and the read back compares the two as one number.
    Insert.Param(13).SetAsDateTime(EncodeDate(1850, 1, 2) - EncodeTime(6, 0, 0, 0));
    Insert.Execute();
    EXPECT_EQ(Insert.RowsAffected(), 1);

    TIB_Cursor C(Session);
    C.SetConnection(&Connection);
    C.SetSQL("select * from T");
    C.Open();
    // Stops the test here if no row came, as the checks below need a current row.
    ASSERT_FALSE(C.Eof());
    EXPECT_EQ(C.Field(0).AsInteger(), -32768);
    EXPECT_EQ(C.Field(1).AsInteger(), 2147483647);
    EXPECT_EQ(C.Field(2).AsInt64(), -9223372036854775807LL);
    EXPECT_EQ(C.Field(2).AsString(), "-9223372036854775807");
    // A value beyond 32 bits is refused with an exception, not cut down to its low bits.
    EXPECT_THROW(C.Field(2).AsInteger(), EConvertError);
    EXPECT_EQ(C.Field(3).AsCurrency().Scaled, 123500) << "the server rounds to the column's scale";
    EXPECT_EQ(C.Field(3).AsString(), "12.35");
    EXPECT_EQ(C.Field(4).AsString(), "-98765.4321");
    EXPECT_EQ(C.Field(4).AsCurrency().Scaled, -987654321);
    EXPECT_EQ(C.Field(5).AsString(), "1.000001");
    EXPECT_EQ(C.Field(6).AsDouble(), 0.5);
    EXPECT_DOUBLE_EQ(C.Field(7).AsDouble(), 1.0 / 3);
    EXPECT_EQ(C.Field(8).AsString(), "ab");
    EXPECT_EQ(C.Field(9).AsString(), "O'Brien");
    EXPECT_TRUE(C.Field(10).AsBoolean());
    EXPECT_EQ(C.Field(10).AsString(), "True");
    EXPECT_EQ(C.Field(11).AsDateTime(), EncodeDate(2024, 2, 29));
    // Times are fractions of a day, so 1e-9 is about 0.09 milliseconds: enough for rounding in the
    // double, too little to hide a lost millisecond.
    EXPECT_NEAR(C.Field(12).AsDateTime(), EncodeTime(13, 14, 15, 500), 1e-9);
    EXPECT_NEAR(C.Field(13).AsDateTime(), EncodeDate(1850, 1, 2) - EncodeTime(6, 0, 0, 0), 1e-9);

    // Field flags and SQL type codes (odd: nullable).
    EXPECT_TRUE(C.Field(0).IsNumeric());
    EXPECT_FALSE(C.Field(0).IsCurrency());
    // The two currency flags differ. Scales 2 and 4 fit a currency's four decimals and count as a
    // currency data type; scale 6 and double precision do not, yet IsCurrency holds for them too.
    // A smallint is numeric but neither of these.
    EXPECT_TRUE(C.Field(3).IsCurrency());
    EXPECT_TRUE(C.Field(3).IsCurrencyDataType());
    EXPECT_TRUE(C.Field(4).IsCurrencyDataType());
    EXPECT_FALSE(C.Field(5).IsCurrencyDataType());
    EXPECT_TRUE(C.Field(5).IsCurrency());
    EXPECT_TRUE(C.Field(7).IsCurrency());
    EXPECT_FALSE(C.Field(7).IsCurrencyDataType());
    EXPECT_TRUE(C.Field(8).IsText());
    EXPECT_TRUE(C.Field(9).IsText());
    EXPECT_TRUE(C.Field(10).IsBoolean());
    // The columns were created without "not null", so each code is its even base plus one: 570 for
    // a date, 560 for a time, 510 for a timestamp.
    EXPECT_EQ(C.Field(11).DescribedSQLType(), 571);
    EXPECT_EQ(C.Field(12).DescribedSQLType(), 561);
    EXPECT_EQ(C.Field(13).DescribedSQLType(), 511);
    EXPECT_TRUE(C.Field(13).IsDateTime());
    EXPECT_EQ(C.Field(9).FieldName, "V");
    EXPECT_EQ(C.Field(9).RelName, "T");
    // A text assigned in place is AsString's, whatever the string held before.
    for (int I = 0; I < C.FieldCount(); ++I) {
        std::string Into = "left over from the row before";
        C.Field(I).AssignText(Into);
        EXPECT_EQ(Into, C.Field(I).AsString()) << C.Field(I).FieldName;
    }
    // A parameter keeps its value after Execute and can still be read as text.
    std::string Param;
    Insert.Param(9).AssignText(Param);
    EXPECT_EQ(Param, "O'Brien");
    C.Next();
    EXPECT_TRUE(C.Eof());
}

// Each column is set to NULL, blobs included, and must read as the empty value of whatever type is
// asked for, without a conversion error.
TEST_F(IBOStatementTest, NullInEveryTypeReadsAsNullAndZero) {
    Exec("create table T (I integer, N numeric(10,2), D double precision, V varchar(5), B boolean, "
         "TS timestamp, X blob sub_type text, Y blob)");
    TIB_DSQL Insert(Session);
    Insert.SetConnection(&Connection);
    Insert.SetSQL("insert into T values (?,?,?,?,?,?,?,?)");
    Insert.Prepare();
    // ParamCount is known once Prepare has run, so the loop has to come after it.
    for (int I = 0; I < Insert.ParamCount(); ++I)
        Insert.Param(I).SetIsNull(true);
    Insert.Execute();
    TIB_Cursor C(Session);
    C.SetConnection(&Connection);
    C.SetSQL("select * from T");
    C.Open();
    for (int I = 0; I < C.FieldCount(); ++I) {
        SCOPED_TRACE(C.Field(I).FieldName);
        EXPECT_TRUE(C.Field(I).IsNull());
        EXPECT_EQ(C.Field(I).AsString(), "");
        // A NULL must empty the target string. Leaving it alone would show the text of an earlier
        // row.
        std::string Into = "left over";
        C.Field(I).AssignText(Into);
        EXPECT_EQ(Into, "");
        // Asked of the text and blob columns too: NULL gives 0 here and does not go through a text
        // conversion that could fail.
        EXPECT_EQ(C.Field(I).AsInt64(), 0);
        EXPECT_FALSE(C.Field(I).AsBoolean());
    }
}

// Writes three pairs of blobs, empty, small and large, and reads them back in order, the first
// column as text and the second as raw bytes.
TEST_F(IBOStatementTest, BlobsOfAnySizeRoundTripInSegments) {
    Exec("create table T (ID integer, X blob sub_type text, Y blob)");
    // 3,145,745 bytes. A Firebird segment holds at most 65,535 bytes, so this takes 49 segments or
    // more, and the odd 17 bytes keep the length off a round boundary.
    std::string Binary(3 * 1024 * 1024 + 17, '\0');
    // 7919 is odd, so each run of 256 positions holds every byte value once. Zero bytes therefore
    // occur all through the data, and code that took one for the end of a string would cut the
    // blob short.
    for (std::size_t I = 0; I < Binary.size(); ++I)
        Binary[I] = static_cast<char>((I * 7919) % 256);
    std::string Text;
    // Each round adds 13 bytes, with characters of one, two and four bytes, so a segment's end can
    // fall inside a character. The loop stops at the first whole round past 1 MiB, after 1,048,580
    // bytes.
    while (Text.size() < 1024 * 1024)
        Text += "Grüße 😀 ";
    // The 0xFF bytes of the second pair are not valid UTF-8, so they belong in the binary column,
    // where no character set check may touch them.
    const std::vector<std::pair<std::string, std::string>> Cases = {
        {"", ""}, {"one segment", std::string(1000, '\xFF')}, {Text, Binary}};
    TIB_DSQL Insert(Session);
    Insert.SetConnection(&Connection);
    Insert.SetSQL("insert into T values (?,?,?)");
    for (std::size_t I = 0; I < Cases.size(); ++I) {
        Insert.Prepare();
        Insert.Param(0).SetAsInteger(static_cast<int>(I));
        Insert.Param(1).SetAsString(Cases[I].first);
        Insert.Param(2).SetBytes(Cases[I].second);
        Insert.Execute();
    }
    TIB_Cursor C(Session);
    C.SetConnection(&Connection);
    // The order by ID makes the rows come in the order of Cases, which the loop below relies on.
    C.SetSQL("select X, Y from T order by ID");
    C.Open();
    for (const auto& [T, B] : Cases) {
        ASSERT_FALSE(C.Eof());
        EXPECT_TRUE(C.Field(0).IsBlob());
        EXPECT_TRUE(C.Field(0).IsText());
        // A blob declared without a text subtype is not text, which is why it is read with Bytes
        // and not AsString.
        EXPECT_FALSE(C.Field(1).IsText());
        EXPECT_EQ(C.Field(0).AsString(), T);
        EXPECT_EQ(C.Field(1).Bytes(), B);
        C.Next();
    }
    EXPECT_TRUE(C.Eof());
}

// The string has four characters in 12 bytes (4 + 4 + 1 + 3). It fills varchar(4) exactly, so a
// length counted in bytes anywhere on the way would refuse or cut it.
TEST_F(IBOStatementTest, FourByteCharactersRoundTripThroughVarcharAndTextBlob) {
    Exec("create table T (V varchar(4), X blob sub_type text)");
    const std::string S = "😀𝄞a€";
    TIB_DSQL Insert(Session);
    Insert.SetConnection(&Connection);
    Insert.SetSQL("insert into T values (?, ?)");
    Insert.Prepare();
    Insert.Param(0).SetAsString(S);
    Insert.Param(1).SetAsString(S);
    Insert.Execute();
    TIB_Cursor C(Session);
    C.SetConnection(&Connection);
    C.SetSQL("select V, X, char_length(V) from T");
    C.Open();
    EXPECT_EQ(C.Field(0).AsString(), S);
    EXPECT_EQ(C.Field(1).AsString(), S);
    // The server counts characters: 4, not 12. This shows that the text arrived as UTF-8 and not
    // as single bytes that merely read back alike.
    EXPECT_EQ(C.Field(2).AsInteger(), 4);
    for (int I = 0; I < 2; ++I) {
        // Much longer than the 12 bytes to come, so the assignment has to shorten the string as
        // well as overwrite its start.
        std::string Into(300, 'x');
        C.Field(I).AssignText(Into);
        EXPECT_EQ(Into, S);
    }
}

// Each case must end in an EIB_ISCError whose message holds the expected part. The count at the
// end proves that no failed insert left a row.
TEST_F(IBOStatementTest, BadInputGivesTheClientsErrorAndNothingChanges) {
    Exec("create table T (V varchar(10), I integer)");
    struct Case {
        const char* SQL;
        std::string Value;
        const char* Expected;
    };
    // The values fail for different reasons: 0xC3 opens a two-byte character that 0x28 cannot
    // continue, the 18-character text exceeds varchar(10), and "12x" is no integer. The first two
    // cases have no parameter, so their Value goes unused.
    const std::vector<Case> Cases = {
        {"selct * from T", "", "ISC ERROR CODE:335544569\r\nDynamic SQL Error\r\n"},
        {"select * from NOPE", "", "Table unknown\r\nNOPE"},
        {"insert into T (V) values (?)", "\xC3\x28 bad", "Malformed string"},
        {"insert into T (V) values (?)", "much too long text", "string right truncation"},
        {"insert into T (I) values (?)", "12x", "conversion error from string \"12x\""},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.SQL + (" " + K.Value));
        TIB_DSQL S(Session);
        S.SetConnection(&Connection);
        S.SetSQL(K.SQL);
        // Preparing, setting the parameter and executing all stand in the try, because the cases
        // fail at different steps.
        try {
            S.Prepare();
            // A statement without placeholders has no Param(0) to set.
            if (S.ParamCount() > 0)
                S.Param(0).SetAsString(K.Value);
            S.Execute();
            ADD_FAILURE() << "no error";
        } catch (const EIB_ISCError& E) {
            EXPECT_THAT(E.Message(), StartsWith("ISC ERROR CODE:335544"));
            EXPECT_THAT(E.Message(), HasSubstr(K.Expected));
        }
    }
    TIB_Cursor C(Session);
    C.SetConnection(&Connection);
    C.SetSQL("select count(*) from T");
    C.Open();
    EXPECT_EQ(C.Field(0).AsInteger(), 0);
    // The connection's own transaction was rolled back each time and works on.
    Exec("insert into T (V) values ('ok')");
}

// The ":x ?" inside quotes is plain text: one parameter is counted, not two or three, and the
// literal comes back unchanged.
TEST_F(IBOStatementTest, PlaceholdersInsideLiteralsAreNoParameters) {
    TIB_Cursor C(Session);
    C.SetConnection(&Connection);
    // The cast gives the placeholder a type, which the server cannot work out for a bare one in a
    // select list. The system table rdb$database has exactly one row.
    C.SetSQL("select ':x ?' as A, cast(? as integer) as B from rdb$database");
    C.Prepare();
    ASSERT_EQ(C.ParamCount(), 1);
    C.Param(0).SetAsInteger(5);
    C.Open();
    EXPECT_EQ(C.Field(0).AsString(), ":x ?");
    EXPECT_EQ(C.Field(1).FieldName, "B");
    EXPECT_EQ(C.Field(1).AsInteger(), 5);
}

TEST_F(IBOStatementTest, OneNamedParameterFillsEveryPlaceOfIt) {
    TIB_Cursor C(Session);
    C.SetConnection(&Connection);
    C.SetSQL("select cast(? as integer) + cast(? as integer) + cast(? as integer) from rdb$database");
    // The plan names the parameters and then gives, for each placeholder in turn, the index of the
    // name that fills it. Places 0 and 2 take A and place 1 takes B, so 10 + 1 + 10 = 21. It is
    // set before Prepare, which then reports two parameters for three placeholders.
    C.SetParamPlan({"A", "B"}, {0, 1, 0});
    C.Prepare();
    ASSERT_EQ(C.ParamCount(), 2);
    EXPECT_EQ(C.Param(0).FieldName, "A");
    C.Param(0).SetAsInteger(10);
    C.Param(1).SetAsInteger(1);
    C.Open();
    EXPECT_EQ(C.Field(0).AsInteger(), 21);

    TIB_DSQL Wrong(Session);
    Wrong.SetConnection(&Connection);
    Wrong.SetSQL("select ? from rdb$database");
    Wrong.SetParamPlan({"A"}, {0, 0});
    EXPECT_THROW(Wrong.Prepare(), EIB_ISCError);
}

// Walks one ten-row result back and forth, checking after each move the row, the number of rows
// really moved, and the Bof and Eof flags.
TEST_F(IBOStatementTest, BufferedCursorMovesBothWaysOverAForwardOnlyCursor) {
    Exec("create table T (I integer)");
    Exec("insert into T select rdb$relation_id from rdb$relations");
    // The rows copied from the system table all go again, so only the ten inserted below may show
    // in the counts.
    Exec("delete from T");
    TIB_DSQL Insert(Session);
    Insert.SetConnection(&Connection);
    Insert.SetSQL("insert into T values (?)");
    for (int I = 1; I <= 10; ++I) {
        Insert.Prepare();
        Insert.Param(0).SetAsInteger(I);
        Insert.Execute();
    }
    TIB_Cursor C(Session);
    C.SetConnection(&Connection);
    C.SetSQL("select I from T order by I");
    C.Open();
    // Open already stands on the first row, and Bof holds while the cursor is on it; no Next is
    // needed before reading.
    EXPECT_EQ(C.RecNo(), 1);
    EXPECT_TRUE(C.Bof());
    C.Next();
    C.Next();
    EXPECT_EQ(C.Field(0).AsInteger(), 3);
    // The full count is given at row 3, before the rows after it have been visited.
    EXPECT_EQ(C.RecordCount(), 10);
    EXPECT_EQ(C.Field(0).AsInteger(), 3) << "counting keeps the current row";
    C.Prev();
    EXPECT_EQ(C.Field(0).AsInteger(), 2);
    EXPECT_EQ(C.MoveBy(5), 5);
    EXPECT_EQ(C.Field(0).AsInteger(), 7);
    // MoveBy returns the rows it could move, not those asked for: from 7 to the last row is 3. Eof
    // is then set, but the last row stays current and readable.
    EXPECT_EQ(C.MoveBy(100), 3);
    EXPECT_TRUE(C.Eof());
    EXPECT_EQ(C.Field(0).AsInteger(), 10);
    // The same towards the start: from row 10 back to row 1 is 9, and Bof is set.
    EXPECT_EQ(C.MoveBy(-100), 9);
    EXPECT_TRUE(C.Bof());
    EXPECT_EQ(C.Field(0).AsInteger(), 1);
    // Last sets Eof although it stands on row 10, so Eof on this cursor does not mean that there
    // is no row to read.
    C.Last();
    EXPECT_TRUE(C.Eof());
    EXPECT_EQ(C.RecNo(), 10);
    C.First();
    EXPECT_EQ(C.Field(0).AsInteger(), 1);
    EXPECT_FALSE(C.Eof());
    C.Close();
    // Once the cursor is closed, setting a field is an error and not a silent write into a stale
    // row.
    EXPECT_THROW(C.Field(0).SetAsInteger(1), EIB_ISCError);

    TIB_Cursor Empty(Session);
    Empty.SetConnection(&Connection);
    Empty.SetSQL("select I from T where I < 0");
    // With no rows, both ends hold at once, and a field can still be asked for and reads as NULL.
    Empty.Open();
    EXPECT_TRUE(Empty.Eof());
    EXPECT_TRUE(Empty.Bof());
    EXPECT_EQ(Empty.RecordCount(), 0);
    EXPECT_TRUE(Empty.Field(0).IsNull());
}

// Read forward only, each row is read as its own: texts of every length (1 to 1002 bytes, NULL
// every seventh row, padded CHAR, 4-byte UTF-8) read as their own row's, counts go on, and every
// move back fails clearly; after the end there is no current row. The same whether the rows are
// read ahead (a read-only transaction: more than one read-ahead of them) or one at a time where
// the client library fetched them (a transaction that writes).
TEST_F(IBOStatementTest, ForwardOnlyCursorReadsEachRowInItsTurnAndRefusesToGoBack) {
    Exec("create table T (I integer, V varchar(1100), C char(3), U varchar(8))");
    Exec("execute block as declare i integer = 1; begin while (i <= 700) do begin "
         "insert into T values (:i, iif(mod(:i, 7) = 0, null, lpad('', mod(:i * 37, 1000), 'x') || :i), "
         "iif(mod(:i, 2) = 0, 'a', 'abc'), iif(mod(:i, 3) = 0, cast(x'F09F9880E282AC' as varchar(8)), "
         "cast('' as varchar(8)))); "
         "i = i + 1; end end");
    // The C++ twin of the block's lpad expression; change both together. Row 2 is 74 times "x" and
    // then "2", while row 7 is NULL and so reads as an empty string.
    const auto Text = [](int I) {
        return I % 7 == 0 ? std::string()
                          : std::string(static_cast<std::size_t>(I * 37 % 1000), 'x') + std::to_string(I);
    };
    // Passes 0 and 1 read in the connection's own transaction, 2 and 3 in Writes. Even passes
    // close the cursor and odd ones leave it to the destructor, so the four passes cover each
    // pairing.
    for (int Pass = 0; Pass < 4; ++Pass) {
        // Declared before the cursor, so it is destroyed after it: a cursor still open at the end
        // of an odd pass closes while its transaction exists.
        TIB_Transaction Writes(Session);
        Writes.SetConnection(&Connection);
        TIB_Cursor C(Session);
        C.SetConnection(&Connection);
        if (Pass >= 2)
            C.SetTransaction(&Writes);
        C.SetSQL("select I, V, C, U from T order by I");
        C.Unidirectional = true;
        C.Open();
        C.First(); // at the first row already
        for (int I = 1; I <= 700; ++I, C.Next()) {
            ASSERT_FALSE(C.Eof()) << I;
            ASSERT_EQ(C.RecNo(), I);
            ASSERT_EQ(C.Field(0).AsInteger(), I);
            ASSERT_EQ(C.Field(1).IsNull(), I % 7 == 0) << I;
            std::string Into = "left over";
            C.Field(1).AssignText(Into);
            ASSERT_EQ(Into, Text(I)) << I;
            // A char(3) holding "a" is padded with blanks by the server; the field gives it back
            // without them.
            ASSERT_EQ(C.Field(2).AsString(), I % 2 == 0 ? "a" : "abc") << I;
            ASSERT_EQ(C.Field(3).AsString(), I % 3 == 0 ? "\xF0\x9F\x98\x80\xE2\x82\xAC" : "") << I;
            // First was accepted on row 1 but is refused from row 2 on. Last and RecordCount are
            // refused as well, even on row 700, where no further row follows.
            if (I == 2 || I == 700) {
                for (const auto& Move : std::initializer_list<std::function<void()>>{
                         [&] { C.First(); }, [&] { C.Prev(); }, [&] { C.Last(); }, [&] { C.RecordCount(); },
                         [&] { C.MoveBy(-1); }}) {
                    // A try for each move, so that one that is wrongly accepted does not keep the
                    // others from being checked.
                    try {
                        Move();
                        ADD_FAILURE() << "moved back at " << I;
                    } catch (const EIB_ISCError& E) {
                        EXPECT_STREQ(E.what(), "A cursor read forward only cannot go back");
                    }
                }
                ASSERT_EQ(C.Field(0).AsInteger(), I) << "a refused move leaves the row";
            }
        }
        EXPECT_TRUE(C.Eof());
        // Unlike the buffered cursor, which keeps its last row at Eof, this one has nothing left
        // to read: fields turn NULL and empty.
        EXPECT_TRUE(C.Field(0).IsNull()) << "no current row after the end";
        EXPECT_EQ(C.Field(1).AsString(), "");
        if (Pass % 2 == 0)
            C.Close(); // the other passes leave it to the destructor
    }
    TIB_Cursor Empty(Session);
    Empty.SetConnection(&Connection);
    Empty.SetSQL("select I from T where I < 0");
    Empty.Unidirectional = true;
    Empty.Open();
    Empty.First();
    EXPECT_TRUE(Empty.Eof() && Empty.Bof());
    EXPECT_EQ(Empty.RecNo(), 0);
}

// Reads 3,000 rows forward, then backward, then by a jump and after reopening, comparing the text
// with the value computed for that row number.
TEST_F(IBOStatementTest, LongResultKeepsEveryRowInOrderBothWays) {
    Exec("create table T (I integer, V varchar(1000))");
    Exec("execute block as declare i integer = 1; begin while (i <= 3000) do begin "
         "insert into T values (:i, lpad(:i, mod(:i, 1000), '.')); i = i + 1; end end");
    // Follows the server's lpad, which pads on the left but also cuts a text longer than the
    // length asked for. Row 12 is ten dots and "12", row 1002 has length 2 and is "10", and row
    // 1000 has length 0 and is empty.
    const auto Text = [](int I) {
        const std::string N = std::to_string(I);
        const auto Len = static_cast<std::size_t>(I % 1000);
        return Len <= N.size() ? N.substr(0, Len) : std::string(Len - N.size(), '.') + N;
    };
    TIB_Cursor C(Session);
    C.SetConnection(&Connection);
    C.SetSQL("select I, V from T order by I");
    C.Open();
    for (int I = 1; I <= 3000; ++I, C.Next()) {
        ASSERT_FALSE(C.Eof()) << I;
        ASSERT_EQ(C.Field(0).AsInteger(), I);
        ASSERT_EQ(C.Field(1).AsString(), Text(I)) << I;
    }
    EXPECT_TRUE(C.Eof());
    EXPECT_EQ(C.RecordCount(), 3000);
    // The Next after row 3000 set Eof but kept that row current, so the way back starts with it.
    // The last Prev, on row 1, sets Bof.
    for (int I = 3000; I >= 1; --I, C.Prev()) {
        ASSERT_EQ(C.Field(0).AsInteger(), I);
        ASSERT_EQ(C.Field(1).AsString(), Text(I)) << I;
    }
    EXPECT_TRUE(C.Bof());
    // Counted from row 1, so the cursor lands on row 1778.
    EXPECT_EQ(C.MoveBy(1777), 1777);
    EXPECT_EQ(C.Field(1).AsString(), Text(1778));

    // Reopened, the cursor reads the rows afresh from the first.
    C.Close();
    C.Open();
    EXPECT_EQ(C.Field(0).AsInteger(), 1);
    EXPECT_EQ(C.RecordCount(), 3000);
    C.Last();
    EXPECT_EQ(C.Field(1).AsString(), Text(3000));
}

TEST_F(IBOStatementTest, RowsOfEveryWidthKeepTheirValuesAndNullsBothWays) {
    // Texts from empty to past a buffer block (two full 8,000-character columns of 3-byte
    // characters), nulls between them, and fixed-width columns after them.
    Exec("create table T (I integer, V varchar(8000) character set UTF8, C char(3), "
         "N numeric(10,2), W varchar(8000) character set UTF8)");
    // Gives the text for a row and column, or nothing for NULL; the NULL rule comes first. Row 1
    // with salt 0 has 13 characters, "a" and the euro sign by turns, 25 bytes in all. Row 7 has
    // 8,000 euro signs, 24,000 bytes, in both columns. Row 46 with salt 2 is empty but not NULL.
    const auto Text = [](int I, int Salt) -> std::optional<std::string> {
        if ((I + Salt) % 5 == 0)
            return std::nullopt;
        std::string T;
        const int Len = I % 7 == 0 ? 8000 : (I * 613 + Salt) % 300;
        for (int K = 0; K < Len; ++K)
            T += Len == 8000 || K % 2 ? "\xE2\x82\xAC" : "a";
        return T;
    };
    TIB_DSQL Insert(Session);
    Insert.SetConnection(&Connection);
    Insert.SetSQL("insert into T values (?, ?, ?, ?, ?)");
    constexpr int cRows = 60;
    for (int I = 1; I <= cRows; ++I) {
        Insert.Prepare();
        Insert.Param(0).SetAsInteger(I);
        // Pairs of parameter index and salt. The salt moves the NULLs apart: V is NULL in rows 5,
        // 10 and so on, W in rows 3, 8 and so on. The same pairs must stand in Check.
        for (auto [Param, Salt] : {std::pair{1, 0}, std::pair{4, 2}}) {
            if (auto T = Text(I, Salt))
                Insert.Param(Param).SetAsString(*T);
            else
                Insert.Param(Param).SetIsNull(true);
        }
        if (I % 4 == 0)
            Insert.Param(2).SetIsNull(true);
        else
            Insert.Param(2).SetAsString(std::to_string(I));
        // Multiples of 1100 ten-thousandths are whole hundredths (row 1 is 0.11), so numeric(10,2)
        // stores them without rounding and they can be compared exactly.
        Insert.Param(3).SetAsCurrency({I * 1100});
        Insert.Execute();
    }
    TIB_Cursor C(Session);
    C.SetConnection(&Connection);
    C.SetSQL("select I, V, C, N, W from T order by I");
    C.Open();
    // A failed ASSERT in here leaves only this lambda; the loops that call it go on to the next
    // row.
    const auto Check = [&](int I) {
        ASSERT_EQ(C.Field(0).AsInteger(), I);
        for (auto [Column, Salt] : {std::pair{1, 0}, std::pair{4, 2}}) {
            const auto T = Text(I, Salt);
            // Compared apart from the text, since NULL reads as an empty string and would pass for
            // one.
            ASSERT_EQ(C.Field(Column).IsNull(), !T) << I;
            if (T) {
                ASSERT_EQ(C.Field(Column).AsString(), *T) << I;
            }
        }
        ASSERT_EQ(C.Field(2).IsNull(), I % 4 == 0) << I;
        if (I % 4 != 0) {
            ASSERT_EQ(C.Field(2).AsString(), std::to_string(I)) << I;
        }
        ASSERT_EQ(C.Field(3).AsCurrency().Scaled, I * 1100) << I;
    };
    for (int I = 1; I <= cRows; ++I, C.Next())
        Check(I);
    EXPECT_TRUE(C.Eof());
    for (int I = cRows; I >= 1; --I, C.Prev())
        Check(I);
    // From row 1 to row 14, a multiple of 7 with no NULLs, so the jump lands on a row with both
    // wide columns full.
    C.MoveBy(13);
    Check(14);
}

// Open also runs statements that are no select. An insert with "returning" gives one row to read,
// and an update without it gives none, so the cursor is at Eof at once and only RowsAffected tells
// of the change.
TEST_F(IBOStatementTest, ReturningAndNonSelectStatementsOnACursor) {
    Exec("create table T (ID integer generated by default as identity, V varchar(10))");
    TIB_Cursor C(Session);
    C.SetConnection(&Connection);
    C.SetSQL("insert into T (V) values ('a') returning ID, V");
    C.Open();
    ASSERT_FALSE(C.Eof());
    EXPECT_EQ(C.Field(0).AsInteger(), 1);
    EXPECT_EQ(C.Field(1).AsString(), "a");
    C.Close();

    TIB_Cursor U(Session);
    U.SetConnection(&Connection);
    U.SetSQL("update T set V = 'b'");
    U.Open();
    EXPECT_TRUE(U.Eof());
    EXPECT_EQ(U.RowsAffected(), 1);
}

} // namespace
