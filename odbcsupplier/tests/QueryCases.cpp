// The query layer against a real database of each kind.
#include <string>

#include "DatabaseTest.h"

namespace quillon::test {
namespace {

// Fills a fresh Items table for each test. Its four rows put NULLs in different columns, and one
// weight is large enough to be written with an exponent.
class OdbcQueryTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // GTEST_SKIP returns only from the base SetUp, so this one must stop by itself; db_ is
        // null when the database is not available.
        if (IsSkipped())
            return;
        db_->Run("CREATE TABLE Items (Id INTEGER, Name VARCHAR(200), Price DECIMAL(10,4), Weight DOUBLE PRECISION, "
                 "Qty INTEGER, Note VARCHAR(4000));\n"
                 "INSERT INTO Items VALUES (1, 'first', 1.5, 2.0, 10, NULL);\n"
                 "INSERT INTO Items VALUES (2, 'second', 2, 0.25, NULL, 'x');\n"
                 "INSERT INTO Items VALUES (3, 'third', NULL, NULL, 3, 'y');\n"
                 "INSERT INTO Items VALUES (4, 'fourth', 0.1, 1e20, 4, 'z');\n");
    }
    // Each call opens a connection of its own. Tests keep it in a local declared before the
    // queries, so it outlives them.
    std::unique_ptr<OdbcConnection> Connect() { return std::make_unique<OdbcConnection>(db_->ConnectionString()); }
};

TEST_P(OdbcQueryTest, ReadsFieldsByNameWithNullAsEmptyAndZero) {
    auto connection = Connect();
    // Parameters are passed as texts, even for an integer column.
    OdbcQuery q(*connection, "SELECT * FROM Items WHERE Id = ?", {"3"});
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.Text("name"), "third");
    EXPECT_EQ(q.Text("NAME"), "third");
    EXPECT_EQ(q.Text("Price"), "");
    EXPECT_TRUE(q.IsNull("price"));
    // Text and Integer turn NULL into "" and 0, so only IsNull tells it from a stored empty text
    // or zero.
    EXPECT_EQ(q.Integer("Price"), 0);
    EXPECT_EQ(q.Integer("qty"), 3);
    EXPECT_FALSE(q.HasField("Missing"));
    EXPECT_THROW(q.Text("Missing"), OdbcError);
    q.Next();
    EXPECT_TRUE(q.Eof());
    // Past the last row even an existing column cannot be read.
    EXPECT_THROW(q.Text("Name"), OdbcError);
}

TEST_P(OdbcQueryTest, WritesNumbersTheSameWayOnEveryDatabase) {
    auto connection = Connect();
    OdbcQuery q(*connection, "SELECT * FROM Items ORDER BY Id", {});
    // The column has four decimals, so a driver may deliver 1.5000; the query must still answer
    // 1.5.
    const char* prices[] = {"1.5", "2", "", "0.1"};
    const char* weights[] = {"2", "0.25", "", "1e+20"};
    for (int i = 0; i < 4; ++i, q.Next()) {
        ASSERT_FALSE(q.Eof());
        EXPECT_EQ(q.Text("Id"), std::to_string(i + 1));
        EXPECT_EQ(q.Text("Price"), prices[i]) << "row " << i + 1;
        EXPECT_EQ(q.Text("Weight"), weights[i]) << "row " << i + 1;
    }
    EXPECT_TRUE(q.Eof());
}

TEST_P(OdbcQueryTest, LimitsSkipsAndCountsRowsItself) {
    auto connection = Connect();
    {
        // The limit of 3 applies before the skip: two rows are passed over, the third is read, and
        // the end comes although a fourth row exists. The count includes the skipped rows, hence
        // 3.
        OdbcQuery q(*connection, "SELECT * FROM Items ORDER BY Id", {}, 3);
        q.Skip(2);
        ASSERT_FALSE(q.Eof());
        EXPECT_EQ(q.Text("Name"), "third");
        q.Next();
        EXPECT_TRUE(q.Eof());
        EXPECT_EQ(q.RecordCount(), 3);
    }
    {
        OdbcQuery q(*connection, "SELECT * FROM Items ORDER BY Id", {});
        // Skipping further than the result reaches stops at the end, and the count is still the
        // four rows present.
        q.Skip(10);
        EXPECT_TRUE(q.Eof());
        EXPECT_EQ(q.RecordCount(), 4);
    }
    {
        OdbcQuery q(*connection, "SELECT * FROM Items WHERE Id > 100", {});
        EXPECT_TRUE(q.Eof());
        EXPECT_EQ(q.RecordCount(), 0);
    }
}

TEST_P(OdbcQueryTest, BindsTextsWithQuotesBackslashesAndUnicode) {
    // The last text is longer than the 200 characters of Name, so it is cut there and stored whole
    // in Note. The cut cannot split a character, since the texts with multibyte characters are far
    // shorter.
    const std::string names[] = {"O'Neil", "back\\slash", "\\", "''", "résistance Ω 10µF", std::string(3000, 'L')};
    auto connection = Connect();
    for (size_t i = 0; i < std::size(names); ++i) {
        connection->Execute("INSERT INTO Items (Id, Name, Note) VALUES (?, ?, ?)",
                            {std::to_string(100 + i), names[i].substr(0, 200), names[i]});
    }
    for (size_t i = 0; i < std::size(names); ++i) {
        OdbcQuery q(*connection, "SELECT * FROM Items WHERE Name = ?", {names[i].substr(0, 200)});
        ASSERT_FALSE(q.Eof()) << names[i];
        EXPECT_EQ(q.Text("Note"), names[i]);
        // Exactly one row may match, so a backslash or quote read as an escape would show up here.
        q.Next();
        EXPECT_TRUE(q.Eof()) << names[i];
    }
}

TEST_P(OdbcQueryTest, ReportsBadStatementsAndBadIntegers) {
    auto connection = Connect();
    // The statement runs in the constructor, so building the query already throws.
    EXPECT_THROW(OdbcQuery(*connection, "SELECT * FROM NoSuchTable", {}), OdbcError);
    EXPECT_THROW(OdbcQuery(*connection, "SELEKT nonsense", {}), OdbcError);
    OdbcQuery q(*connection, "SELECT * FROM Items WHERE Id = 1", {});
    // "first" is no integer and must raise an error; 0 is the answer for NULL.
    EXPECT_THROW(q.Integer("Name"), OdbcError);
}

TEST_P(OdbcQueryTest, CommitsATransaction) {
    auto connection = Connect();
    connection->BeginTransaction();
    for (int i = 0; i < 50; ++i)
        connection->Execute("INSERT INTO Items (Id, Name) VALUES (?, 'bulk')", {std::to_string(1000 + i)});
    connection->Commit();
    // Reading through a second connection shows that the rows were committed and are not just
    // visible to the one that wrote them.
    auto other = Connect();
    OdbcQuery q(*other, "SELECT * FROM Items WHERE Name = 'bulk'", {});
    // The count is available without stepping through the rows.
    EXPECT_EQ(q.RecordCount(), 50);
}

// The build defines QUILLON_TEST_DATABASE as the name of a function, which is called here to get
// the kind. KindName puts its name into the test names.
INSTANTIATE_TEST_SUITE_P(Db, OdbcQueryTest, testing::Values(QUILLON_TEST_DATABASE()), KindName);

} // namespace
} // namespace quillon::test
