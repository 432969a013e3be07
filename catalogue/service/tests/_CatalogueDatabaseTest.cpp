// The price-history statements of Oracle and SQL Server over the fake driver: their texts and the
// values bound, item for item; and the price comparison and the quoted lists.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <ombrel/catalogue/CAT_Adapters.h>
#include <ombrel/ini/IniText.h>
#include <ombrel/catalogue/_CatalogueDatabase.h>
#include <ombrel/api/_jrv_DataSource_MSSQL.h>
#include <ombrel/api/_jrv_DataSource_Oracle.h>

#include "FakeDriver.h"

namespace ombrel {
namespace {

// The one supplier item of these tests: it is written into the snapshot, passed to the lookups and
// expected back among the bound values.
const std::string SItemGUID = "{00000000-0000-0000-0000-0000000000A1}";

// A test fixture for one kind of data source over the fake driver. The constructor registers the
// driver under the protocol given and connects through an ini text; a test then calls the
// price-history functions on Connection and reads back what the driver recorded. Fake is declared
// first, so it outlives the data source and the connection made after it.
template <class Source>
class FakeKind : public ::testing::Test {
protected:
    FakeKind(const char* Protocol, TDbcPlaceholderStyle Style) : Fake(Protocol, Style) {
        RegisterAllAdapters();
        // A database of its own per test: pooled connections of an earlier test stay apart.
        static int Databases = 0;
        // The counter is static inside a template's constructor, so each Source counts for itself:
        // the first Oracle test and the first SQL Server test both connect to "history1", and it
        // is the protocol that tells them apart.
        DataSource.ImportFromIni(
            TIniText::Parse("[DataSource]\nDBLocation=db.local\nUser=u\nPassword=p\nDatabaseName=history" +
                            std::to_string(++Databases) + "\n"),
            "DataSource");
        Connection = DataSource.CreateDBConnection();
    }
    // Answered by value: a test keeps its own list, and the references Value gives point into that
    // list.
    std::vector<test::TFakeStatement> Statements() { return Fake.Driver().Statements(); }
    static std::vector<std::string> Names(const test::TFakeStatement& S) {
        std::vector<std::string> Result;
        for (const TDbcParam& P : S.Params)
            Result.push_back(P.Name);
        return Result;
    }
    // Finds a bound value by its parameter name and throws when there is none, so a parameter that
    // was not bound ends the test with its name. The result refers into S and is valid only as
    // long as S.
    static const TDbcValue& Value(const test::TFakeStatement& S, std::string_view Name) {
        for (const TDbcParam& P : S.Params)
            if (P.Name == Name)
                return P.Value;
        throw std::runtime_error("no parameter " + std::string(Name));
    }
    // The currency holds a quote on purpose. Bound as a parameter it must arrive unchanged, while
    // written into the statement it would end the text there.
    TOwned<CAT_SItemHistory> Snapshot() {
        TOwned<CAT_SItemHistory> History = New<CAT_SItemHistory>();
        History->GUID = "{00000000-0000-0000-0000-0000000000B2}";
        History->SItemGUID = SItemGUID;
        History->AvailableQuantity = 42;
        History->Currency = "US'D";
        return History;
    }
    void ExpectSnapshotBound(const test::TFakeStatement& S) {
        EXPECT_EQ(Value(S, "SItemGUID").Bytes, SItemGUID);
        EXPECT_EQ(Value(S, "HistoryGUID").Bytes, "{00000000-0000-0000-0000-0000000000B2}");
        EXPECT_EQ(Value(S, "AvailableQuantity").Integer, 42);
        EXPECT_EQ(Value(S, "Currency").Bytes, "US'D");
    }
    // The supplier GUID would change the condition if it stood in the statement's text; it is
    // expected among the bound values exactly as passed. The date must be bound with the DateTime
    // type, its value held in Float.
    void ExpectDueItemsBound(const test::TFakeStatement& S) {
        EXPECT_EQ(Value(S, "SupplierGUID").Bytes, "' OR ''='");
        EXPECT_EQ(Value(S, "DueBefore").Type, TDbcType::DateTime);
        EXPECT_DOUBLE_EQ(Value(S, "DueBefore").Float, 46000.25);
    }

