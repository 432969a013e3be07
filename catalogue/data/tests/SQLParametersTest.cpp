// The one SQL parameter parser: names outside literals, quoted identifiers and comments, one
// parameter per distinct name, each driver's placeholder, hostile statements.
#include <ombrel/runtime/Exception.h>
#include <ombrel/dbc/SQLParameters.h>

#include <gtest/gtest.h>

namespace ombrel {
namespace {

// A case gives a statement, its dialect, the text expected with "?" placeholders, the distinct
// names in order of first use, and for each placeholder the index of its name. So "a=:x or b=:X or
// c=:y" gives names x, y and placeholders 0, 0, 1: case is ignored and the first spelling kept.
TEST(SQLParameters, FindsNamesOutsideLiteralsIdentifiersAndComments) {
    struct Case {
        const char* SQL;
        TSQLDialect Dialect;
        const char* Rewritten;
        std::vector<std::string> Names;
        std::vector<int32_t> Placeholders;
    };
    using enum TSQLDialect;
    // The dialect decides what hides a name: the same backquote and # text has one parameter under
    // sdMySQL but three under sdStandard. A backslash does not escape a quote in the standard
    // dialect, so the :a after '\' counts.
    for (const Case& c : std::vector<Case>{
             {"select * from t where a=:a and b=:B1",
              sdStandard,
              "select * from t where a=? and b=?",
              {"a", "B1"},
              {0, 1}},
             {"a=:x or b=:X or c=:y", sdStandard, "a=? or b=? or c=?", {"x", "y"}, {0, 0, 1}},
             {"a=:\"my name\" and b=:\"q\"\"x\"", sdStandard, "a=? and b=?", {"my name", "q\"x"}, {0, 1}},
             {"x=':a' and y=\":b\" and z=:c", sdStandard, "x=':a' and y=\":b\" and z=?", {"c"}, {0}},
             {"x='it''s :a' and z=:c", sdStandard, "x='it''s :a' and z=?", {"c"}, {0}},
             {"x='\\' and y=:a -- '", sdStandard, "x='\\' and y=? -- '", {"a"}, {0}},
             {"-- :a\nx=:b /* :c */ y=:d", sdStandard, "-- :a\nx=? /* :c */ y=?", {"b", "d"}, {0, 1}},
             {"x=`:a` # :b\n y=:c", sdMySQL, "x=`:a` # :b\n y=?", {"c"}, {0}},
             {"x=`:a` # :b\n y=:c", sdStandard, "x=`?` # ?\n y=?", {"a", "b", "c"}, {0, 1, 2}},
             {"x=[:a] and y=[b]]:c] and z=:d", sdSQLServer, "x=[:a] and y=[b]]:c] and z=?", {"d"}, {0}},
             {"x='unterminated :a", sdStandard, "x='unterminated :a", {}, {}},
             {"x=\"unterminated :a", sdStandard, "x=\"unterminated :a", {}, {}},
             {"x=:a /* unterminated :b", sdStandard, "x=? /* unterminated :b", {"a"}, {0}},
             {"x=:a -- to the end :b", sdStandard, "x=? -- to the end :b", {"a"}, {0}},
             {"x=:", sdStandard, "x=:", {}, {}},
             {"x::int = :a", sdStandard, "x::int = ?", {"a"}, {0}},
             {"x ::: y :=: z : a", sdStandard, "x ::: y :=: z : a", {}, {}},
             {"x=:a:b", sdStandard, "x=??", {"a", "b"}, {0, 1}},
             {"", sdStandard, "", {}, {}},
         }) {
        TSQLParameterScan Scan = ParseSQLParameters(c.SQL, c.Dialect);
        EXPECT_EQ(Scan.SQL, c.Rewritten) << c.SQL;
        EXPECT_EQ(Scan.Names, c.Names) << c.SQL;
        EXPECT_EQ(Scan.Placeholders, c.Placeholders) << c.SQL;
    }
}

TEST(SQLParameters, GivesEachDriverItsPlaceholder) {
    EXPECT_EQ(ParseSQLParameters("a=:x and b=:y and c=:x", TSQLDialect::sdStandard, NumberedPlaceholder).SQL,
              "a=:1 and b=:2 and c=:1");
    // Occurrence counts from 0 over the whole statement, so a repeated name gets a placeholder of
    // its own: :X in third place becomes @x2, spelled as at its first use. NumberedPlaceholder
    // above repeats :1 instead.
    auto Named = [](std::string_view Name, int32_t, int32_t Occurrence) {
        return "@" + std::string(Name) + std::to_string(Occurrence);
    };
    EXPECT_EQ(ParseSQLParameters("a=:x and b=:y and c=:X", TSQLDialect::sdSQLServer, Named).SQL,
              "a=@x0 and b=@y1 and c=@x2");
}

TEST(SQLParameters, QuotedNamesMustClose) {
    // Inside a quoted name "" stands for one quote mark, so the third text is still open at its
    // end. An empty quoted name raises too, while an unterminated plain literal is let through
    // unchanged.
    for (const char* SQL : {"a=:\"open", "a=:\"", "a=:\"x\"\"", "a=:\"\""})
        EXPECT_THROW(ParseSQLParameters(SQL, TSQLDialect::sdStandard), Exception) << SQL;
}

} // namespace
} // namespace ombrel
