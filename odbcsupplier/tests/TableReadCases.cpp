// Table queries of the searches, rows to items, on a real database of each kind.
#include <algorithm>

#include "DatabaseTest.h"
#include "ODBCTableRead.h"
#include "OptionsText.h"

namespace quillon::test {
namespace {

// Tests the reading of one table without the plug-in around it: options are loaded into prefs_, a
// statement is built from a snapshot of them, and the rows it selects are turned into items.
// Errors arrive here as exceptions, where the supplier's searches answer with nothing.
class TableReadTest : public DatabaseTest {
protected:
    // The five rows differ in what they lack. The first is complete with one manufacturer pair,
    // the second has two pairs, the third no manufacturer part number, the fourth no supplier part
    // number, and the fifth no price, quantity, currency or location.
    void SetUp() override {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        db_->Run("CREATE TABLE Parts (Id INTEGER, Maker VARCHAR(100), MPN VARCHAR(100), Maker2 VARCHAR(100), "
                 "MPN2 VARCHAR(100), SPN VARCHAR(100), Descr VARCHAR(200), Price DECIMAL(10,4), Qty INTEGER, "
                 "Cur VARCHAR(10), Loc VARCHAR(20));\n");
        Insert({"1", "Yageo", "RC0603FR-0710KL", "", "", "S-1", "Resistor 10k 0603", "0.012", "5000", "EUR", "A3"});
        Insert({"2", "Murata", "GRM188R71C104KA01D", "Kemet", "C0603C104K4RAC", "S-2", "Capacitor 100nF", "0.02", "800",
                "EUR", "B1"});
        Insert({"3", "Vishay", "", "", "", "S-3", "Resistor without part number", "1", "1", "EUR", ""});
        Insert({"4", "TI", "LM358DR", "", "", "", "Op amp without supplier part", "0.3", "10", "EUR", ""});
        Insert({"5", "TI", "NE555DR", "", "", "S-5", "Timer", "", "", "", ""});
        std::string connection = db_->ConnectionString();
        options_ = std::make_unique<OptionsText>(connection);
        options_->Table("Parts")
            .Map("Parts", "Maker", "Manufacturer Name 1")
            .Map("Parts", "MPN", "Manufacturer Part Num 1")
            .Map("Parts", "Maker2", "Manufacturer Name 2")
            .Map("Parts", "MPN2", "Manufacturer Part Num 2")
            .Map("Parts", "SPN", "Supplier Part Num")
            .Map("Parts", "Descr", "Description")
            .Map("Parts", "Price", "Price")
            .Map("Parts", "Qty", "Quantity")
            .Map("Parts", "Cur", "Currency")
            .Map("Parts", "Loc", "Stock Location");
        prefs_.LoadPreferences(options_->Text());
    }

    // Values are matched to columns by position, so there may be at most eleven. An empty one is
    // left out of the statement and the column becomes NULL: the Vishay row names seven columns,
    // Id, Maker, SPN, Descr, Price, Qty and Cur, and has seven markers.
    void Insert(std::vector<std::string> values) {
        OdbcConnection connection(db_->ConnectionString());
        std::vector<std::string> columns = {"Id",    "Maker", "MPN", "Maker2", "MPN2", "SPN",
                                            "Descr", "Price", "Qty", "Cur",    "Loc"};
        std::string names, marks;
        std::vector<std::string> bound;
        for (size_t i = 0; i < values.size(); ++i) {
            if (values[i].empty())
                continue; // NULL
            names += (names.empty() ? "" : ",") + columns[i];
            marks += marks.empty() ? "?" : ",?";
            bound.push_back(values[i]);
        }
        // Numbers are bound as text too, and the database converts them to the type of the column.
        connection.Execute("INSERT INTO Parts (" + names + ") VALUES (" + marks + ")", bound);
    }

    // Runs a keyword search the way a single table is searched, and lets its exceptions pass to
    // the test. The statement is used without a check, so the loaded options must map at least one
    // column that keywords search. The counts are written only when the read ends normally.
    std::vector<ODBCItemData> Read(const std::string& keywords, int recordCount = 10, int startRecord = 1,
                                   TableReadCounts* counts = nullptr) {
        // The table below is a reference into this snapshot, which therefore has to stay alive
        // until the read is done.
        auto settings = prefs_.Snapshot();
        const TODBCTable& table = settings->Tables.at(0);
        auto statement = KeywordStatement(settings->ConnectObject, table, keywords);
        std::vector<ODBCItemData> items;
        TableReadCounts c = ReadTableItems(settings->ConnectObject, table, *statement, recordCount, startRecord,
                                           [&items](ODBCItemData&& item) { items.push_back(std::move(item)); });
        if (counts)
            *counts = c;
        return items;
    }

