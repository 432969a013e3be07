// The ODBC supplier's three searches through its dispatch interface, on a real database of each kind.
#include <algorithm>

#include "DatabaseTest.h"
#include "OptionsText.h"
#include "PluginHarness.h"
#include "SampleParts.h"

namespace quillon::test {
namespace {

// Gives each test a filled database, the plug-in and an options text that maps two tables with
// different column names. Tests either use options_ or build a broken variant from the same
// connection string.
class ODBCSupplierTest : public DatabaseTest {
protected:
    // A skip in the base set-up returns only from that function, so it has to be asked for here
    // before db_ is used.
    void SetUp() override {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        db_->Run(kPartsScript);
        // The extra Parts row has no price and no location, to show how NULL comes out. Stock2
        // names its own vendor in a column, which Parts lacks.
        db_->Run(
            "INSERT INTO Parts VALUES ('Bourns', 'CR0603-FX-1001ELF', 'P-102', 'Resistor 1k thick film', NULL, 20, NULL);\n"
            "CREATE TABLE Stock2 (Vendor VARCHAR(50), Brand VARCHAR(50), PartNo VARCHAR(50), Code VARCHAR(50), "
            "Info VARCHAR(100), Cost DOUBLE PRECISION, OnHand INTEGER);\n"
            "INSERT INTO Stock2 VALUES ('Local stores', 'Vishay', 'CRCW060310K0FKEA', 'L-1', 'Resistor 10k thin', 0.5, "
            "7);\n");
        options_ = Options(db_->ConnectionString());
    }

    // Takes the connection string as a parameter so that a test can pair correct mappings with a
    // connection that fails. Parts is declared before Stock2, and the answers are expected in that
    // order.
    static std::string Options(const std::string& connection) {
        OptionsText text(connection);
        MapParts(text)
            .Table("Stock2")
            .Map("Stock2", "Brand", "Manufacturer Name 1")
            .Map("Stock2", "PartNo", "Manufacturer Part Num 1")
            .Map("Stock2", "Code", "Supplier Part Num")
            .Map("Stock2", "Info", "Description")
            .Map("Stock2", "Cost", "Price")
            .Map("Stock2", "OnHand", "Quantity")
            .Map("Stock2", "Vendor", "Supplier");
        return text.Text();
    }

    // Makes a new supplier on each call, so options set for one case do not carry over to the
    // next.
    ole::ComPtr<IDispatch> Supplier(const std::string& options) {
        auto s = plugin_.NewSupplier();
        SetOptions(s.Get(), options);
        return s;
    }

    // Keeps the order of the items, because some tests check it; those that do not care sort the
    // result themselves.
    static std::vector<std::string> PartNumbers(const std::vector<ItemView>& items) {
        std::vector<std::string> out;
        for (const auto& i : items)
            out.push_back(i.manufacturerPartNumber);
        return out;
    }

