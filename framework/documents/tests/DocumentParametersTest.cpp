// The URL parameters a document takes, checked over a real catalogue: filters over the columns
// of a catalogue table or query, page offsets and sizes with their arithmetic at the 32-bit
// edge, instance names and themes.
#include "DataHandlersFixture.h"

#include <ombrel/server/Catalog.h>
#include <ombrel/server/CatalogData.h>
#include "documents/DocumentParameters.h"
#include <ombrel/server/ServiceConnector.h>

#include <gtest/gtest.h>

#include <limits>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// The upper edge for the cases below, where a plain 32-bit sum would overflow.
constexpr std::int32_t cMax = std::numeric_limits<std::int32_t>::max();

struct DocumentParameters : DataHandlers {};

// A filter passes only as a plain condition over columns of the named source. Statement
// separators, comments, subqueries, function calls, parameters, unclosed strings and trailing
// clauses are refused, and so is any filter text on an unknown source.
TEST_F(DocumentParameters, FiltersAreConditionsOverTheDataSourcesColumnsOnly) {
    TDatabaseServiceConnector& C = Connector();
    struct Case {
        const char* DataSource;
        const char* Filter;
        bool Accepted;
    } Cases[] = {
        {"Parts", "", true},
        {"Parts", "NOTES = 'a'", true},
        {"Parts", "\"PART_ID\" LIKE 'P%' AND NUM > 3", true},
        {"Parts", "notes IS NULL OR (NUM BETWEEN 1 AND 5)", true},
        {"PartsView", "Picture IS NOT NULL", true},
        {"PartsView", "NOTES = 'a'", false}, // a column of another source
        {"Parts", "NOTES = 'a'; DELETE FROM PARTS", false},
        {"Parts", "NOTES = 'a' -- rest", false},
        {"Parts", "NOTES = 'a' /* c */", false},
        {"Parts", "NUM IN (SELECT NUM FROM PARTS)", false},
        {"Parts", "SECRET = 1", false},
        {"Parts", "SUBSTRING(NOTES, 1, 2) = 'a'", false},
        {"Parts", "NOTES = 'a", false},
        {"Parts", "NOTES = 'a' UNION SELECT 1", false},
        {"Parts", "NOTES = 'a' ORDER BY NUM", false},
        {"Parts", "NOTES = :p", false},
        {"Parts", "1=1 OR DROP", false},
        {"Unknown", "NOTES = 'a'", false},
    };
    for (const Case& T : Cases) {
        TSqlFilterCheck Check = CheckDocumentFilter(T.Filter, T.DataSource, &C);
        EXPECT_EQ(Check.Accepted, T.Accepted) << T.DataSource << ": " << T.Filter << " " << Check.Reason;
        // The reason doubles as the verdict: it is empty exactly when the filter is accepted, so a
        // refusal must always carry a text.
        EXPECT_EQ(Check.Reason.empty(), T.Accepted) << T.Filter;
    }
    // Without a connector, identifiers take the default double quotes.
    EXPECT_TRUE(CheckDocumentFilter("\"NOTES\" = 'x'", "Parts", nullptr).Accepted);
}

// Text that is not wholly a number, or does not fit 32 bits, counts as not given: offset 0, size
// -1. Negative sizes all become -1. Negative offsets become 0, except -1000, which passes through
// unchanged and must not be clamped with the others.
TEST(PageParameters, OffsetsAndSizesFromTheURL) {
    struct Case {
        const char* Text;
        std::int32_t Offset, Size;
    } Cases[] = {
        {"0", 0, 0},      {"20", 20, 20},       {"-5", 0, -1},
        {"-1", 0, -1},    {"-1000", -1000, -1}, {"2147483647", cMax, cMax},
        {"abc", 0, -1},   {"", 0, -1},          {"99999999999", 0, -1},
        {"12abc", 0, -1},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(StartingOffsetValue(C.Text), C.Offset) << C.Text;
        EXPECT_EQ(PageSizeValue(C.Text), C.Size) << C.Text;
    }
}

// The last page starts at (Count - 1) / Size * Size in whole numbers: 100 rows by 10 give 99 / 10
// * 10 = 90, while 101 rows give 100. No rows, or a size of zero or less, give 0.
TEST(PageParameters, LastPageAndPageEndsStayWithin32Bits) {
    struct Case {
        std::int32_t Count, Size, LastStart;
    } Cases[] = {
        {100, 10, 90},   {101, 10, 100},      {25, 10, 20},
        {0, 10, 0},      {5, -1, 0},          {5, 0, 0},
        {cMax, cMax, 0}, {cMax, 2, cMax - 1}, {cMax, cMax - 1, cMax - 1},
        {1, cMax, 0},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(LastPageStart(C.Count, C.Size), C.LastStart) << C.Count << "/" << C.Size;
    // The end is offset plus size plus the optional third argument: 20 + 10 = 30, and 31 with one
    // extra.
    EXPECT_EQ(PageEnd(20, 10), 30);
    EXPECT_EQ(PageEnd(20, 10, 1), 31);
    // Sums past the 32-bit maximum stop at it instead of wrapping to a negative end.
    EXPECT_EQ(PageEnd(cMax, 10, 1), cMax);
    EXPECT_EQ(PageEnd(cMax - 5, cMax, 1), cMax);
    // A size of -1 adds nothing rather than subtracting one: the result is 0 + 1 = 1, where a
    // plain sum would give 0.
    EXPECT_EQ(PageEnd(0, -1, 1), 1);
}

// An instance name is taken whole or replaced whole by the fallback. Letters, digits and
// underscores pass; a quote, bracket, space or non-ASCII letter brings "Doc" instead of a name
// with the character removed.
TEST_F(DocumentParameters, InstanceNamesAndThemes) {
    struct Case {
        const char* Ins;
        const char* Name;
    } Cases[] = {
        {"Main_2", "Main_2"},         {"", "Doc"}, {"a\"b", "Doc"}, {"<script>", "Doc"}, {"x'y", "Doc"}, {"a b", "Doc"},
        {"\xC3\xA9t\xC3\xA9", "Doc"}, {"_", "_"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(InstanceNameValue(C.Ins, "Doc"), C.Name) << C.Ins;

    auto Theme = std::make_unique<TTheme>();
    Theme->Name = "Green";
    // The theme has to be in the catalogue's list before the checks, since a name is accepted only
    // when it is listed there.
    Catalog().AvailableThemes.push_back(std::move(Theme));
    // Read from the catalogue, so the checks hold whatever default theme it was set up with.
    const std::string Default = Catalog().DefaultTheme;
    EXPECT_EQ(ThemeNameValue("Green"), "Green");
    EXPECT_EQ(ThemeNameValue("Missing"), Default);
    EXPECT_EQ(ThemeNameValue("../Green"), Default);
    EXPECT_EQ(ThemeNameValue(""), Default);
}

} // namespace
} // namespace ombrel