    // Sorts the numbers so that comparisons do not depend on the order in which the database
    // returns rows.
    std::vector<std::string> PartNumbers(const std::vector<ODBCItemData>& items) {
        std::vector<std::string> out;
        for (const auto& i : items)
            out.push_back(i.ManufacturerPartNumber);
        std::sort(out.begin(), out.end());
        return out;
    }

    std::unique_ptr<OptionsText> options_;
    TODBCPreferences prefs_;
};

TEST_P(TableReadTest, FillsAnItemFromEveryMappedColumn) {
    auto items = Read("Resistor 10k");
    ASSERT_EQ(items.size(), 1u);
    const ODBCItemData& i = items[0];
    EXPECT_EQ(i.SupplierName, "ODBC");
    EXPECT_EQ(i.SupplierPartNumber, "S-1");
    EXPECT_EQ(i.ManufacturerName, "Yageo");
    EXPECT_EQ(i.ManufacturerPartNumber, "RC0603FR-0710KL");
    EXPECT_EQ(i.Description, "Resistor 10k 0603");
    EXPECT_EQ(i.ProductPhotoURL, "about:blank");
    EXPECT_EQ(i.Currency, "EUR");
    EXPECT_EQ(i.QuantityOnHand, 5000);
    ASSERT_EQ(i.Pricing.size(), 1u);
    // DECIMAL(10,4) holds 0.0120, and the item gives it without the trailing zero.
    EXPECT_EQ(i.Pricing[0].price, "0.012");
    EXPECT_EQ(i.Pricing[0].quantity, 1);
    EXPECT_EQ(i.Parameters, (std::vector<std::string>{"Source Table=Parts", "Stock Location=A3"}));
    ASSERT_EQ(i.Availability.size(), 1u);
    EXPECT_EQ(i.Availability[0].leadTime, "In stock");
    EXPECT_EQ(i.Availability[0].quantity, 5000);
}

// The empty keyword becomes a bare % and so selects all five rows. One item comes from row 1, two
// from row 2 with its two filled pairs, and one from row 5, which makes four. Row 3 gives none
// because its only pair is half empty, yet it does not add to the skipped count.
TEST_P(TableReadTest, DropsIncompleteRowsAndGivesOneItemPerFilledPair) {
    TableReadCounts counts;
    auto items = Read("", 100, 1, &counts); // every row
    EXPECT_EQ(PartNumbers(items),
              (std::vector<std::string>{"C0603C104K4RAC", "GRM188R71C104KA01D", "NE555DR", "RC0603FR-0710KL"}));
    EXPECT_EQ(counts.rows, 5);
    EXPECT_EQ(counts.skipped, 1); // LM358DR has no supplier part number
    auto timer =
        std::find_if(items.begin(), items.end(), [](auto& i) { return i.ManufacturerPartNumber == "NE555DR"; });
    // NULL is treated by field: no price entry, a quantity of zero, and a location parameter that
    // is kept with an empty value.
    EXPECT_TRUE(timer->Pricing.empty());
    EXPECT_EQ(timer->QuantityOnHand, 0);
    EXPECT_EQ(timer->Parameters, (std::vector<std::string>{"Source Table=Parts", "Stock Location="}));
}

// The start record counts from 1. The rows counter includes those passed over on the way to the
// start: reading from row 3 to the end gives five items but counts seven rows.
TEST_P(TableReadTest, PagesWithStartRecordAndRecordCount) {
    db_->Run("DELETE FROM Parts;\n");
    for (int i = 1; i <= 7; ++i) {
        Insert({std::to_string(i), "Maker", "P" + std::to_string(i), "", "", "S" + std::to_string(i), "Page item", "1",
                "1", "", ""});
    }
    TableReadCounts counts;
    EXPECT_EQ(Read("Page", 2, 1, &counts).size(), 2u);
    EXPECT_EQ(counts.rows, 2);
    EXPECT_EQ(Read("Page", 10, 3, &counts).size(), 5u); // rows 3..7
    EXPECT_EQ(counts.rows, 7);
    EXPECT_EQ(Read("Page", 0, 1, &counts).size(), 1u); // the first row is always read
    // Both reads ask for three records near the end: from row 7 only one is left, and a start
    // beyond the last row gives an empty answer, not an error.
    EXPECT_EQ(Read("Page", 3, 7, &counts).size(), 1u);
    EXPECT_EQ(Read("Page", 3, 8, &counts).size(), 0u);
}

TEST_P(TableReadTest, KeywordsWithQuotesBackslashesAndWildcardsFindExactlyTheirPrefix) {
    // The sample rows are removed so that only the texts below can match. Each text is stored both
    // as part number and as description, and the other searched values begin with M or S, which no
    // keyword does.
    db_->Run("DELETE FROM Parts;\n");
    // Backslashes are doubled by C++, so the text written with four of them holds two.
    const char* descriptions[] = {"O'Neil relay", "O'Nan fuse", "ONeil relay", "O''Neil", "A\\B-1", "A\\B",
                                  "AB",           "A\\\\B",     "A%B",         "A_B",     "AxB",    "back\\",
                                  "back",         "A!B",        "A!%B",        "%off",    "_under"};
    int id = 0;
    for (const char* d : descriptions) {
        ++id;
        Insert({std::to_string(id), "M", d, "", "", "S" + std::to_string(id), d, "", "", "", ""});
    }
    struct Case {
        std::string keyword;
        std::vector<std::string> found;
    };
    const Case cases[] = {
        {"O'N", {"O'Nan fuse", "O'Neil relay"}},
        {"O''", {"O''Neil"}},
        {"A\\B", {"A\\B", "A\\B-1"}},
        {"A\\\\", {"A\\\\B"}},
        {"back\\", {"back\\"}},
        {"\\", {}},
        {"'", {}},
        {"A%B", {"A%B"}},
        {"A_B", {"A_B"}},
        {"A%", {"A%B"}},
        {"A_", {"A_B"}},
        {"A!", {"A!B", "A!%B"}},
        {"A!%", {"A!%B"}},
        {"%", {"%off"}},
        {"_", {"_under"}},
        {"!", {}},
        {"x' OR '1'='1", {}},
    };
    for (const Case& c : cases) {
        // A count of 100 is above the 17 rows, so a missing row cannot be blamed on paging.
        auto items = Read(c.keyword, 100);
        std::vector<std::string> found;
        for (const auto& i : items)
            found.push_back(i.Description);
        std::sort(found.begin(), found.end());
        std::vector<std::string> expected = c.found;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected) << "keyword " << c.keyword;
    }
}

TEST_P(TableReadTest, ManufacturerSearchReturnsUpToAHundredMatches) {
    OdbcConnection connection(db_->ConnectionString());
    // Puts the 120 inserts into one transaction. It must be committed before the reads below,
    // which get only the connection settings and not this connection, and so could not count on
    // seeing uncommitted rows.
    connection.BeginTransaction();
    for (int i = 0; i < 120; ++i) {
        connection.Execute("INSERT INTO Parts (Id, Maker, MPN, SPN) VALUES (?, 'Bulk', ?, ?)",
                           {std::to_string(100 + i), "BULK-" + std::to_string(i), "SB" + std::to_string(i)});
    }
    connection.Commit();
    auto settings = prefs_.Snapshot();
    const TODBCTable& table = settings->Tables[0];
    size_t count = 0;
    // The prefix matches 120 rows and reading stops at the record count, so both the items and the
    // rows read are 100.
    auto counts =
        ReadTableItems(settings->ConnectObject, table, ManufacturerStatement(settings->ConnectObject, table, "BULK-"),
                       100, 1, [&count](ODBCItemData&&) { ++count; });
    EXPECT_EQ(count, 100u);
    EXPECT_EQ(counts.rows, 100);
    // Equality singles out SB7, where a prefix search would also match SB70 to SB79.
    auto one =
        ReadFirstItem(settings->ConnectObject, table, *SupplierPartStatement(settings->ConnectObject, table, "SB7"));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->ManufacturerPartNumber, "BULK-7");
    // The row S-3 exists and the statement selects it, but it has no manufacturer part number, so
    // no item can be made from it.
    EXPECT_FALSE(
        ReadFirstItem(settings->ConnectObject, table, *SupplierPartStatement(settings->ConnectObject, table, "S-3")));
}

