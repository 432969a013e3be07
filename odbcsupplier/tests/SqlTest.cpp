/*
 * Checks how mapped tables become SQL text and bound values, without opening a database. Options
 * texts are loaded through the preferences into a table description, and the statement builders
 * turn that description and a searched text into a statement with markers. The searched text
 * travels only in the bound values, with LIKE wildcards escaped for prefix searches and left as it
 * is for equality. Names cannot be bound, so the quote texts and the identifiers are checked
 * separately.
 */
#include <gtest/gtest.h>

#include "ODBCSql.h"
#include "OptionsText.h"
#include "odbcsupplier/QuoteTexts.h"

namespace quillon {
namespace {

// Goes through the real options parser, so the tests see mappings as the searches do. The table is
// returned by value and outlives the local preferences; a text that declares no table makes at(0)
// throw.
TODBCTable TableOf(const test::OptionsText& text) {
    TODBCPreferences prefs;
    prefs.LoadPreferences(text.Text());
    return prefs.Snapshot()->Tables.at(0);
}

TEST(ODBCSql, KeywordStatementBindsThePrefixAndLeavesOutPriceQuantitySupplier) {
    test::OptionsText text("DSN=x", "[", "]");
    text.Table("Parts")
        .Map("Parts", "Descr", "Description")
        .Map("Parts", "Cost", "price")
        .Map("Parts", "Qty", "QUANTITY")
        .Map("Parts", "Vendor", "Supplier")
        .Map("Parts", "Loc", "Stock Location")
        .Map("Parts", "", "Empty");
    TODBCTable table = TableOf(text);
    auto statement = KeywordStatement({"DSN=x", "[", "]"}, table, "O'Neil");
    ASSERT_TRUE(statement);
    // Of six mappings only Descr and Loc are left. Price, quantity and supplier are recognised
    // whatever the case of their parameter name, and the mapping with an empty column name adds no
    // condition. Each condition has its own marker, so the pattern is bound twice.
    EXPECT_EQ(statement->sql, "SELECT * FROM [Parts] WHERE ([Descr] LIKE ? ESCAPE '!') OR ([Loc] LIKE ? ESCAPE '!')");
    EXPECT_EQ(statement->BoundValues(), (std::vector<std::string>{"O'Neil%", "O'Neil%"}));

    // With no searchable column left there is no statement at all, rather than a SELECT whose
    // WHERE is empty.
    test::OptionsText onlyPrice("DSN=x");
    onlyPrice.Table("T").Map("T", "Price", "Price");
    EXPECT_FALSE(KeywordStatement({}, TableOf(onlyPrice), "x"));
}

TEST(ODBCSql, ManufacturerAndSupplierPartStatements) {
    test::OptionsText text("DSN=x");
    text.Table("T")
        .Map("T", "N1", "Manufacturer Name 1")
        .Map("T", "MPN1", "Manufacturer Part Num 1")
        .Map("T", "N2", "Manufacturer Name 2")
        .Map("T", "MPN2", "Manufacturer Part Num 2")
        .Map("T", "SPN", "Supplier Part Num");
    TODBCTable table = TableOf(text);
    // Only the part number columns are searched, not the names N1 and N2, with one bound value for
    // each marker.
    SqlStatement m = ManufacturerStatement({}, table, "X");
    EXPECT_EQ(m.sql, "SELECT * FROM T WHERE MPN1 like ? ESCAPE '!' OR MPN2 like ? ESCAPE '!'");
    EXPECT_EQ(m.BoundValues(), (std::vector<std::string>{"X%", "X%"}));
    // Equality has no wildcards, so the backslash and the quote are bound unchanged, with no %
    // added.
    auto s = SupplierPartStatement({}, table, "A\\1'");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->sql, "SELECT * FROM T WHERE SPN=?");
    EXPECT_EQ(s->BoundValues(), (std::vector<std::string>{"A\\1'"}));