    PluginLibrary plugin_;
    std::string options_;
};

// Rows of Parts come before those of Stock2, as the options declare them. The statements have no
// ORDER BY, so within a table the expected order relies on the database giving rows back as they
// were inserted.
TEST_P(ODBCSupplierTest, KeywordSearchAnswersRowsOfEveryTableInOrder) {
    auto supplier = Supplier(options_);
    auto results = SearchByKeyword(supplier.Get(), "Resistor");
    ASSERT_TRUE(results);
    auto items = ReadResults(results.Get());
    ASSERT_EQ(PartNumbers(items),
              (std::vector<std::string>{"RC0603FR-0710KL", "RC0603FR-071KL", "CR0603-FX-1001ELF", "CRCW060310K0FKEA"}));
    const ItemView& first = items[0];
    EXPECT_EQ(first.supplierName, "ODBC");
    EXPECT_EQ(first.supplierSource, "ODBC");
    EXPECT_EQ(first.supplierPartNumber, "P-100");
    EXPECT_EQ(first.manufacturerName, "Yageo");
    EXPECT_EQ(first.description, "Resistor 10k 1%");
    // The column holds 0.0100 with four decimals, and the trailing zeros are gone in the answer.
    // The single price applies from a quantity of 1.
    EXPECT_EQ(first.prices, (std::vector<std::pair<std::string, int32_t>>{{"0.01", 1}}));
    EXPECT_EQ(first.quantity, 5000);
    EXPECT_EQ(first.parameters, (std::vector<std::string>{"Source Table=Parts", "Stock Location=A3"}));
    EXPECT_EQ(first.availability, (std::vector<std::pair<std::string, int32_t>>{{"In stock", 5000}}));
    EXPECT_EQ(first.photoUrl, "about:blank");
    // A NULL price gives no price entry, not a price of zero.
    EXPECT_TRUE(items[2].prices.empty());
    // The mapped Supplier column replaces the default name, while the source stays ODBC. Stock2
    // maps no location, so its only parameter is the source table.
    EXPECT_EQ(items[3].supplierName, "Local stores");
    EXPECT_EQ(items[3].supplierSource, "ODBC");
    EXPECT_EQ(items[3].prices, (std::vector<std::pair<std::string, int32_t>>{{"0.5", 1}}));
    EXPECT_EQ(items[3].parameters, (std::vector<std::string>{"Source Table=Stock2"}));

    auto statistics = supplier::DispObject(results.Get(), supplier::DISPID_Results_GetSearchStatistics);
    ASSERT_TRUE(statistics);
    // The count covers all tables together: three items from Parts and one from Stock2.
    EXPECT_EQ(supplier::DispInteger(statistics.Get(), supplier::DISPID_Statistics_GetState_SearchResultCount), 4);
    EXPECT_EQ(DispUtf8(statistics.Get(), supplier::DISPID_Statistics_GetState_SupplierName), "ODBC");
}

TEST_P(ODBCSupplierTest, KeywordSearchPagesPerTable) {
    auto supplier = Supplier(options_);
    // The record count and the start record apply to each table separately, so a count of 1 gives
    // two items here, one from each table.
    EXPECT_EQ(PartNumbers(ReadResults(SearchByKeyword(supplier.Get(), "Resistor", 1, 1).Get())),
              (std::vector<std::string>{"RC0603FR-0710KL", "CRCW060310K0FKEA"}));
    // Starting at record 3 leaves the last of the three matches in Parts and nothing of Stock2,
    // which has only one.
    EXPECT_EQ(PartNumbers(ReadResults(SearchByKeyword(supplier.Get(), "Resistor", 10, 3).Get())),
              (std::vector<std::string>{"CR0603-FX-1001ELF"}));
}

TEST_P(ODBCSupplierTest, ManufacturerAndSupplierPartNumberSearches) {
    auto supplier = Supplier(options_);
    EXPECT_EQ(PartNumbers(ReadResults(SearchByManufacturerPartNumber(supplier.Get(), "RC0603").Get())),
              (std::vector<std::string>{"RC0603FR-0710KL", "RC0603FR-071KL"}));
    EXPECT_EQ(PartNumbers(ReadResults(SearchByManufacturerPartNumber(supplier.Get(), "CR").Get())),
              (std::vector<std::string>{"CR0603-FX-1001ELF", "CRCW060310K0FKEA"}));
    // The number is in the second table, so the search has to go on after Parts gave nothing.
    auto item = SearchBySupplierPartNumber(supplier.Get(), "L-1");
    ASSERT_TRUE(item);
    ItemView v = ReadItem(item.Get());
    EXPECT_EQ(v.manufacturerPartNumber, "CRCW060310K0FKEA");
    EXPECT_EQ(v.quantity, 7);
    EXPECT_FALSE(SearchBySupplierPartNumber(supplier.Get(), "P-10")); // exact, not a prefix
    // The whole text is compared as one value; were it pasted into the SQL, the OR would match
    // every row.
    EXPECT_FALSE(SearchBySupplierPartNumber(supplier.Get(), "P-100' OR '1'='1"));
}

// Quotes, backslashes and LIKE's wildcards in the searched text match themselves: the keyword
// and manufacturer searches find the rows they begin, the supplier-part search the one it equals.
TEST_P(ODBCSupplierTest, QuotesBackslashesAndWildcardsFindExactlyTheRowsTheyBegin) {
    // Two quotes in an SQL literal stand for one, so the stored part numbers are O'Neil-1, ONeil-2
    // and O''Neil-3.
    db_->Run("INSERT INTO Parts VALUES ('Q', 'O''Neil-1', 'Q-1', 'x', NULL, 1, NULL);\n"
             "INSERT INTO Parts VALUES ('Q', 'ONeil-2', 'Q-2', 'x', NULL, 1, NULL);\n"
             "INSERT INTO Parts VALUES ('Q', 'O''''Neil-3', 'Q-3', 'x', NULL, 1, NULL);\n");
    OdbcConnection connection(db_->ConnectionString());
    const std::vector<std::string> inserted = {"B\\S-1", "BS-2",  "B\\\\S-3", "B\\",   "50%-1",
                                               "5_0-2",  "5!0-3", "500-4",    "5x0-5", "O'Brien-6"};
    // These rows are bound rather than written as literals, since MariaDB by default treats a
    // backslash in a literal as an escape and SQLite does not. The same text serves as both part
    // numbers, for the supplier-part lookups below. No keyword below begins the maker Q or the
    // description x, so only part numbers can match.
    for (const std::string& mpn : inserted) {
        connection.Execute("INSERT INTO Parts (Maker, MPN, SPN, Descr) VALUES ('Q', ?, ?, 'x')", {mpn, mpn});
    }
    auto supplier = Supplier(options_);
    // The near misses carry the test. 5_0 must find 5_0-2 alone, where an unescaped underscore
    // would also find 5!0-3, 500-4 and 5x0-5. A lone % or _ finds nothing because no value begins
    // with it.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"O'N", {"O'Neil-1"}},
        {"O''", {"O''Neil-3"}},
        {"B\\S", {"B\\S-1"}},
        {"B\\", {"B\\S-1", "B\\\\S-3", "B\\"}},
        {"B\\\\", {"B\\\\S-3"}},
        {"'", {}},
        {"50%", {"50%-1"}},
        {"5_0", {"5_0-2"}},
        {"5!", {"5!0-3"}},
        {"5", {"50%-1", "5_0-2", "5!0-3", "500-4", "5x0-5"}},
        {"%", {}},
        {"_", {}},
        {"%5", {}},
        {"!", {}},
    };
    // Both searches must give the same rows. Found and expected are sorted, as only the set of
    // rows matters here; the count of 100 keeps paging from cutting the keyword answer.
    for (const auto& [keyword, expected] : cases) {
        auto found = PartNumbers(ReadResults(SearchByKeyword(supplier.Get(), keyword, 100).Get()));
        std::sort(found.begin(), found.end());
        auto sorted = expected;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(found, sorted) << "keyword " << keyword;
        auto byMpn = PartNumbers(ReadResults(SearchByManufacturerPartNumber(supplier.Get(), keyword).Get()));
        std::sort(byMpn.begin(), byMpn.end());
        EXPECT_EQ(byMpn, sorted) << "part number " << keyword;
    }
    for (const std::string& spn : inserted) {
        auto item = SearchBySupplierPartNumber(supplier.Get(), spn);
        ASSERT_TRUE(item) << spn;
        EXPECT_EQ(ReadItem(item.Get()).manufacturerPartNumber, spn);
    }
    // Under equality neither a wildcard nor a mere beginning counts: 50% begins 50%-1 but is not
    // equal to it.
    for (const char* spn : {"%", "_", "5_0-_", "50%", "P-10%", "B\\%"}) {
        EXPECT_FALSE(SearchBySupplierPartNumber(supplier.Get(), spn)) << spn;
    }
}

TEST_P(ODBCSupplierTest, BadOptionsEndInEmptyAnswersPerTable) {
    const std::string connection = db_->ConnectionString();
    // Only Parts is wrong here. Its query fails on the unknown column, so its CR0603 row is lost,
    // while CRCW060310K0FKEA still comes from Stock2; that is the single item expected below.
    OptionsText missingColumn(connection);
    missingColumn.Table("Parts")
        .Table("Stock2")
        .Map("Parts", "Maker", "Manufacturer Name 1")
        .Map("Parts", "MPN", "Manufacturer Part Num 1")
        .Map("Parts", "NoSuchColumn", "Supplier Part Num")
        .Map("Stock2", "Brand", "Manufacturer Name 1")
        .Map("Stock2", "PartNo", "Manufacturer Part Num 1")
        .Map("Stock2", "Code", "Supplier Part Num");
    // The description is mapped, but without a manufacturer name and part number the table gives
    // no items.
    OptionsText unmapped(connection);
    unmapped.Table("Parts").Map("Parts", "Descr", "Description");
    OptionsText badName(connection);
    badName.Table("Parts; DROP TABLE Parts")
        .Map("Parts; DROP TABLE Parts", "Maker", "Manufacturer Name 1")
        .Map("Parts; DROP TABLE Parts", "MPN", "Manufacturer Part Num 1");
    OptionsText parenthesised(connection, "(", ")"); // SQL the databases would run: refused all the same
    MapParts(parenthesised);
    struct Case {
        std::string name, options;
        size_t keywordItems, mpnItems;
    };
    const Case cases[] = {
        {"no tables", OptionsText(connection).Text(), 0, 0},
        {"unmapped parameters", unmapped.Text(), 0, 0},
        {"broken connection string", Options("DRIVER=/no/such/driver.so;PWD=secret"), 0, 0},
        {"not a connection string", Options("Provider=SQLOLEDB;Password=secret"), 0, 0},
        {"missing column in one table", missingColumn.Text(), 1, 1}, // Stock2 still answers
        {"unquotable table name", badName.Text(), 0, 0},
        {"refused quote texts", parenthesised.Text(), 0, 0},
    };
    // A failure inside a table does not reach the caller: the two list searches still hand back a
    // results object, possibly empty, and the supplier-part search hands back no item.
    for (const Case& c : cases) {
        auto supplier = Supplier(c.options);
        auto keyword = SearchByKeyword(supplier.Get(), "CR");
        ASSERT_TRUE(keyword) << c.name;
        EXPECT_EQ(ReadResults(keyword.Get()).size(), c.keywordItems) << c.name;
        auto mpn = SearchByManufacturerPartNumber(supplier.Get(), "CR");
        ASSERT_TRUE(mpn) << c.name;
        EXPECT_EQ(ReadResults(mpn.Get()).size(), c.mpnItems) << c.name;
        EXPECT_FALSE(SearchBySupplierPartNumber(supplier.Get(), "P-100")) << c.name;
    }
    // Uses a connection of its own to show that the DROP TABLE in the table name was not run:
    // Parts still exists and has rows.
    OdbcConnection check(connection);
    OdbcQuery stillThere(check, "SELECT * FROM Parts", {});
    EXPECT_FALSE(stillThere.Eof());
}

TEST_P(ODBCSupplierTest, NothingIsSearchedWithoutOptionsOrText) {
    // Two outcomes are kept apart. Without options or with an empty text no results object comes
    // back, while a search that ran and matched nothing gives an object with zero items.
    auto fresh = plugin_.NewSupplier();
    EXPECT_FALSE(SearchByKeyword(fresh.Get(), "Resistor"));
    EXPECT_FALSE(SearchByManufacturerPartNumber(fresh.Get(), "RC"));
    EXPECT_FALSE(SearchBySupplierPartNumber(fresh.Get(), "P-100"));
    auto configured = Supplier(options_);
    EXPECT_FALSE(SearchByKeyword(configured.Get(), ""));
    EXPECT_FALSE(SearchByManufacturerPartNumber(configured.Get(), ""));
    EXPECT_FALSE(SearchBySupplierPartNumber(configured.Get(), ""));
    auto none = SearchByKeyword(configured.Get(), "no such part");
    ASSERT_TRUE(none);
    EXPECT_EQ(ReadResults(none.Get()).size(), 0u);
}

// Runs every TEST_P above on the database given by QUILLON_TEST_DATABASE; without this the cases
// would be defined but not run.
INSTANTIATE_TEST_SUITE_P(Db, ODBCSupplierTest, testing::Values(QUILLON_TEST_DATABASE()), KindName);

} // namespace
} // namespace quillon::test