TEST_P(TableReadTest, AMissingColumnOrABadConnectionEndsTheTableWithAnError) {
    OptionsText missing(db_->ConnectionString());
    missing.Table("Parts")
        .Map("Parts", "Maker", "Manufacturer Name 1")
        .Map("Parts", "MPN", "Manufacturer Part Num 1")
        .Map("Parts", "NoSuchColumn", "Description");
    // Replaces the options loaded by the set-up; Read takes a new snapshot on each call and so
    // uses these.
    prefs_.LoadPreferences(missing.Text());
    EXPECT_THROW(Read("RC0603"), OdbcError);

    // The folder does not exist, so opening fails on the connection itself. The error text must
    // describe that without repeating the password from the connection string.
    OptionsText broken("DRIVER=" + SqliteDriverPath() + ";Database=/no/such/dir/x.db;PWD=sekrit");
    broken.Table("Parts").Map("Parts", "Maker", "Manufacturer Name 1").Map("Parts", "MPN", "Manufacturer Part Num 1");
    prefs_.LoadPreferences(broken.Text());
    try {
        Read("x");
        FAIL() << "no error";
    } catch (const OdbcError& e) {
        EXPECT_EQ(std::string(e.what()).find("sekrit"), std::string::npos);
    }
}

TEST_P(TableReadTest, AMisspeltMappedFieldIsNamedByEverySearchForm) {
    // Quoted as the sample options quote: SQLite reads a quoted unknown name as a text, and a
    // condition on it then matches nothing.
    const std::string quote = db_->Kind() == "MariaDB" ? "`" : "\"";
    // Misspells one mapping per round and keeps the others right: in the first round the part
    // number is mapped to MPN2X, which is no column of the table, although MPN2 is.
    for (const char* misspelt : {"Manufacturer Part Num 1", "Supplier Part Num", "Description"}) {
        OptionsText options(db_->ConnectionString(), quote, quote);
        options.Table("Parts");
        for (const auto& [column, parameter] :
             std::vector<std::pair<std::string, std::string>>{{"Maker", "Manufacturer Name 1"},
                                                              {"MPN", "Manufacturer Part Num 1"},
                                                              {"SPN", "Supplier Part Num"},
                                                              {"Descr", "Description"}})
            options.Map("Parts", parameter == misspelt ? column + "2X" : column, parameter);
        prefs_.LoadPreferences(options.Text());
        auto settings = prefs_.Snapshot();
        const TODBCTable& table = settings->Tables.at(0);
        const std::string named = table.GetFieldNameByParamName(misspelt);
        // Turns the outcome into a text to search. A read that ends without an error gives a text
        // that does not contain the field name, so the expectation fails then too.
        const auto Reads = [&](const SqlStatement& statement) {
            try {
                ReadTableItems(settings->ConnectObject, table, statement, 10, 1, [](ODBCItemData&&) {});
                return std::string("no error");
            } catch (const OdbcError& e) {
                return std::string(e.what());
            }
        };
        // The manufacturer condition uses only the part number column, so when the supplier number
        // or the description is misspelt the SQL itself is valid and the error has to come from
        // comparing the mapped fields with the result's columns. With MPN2X quoted in SQLite no
        // row matches, so that comparison cannot wait for a first row.
        EXPECT_NE(Reads(ManufacturerStatement(settings->ConnectObject, table, "RC0603")).find(named), std::string::npos)
            << misspelt;
        EXPECT_NE(Reads(*KeywordStatement(settings->ConnectObject, table, "Resistor")).find(named), std::string::npos)
            << misspelt;
        // The supplier number is still mapped, if under a wrong name, so a statement exists in
        // every round and can be dereferenced.
        try {
            ReadFirstItem(settings->ConnectObject, table,
                          *SupplierPartStatement(settings->ConnectObject, table, "S-1"));
            ADD_FAILURE() << misspelt << ": no error";
        } catch (const OdbcError& e) {
            EXPECT_NE(std::string(e.what()).find(named), std::string::npos) << misspelt << ": " << e.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Db, TableReadTest, testing::Values(QUILLON_TEST_DATABASE()), KindName);

} // namespace
} // namespace quillon::test