    test::OptionsText noSupplierPart("DSN=x");
    noSupplierPart.Table("T").Map("T", "N1", "Manufacturer Name 1");
    EXPECT_FALSE(SupplierPartStatement({}, TableOf(noSupplierPart), "x"));
}

TEST(ODBCSql, LikePrefixesEscapeTheirWildcardsAndTheEscape) {
    // Each %, _ and ! gets a ! in front and a % is added at the end: 1%_!x becomes 1!%!_!!x%. A
    // backslash is an ordinary character here because the statements name ! as their escape. An
    // empty text gives a bare %, which matches any text that is not NULL.
    const std::pair<const char*, const char*> cases[] = {
        {"%", "!%%"},          {"_", "!_%"},           {"!", "!!%"}, {"a\\b", "a\\b%"},
        {"O'Neil", "O'Neil%"}, {"1%_!x", "1!%!_!!x%"}, {"", "%"},
    };
    for (const auto& [text, pattern] : cases) {
        // The flag beside each value chooses the form: true binds a prefix pattern, false the text
        // itself.
        SqlStatement s{"", {{text, true}, {text, false}}};
        EXPECT_EQ(s.BoundValues(), (std::vector<std::string>{pattern, text})) << text;
    }
}

// The quote pairs a database quotes names with pass; any other text, which could carry SQL
// around the table name, is refused before a statement is built.
TEST(ODBCSql, QuoteTextsOutsideTheKnownPairsAreRefused) {
    struct Case {
        const char* left;
        const char* right;
        bool accepted;
    };
    // The two sides are judged as a pair: brackets in reverse order, one side alone or a doubled
    // quote are refused although each character occurs in an accepted pair.
    const Case cases[] = {
        {"", "", true},
        {"\"", "\"", true},
        {"`", "`", true},
        {"[", "]", true},
        {"]", "[", false},
        {"\"", "", false},
        {"", "\"", false},
        {"[", "", false},
        {"``", "``", false},
        {"'", "'", false},
        {"(SELECT * FROM Secrets) x, ", "", false},
        {"\" ", "\"", false},
        {"\"\"", "\"\"", false},
    };
    test::OptionsText text("DSN=x");
    text.Table("Parts").Map("Parts", "N1", "Manufacturer Name 1").Map("Parts", "MPN1", "Manufacturer Part Num 1");
    const TODBCTable table = TableOf(text);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("left ") + c.left + ", right " + c.right);
        // A leftover text shows that an accepted pair clears the message instead of leaving it
        // alone.
        std::string message = "stale";
        EXPECT_EQ(CheckQuoteTexts(c.left, c.right, message), c.accepted);
        const TODBCConnectObject connect{"DSN=x", c.left, c.right};
        if (c.accepted) {
            EXPECT_EQ(message, "");
            EXPECT_EQ(SelectFromTable(connect, table),
                      std::string("SELECT * FROM ") + c.left + "Parts" + c.right + " WHERE ");
            continue;
        }
        EXPECT_EQ(message, "The quote texts of the options are not accepted: LeftQuote and RightQuote must be both "
                           "empty, both \", both ` or [ and ]");
        // The builders refuse the pair themselves, so a caller that skipped the check gets no SQL
        // either. The supplier-part statement is not tried because this table maps no column for
        // it.
        EXPECT_THROW(SelectFromTable(connect, table), SqlNameError);
        EXPECT_THROW(KeywordStatement(connect, table, "x"), SqlNameError);
        EXPECT_THROW(ManufacturerStatement(connect, table, "x"), SqlNameError);
    }
}

TEST(ODBCSql, QuotesNamesOrRefusesWhatCannotStandUnquoted) {
    struct Case {
        const char* name;
        const char* left;
        const char* right;
        const char* expected; // nullptr: refused
    };
    // Inside quotes the right quote text is doubled, so a]b becomes [a]]b] and cannot end the name
    // early. Without quotes only plain names pass: dots, underscores, $ and # are accepted, while
    // spaces, semicolons, quotes and non-ASCII letters are refused. The doubled backtick pair
    // works here, since this function does not itself judge the pair.
    const Case cases[] = {
        {"Parts", "[", "]", "[Parts]"},
        {"a]b", "[", "]", "[a]]b]"},
        {"x\"; DROP TABLE t; --", "\"", "\"", "\"x\"\"; DROP TABLE t; --\""},
        {"we``ird", "``", "``", "``we````ird``"},
        {"dbo.Parts_2$#", "", "", "dbo.Parts_2$#"},
        {"Parts; DROP TABLE x", "", "", nullptr},
        {"a b", "", "", nullptr},
        {"a'b", "", "", nullptr},
        {"naïve", "", "", nullptr},
    };
    for (const Case& c : cases) {
        TODBCConnectObject connect{"", c.left, c.right};
        if (c.expected == nullptr) {
            EXPECT_THROW(QuoteIdentifier(c.name, connect), SqlNameError) << c.name;
        } else {
            EXPECT_EQ(QuoteIdentifier(c.name, connect), c.expected);
        }
    }
}

} // namespace
} // namespace quillon