    test::TFakeDriverRegistration Fake;
    Source DataSource;
    std::unique_ptr<TDataConnection_AbstractDB> Connection;
};

class OracleHistory : public FakeKind<TDataSource_Oracle> {
protected:
    OracleHistory() : FakeKind("oracle", TDbcPlaceholderStyle::ColonName) {}
};

class MSSQLHistory : public FakeKind<TDataSource_MSSQL> {
protected:
    MSSQLHistory() : FakeKind("mssql", TDbcPlaceholderStyle::AtName) {}
};

// ROW_NUMBER can not be filtered in the query that computes it, hence the outer SELECT. The limit
// is part of the text (RowNumber <= 500), while the supplier and the date are parameters.
TEST_F(OracleHistory, DueItemsAreNumberedRowsUpToTheLimit) {
    _CAT_MItemList Items(CAT_MItem::StaticClass());
    GetManufactureItemsForPriceUpdate(*Connection, Items, "' OR ''='", 500, 2, 4, 46000.25);
    const auto S = Statements();
    ASSERT_EQ(S.size(), 1u);
    EXPECT_EQ(S[0].SQL, "SELECT * FROM (SELECT           C.RefreshDate AS HistoryDate,           M.*,           "
                        "ROW_NUMBER() OVER (ORDER BY C.RefreshDate ASC) AS RowNumber       FROM "
                        "CAT_MItemUpdateHistory C           JOIN CAT_MItem M               ON M.GUID = C.MItemGUID   "
                        "    WHERE C.SupplierGUID = :SupplierGUID AND           C.RefreshDate < :DueBefore      ) "
                        "WHERE RowNumber <= 500 ORDER BY RowNumber");
    ExpectDueItemsBound(S[0]);
    EXPECT_EQ(Items.Count(), 0);
}

// Oracle takes two statements per call: a SELECT for the item, then an INSERT or an UPDATE
// depending on whether a row came back. Two calls therefore record four statements: select,
// insert, select, update.
TEST_F(OracleHistory, LatestSnapshotIsInsertedThenUpdated) {
    UpsertSItemHistoryOptimization(*Connection, *Snapshot());
    test::TFakeRows Found;
    Found.Columns.push_back({"SItemGUID", TDbcType::String, 38, 0});
    Found.Rows.push_back({TDbcValue{TDbcType::String, false, 0, 0, SItemGUID}});
    // Registered between the two calls: the first must find no row and insert, the second must
    // find one and update.
    Fake.Driver().AnswerRows("SELECT SItemGUID FROM CAT_SItemHistoryOptimization", Found);
    UpsertSItemHistoryOptimization(*Connection, *Snapshot());
    const auto S = Statements();
    ASSERT_EQ(S.size(), 4u);
    for (std::size_t I : {0u, 2u}) {
        EXPECT_EQ(S[I].SQL, "SELECT SItemGUID FROM CAT_SItemHistoryOptimization WHERE SItemGUID = :SItemGUID");
        EXPECT_EQ(Value(S[I], "SItemGUID").Bytes, SItemGUID);
    }
    EXPECT_EQ(S[1].SQL, "INSERT INTO CAT_SItemHistoryOptimization(SItemGUID, HistoryGUID, AvailableQuantity, Currency) "
                        "VALUES (:SItemGUID, :HistoryGUID, :AvailableQuantity, :Currency)");
    ExpectSnapshotBound(S[1]);
    EXPECT_EQ(S[3].SQL, "UPDATE CAT_SItemHistoryOptimization SET     HistoryGUID       = :HistoryGUID,     "
                        "AvailableQuantity = :AvailableQuantity,     Currency          = :Currency WHERE SItemGUID = "
                        ":SItemGUID");
    ExpectSnapshotBound(S[3]);
}

TEST_F(OracleHistory, LatestPricingQuantityAndCleanUp) {
    test::TFakeRows Latest;
    Latest.Columns.push_back({"GUID", TDbcType::String, 38, 0});
    Latest.Rows.push_back({TDbcValue{TDbcType::String, false, 0, 0, "{H}"}});
    // Answers are picked by a piece of the statement's text. The quantity query reads the same
    // table but begins with another column, so it gets no rows here.
    Fake.Driver().AnswerRows("SELECT HistoryGUID AS GUID", Latest);
    test::TFakeRows Breaks;
    Breaks.Columns = {{"GUID", TDbcType::String, 38, 0},
                      {"BreakQuantity", TDbcType::Integer, 0, 0},
                      {"Price", TDbcType::Float, 0, 0}};
    Breaks.Rows.push_back(
        {TDbcValue{TDbcType::String, false, 0, 0, "{P1}"}, TDbcValue::FromInteger(10), TDbcValue::FromFloat(0.125)});
    Breaks.Rows.push_back(
        {TDbcValue{TDbcType::String, false, 0, 0, "{P2}"}, TDbcValue::FromInteger(1), TDbcValue::FromFloat(0.5)});
    // This piece fits the SELECT of the breaks but not the later DELETE, which has the alias P
    // between the table name and WHERE.
    Fake.Driver().AnswerRows("FROM CAT_SItemPricing WHERE", Breaks);
    std::vector<TPriceQuantity> Prices;
    // Works in two steps: the item's latest snapshot gives {H}, and {H} selects the price breaks.
    // The breaks keep the order the driver gave them, 10 before 1.
    ASSERT_TRUE(Find_LastestSItemPricing(*Connection, SItemGUID, Prices));
    ASSERT_EQ(Prices.size(), 2u);
    EXPECT_EQ(Prices[0].BreakQuantity, 10);
    EXPECT_DOUBLE_EQ(Prices[0].Price, 0.125);
    EXPECT_EQ(Prices[1].BreakQuantity, 1);
    EXPECT_FALSE(IsItemQuantityChanged(*Connection, SItemGUID, 7)) << "no stock row answered";
    CleanUpHistory(*Connection);
    const auto S = Statements();
    // Two statements of the price lookup, one of the quantity check and two of the clean-up.
    ASSERT_EQ(S.size(), 5u);
    EXPECT_EQ(S[0].SQL, "SELECT HistoryGUID AS GUID FROM CAT_SItemHistoryOptimization WHERE SItemGUID = :SItemGUID");
    EXPECT_EQ(Value(S[0], "SItemGUID").Bytes, SItemGUID);
    EXPECT_EQ(S[1].SQL, "SELECT GUID, BreakQuantity, Price FROM CAT_SItemPricing WHERE SItemHistoryGUID = "
                        ":SItemHistoryGUID");
    EXPECT_EQ(Value(S[1], "SItemHistoryGUID").Bytes, "{H}");
    EXPECT_EQ(S[2].SQL,
              "SELECT AvailableQuantity AS Result FROM CAT_SItemHistoryOptimization WHERE SItemGUID = :SItemGUID");
    // Both deletes judge by the table of latest snapshots: a price break or a snapshot goes when
    // no row there names its history GUID.
    EXPECT_EQ(S[3].SQL, "DELETE FROM CAT_SItemPricing P WHERE NOT EXISTS (SELECT 0 FROM CAT_SItemHistoryOptimization "
                        "O WHERE O.HistoryGUID = P.SItemHistoryGUID)");
    EXPECT_EQ(S[4].SQL, "DELETE FROM CAT_SItemHistory H WHERE NOT EXISTS (SELECT 0 FROM CAT_SItemHistoryOptimization "
                        "O WHERE O.HistoryGUID = H.GUID)");
}

TEST_F(MSSQLHistory, DueItemsAreTheTopRows) {
    _CAT_MItemList Items(CAT_MItem::StaticClass());
    GetManufactureItemsForPriceUpdate(*Connection, Items, "' OR ''='", 250, 0, 1, 46000.25);
    const auto S = Statements();
    ASSERT_EQ(S.size(), 1u);
    EXPECT_EQ(S[0].SQL, "SELECT TOP(250) C.RefreshDate AS HistoryDate, M.* FROM CAT_MItemUpdateHistory C     JOIN "
                        "CAT_MItem M ON M.GUID = C.MItemGUID WHERE C.SupplierGUID = @SupplierGUID AND     "
                        "C.RefreshDate < @DueBefore ORDER BY C.RefreshDate ASC");
    ExpectDueItemsBound(S[0]);
}

// SQL Server needs no SELECT first: the UPDATE runs, and the INSERT follows only if it touched no
// row. @@ROWCOUNT tells of the statement just before it, so nothing may come between the two. One
// batch also means each value is bound once and used by both.
TEST_F(MSSQLHistory, LatestSnapshotIsOneBatch) {
    UpsertSItemHistoryOptimization(*Connection, *Snapshot());
    const auto S = Statements();
    ASSERT_EQ(S.size(), 1u);
    EXPECT_EQ(S[0].SQL, "UPDATE CAT_SItemHistoryOptimization SET     HistoryGUID = @HistoryGUID,     "
                        "AvailableQuantity = @AvailableQuantity,     Currency = @Currency WHERE SItemGUID = "
                        "@SItemGUID; IF @@ROWCOUNT = 0     INSERT INTO CAT_SItemHistoryOptimization(SItemGUID, "
                        "HistoryGUID, AvailableQuantity, Currency)         VALUES (@SItemGUID, @HistoryGUID, "
                        "@AvailableQuantity, @Currency); ");
    ExpectSnapshotBound(S[0]);
}

TEST(MoneyEqual, ComparesToFiveDecimalPlaces) {
    struct Case {
        double A, B;
        bool Equal;
    };
    // Scaled by 100000 to count fifth decimals, 1e300 no longer fits a 64-bit integer and the
    // largest double becomes infinite; the comparison must still tell such amounts apart.
    const double Huge = 1e300, Max = std::numeric_limits<double>::max();
    // The edge lies at the fifth decimal: 1.000001 against 1.0 differs by 0.000001 and is equal,
    // 1.00001 differs by 0.00001 and is not. Large amounts one unit apart stay different.
    for (const Case& C :
         {Case{1.5, 1.5, true}, Case{0.1 + 0.2, 0.3, true}, Case{1.000001, 1.0, true}, Case{1.00001, 1.0, false},
          Case{-2.5, -2.5, true}, Case{-0.000004, 0.0, true}, Case{92233720368547.75, 92233720368548.75, false},
          Case{Huge, Huge, true}, Case{Huge, Huge * 1.0000001, false}, Case{Max, Max, true}, Case{Max, -Max, false},
          Case{1e15, 1e15 + 1, false}})
        EXPECT_EQ(MoneyEqual(C.A, C.B), C.Equal) << C.A << " " << C.B;
    // NaN equals nothing, itself included, so such a price counts as changed.
    EXPECT_FALSE(MoneyEqual(std::nan(""), std::nan("")));
}

// No items give an empty text, while one empty item gives a pair of quotes. A quote inside an item
// is doubled and a backslash is left as it is.
TEST(JoinAndQuote, QuotesEveryItem) {
    EXPECT_EQ(JoinAndQuote({}), "");
    EXPECT_EQ(JoinAndQuote({""}), "''");
    EXPECT_EQ(JoinAndQuote({"{A}", "O'Neil", "back\\slash"}), "'{A}','O''Neil','back\\slash'");
}

} // namespace
} // namespace ombrel
