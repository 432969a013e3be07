// The filter checker: texts it accepts (with where their ORDER BY begins), texts it refuses with
// the reason, the nesting limit, the reasons' excerpts, and a mutation run over the accepted texts.
#include <ombrel/server/SqlFilter.h>

#include <ombrel/runtime/FacadeText.h>

#include <gtest/gtest.h>

#include <random>

namespace ombrel {
namespace {

// Stands for "no ORDER BY" in OrderByStart, and for "not found" in the searches of the mutation
// run.
constexpr std::size_t npos = std::string_view::npos;

// The enumerators index the table in Rules(), so their order must match the order of the
// MakeRules() calls there.
enum class TDialect { Firebird, MariaDB, NoOrderBy };

// Builds the rules the tests share. Name is both a column and a parameter, and Order is a column
// spelled like a keyword, which the accepted texts write in quotes. Only the MariaDB rules change
// the quote characters; the NoOrderBy rules differ from the Firebird ones in AllowOrderBy alone.
TSqlFilterRules MakeRules(TDialect Dialect) {
    TSqlFilterRules Rules;
    Rules.Columns = {"HRID",
                     "SOrganizationGUID",
                     "SItemHistoryGUID",
                     "BreakQuantity",
                     "MOrganizationGUID",
                     "Name",
                     "GUID",
                     "SItemGUID",
                     "CreatedAt",
                     "Interval",
                     "Price",
                     "Order"};
    // A number compared with one of these columns is bound as text: Name = 0 gives the text "0",
    // while Price, which is left out here, gets an integer.
    Rules.TextColumns = {"HRID", "SOrganizationGUID", "Name", "GUID"};
    // Comparing this column with a number is refused, as in CreatedAt > 5, but a quoted text, a
    // parameter or another column passes.
    Rules.DateTimeColumns = {"CreatedAt"};
    Rules.Parameters = {"Name", "From_1"};
    if (Dialect == TDialect::MariaDB)
        Rules.IdentifierLeftQuote = Rules.IdentifierRightQuote = '`';
    Rules.AllowOrderBy = Dialect != TDialect::NoOrderBy;
    return Rules;
}

// Returns a reference to rules built on the first call and shared from then on. A test that needs
// other rules changes a copy, as WithoutAllowedParametersNoneIsAccepted does.
const TSqlFilterRules& Rules(TDialect Dialect) {
    static const TSqlFilterRules Made[] = {MakeRules(TDialect::Firebird), MakeRules(TDialect::MariaDB),
                                           MakeRules(TDialect::NoOrderBy)};
    return Made[static_cast<int>(Dialect)];
}

// One filter that must pass. OrderByStart is the zero-based byte offset of the ORDER keyword: in
// "SItemGUID = 'x' ORDER BY ..." the name takes bytes 0 to 8, the literal 12 to 14, and ORDER
// begins at 16. Leading blanks count, so "  order by Name" gives 2.
struct TAccepted {
    std::string_view Text;
    std::size_t OrderByStart;
    TDialect Dialect = TDialect::Firebird;
};

// The filters the catalogue itself sends come first.
const TAccepted AcceptedTexts[] = {
    {"", npos},
    {" \t\r\n ", npos},
    {"HRID='x' AND SOrganizationGUID = 'y'", npos},
    {"SItemHistoryGUID = 'x' AND  BreakQuantity = 5", npos},
    {"(MOrganizationGUID = 'x') AND (Name = 'y')", npos},
    {"GUID IN ('a','b')", npos},
    // What the data connection checks of "SItemGUID = 'x' ORDER BY CreatedAt DESC LIMIT 1": the
    // limit pair is taken out before, every other byte stays.
    {"SItemGUID = 'x' ORDER BY CreatedAt DESC ", 16},
    {"ORDER BY GUID", 0},
    {"  order by Name asc, CreatedAt DESC,GUID", 2},
    {"hrid = 'x' and not (name like 'A%' or name is null)", npos},
    {"Name NOT LIKE '%x%' AND Price BETWEEN -1.5 AND 20", npos},
    {"Price NOT BETWEEN 1 AND 2 OR Price NOT IN (1, 2.25, -3)", npos},
    {"Name IS NOT NULL", npos},
    {"Price<>1 AND Price!=2 AND Price<3 AND Price>4 AND Price<=5 AND Price>=6", npos},
    {"Name='a'AND(Price=1)", npos},
    {"UPPER(Name) = UPPER(:name) OR LOWER(LOWER(Name)) LIKE :From_1", npos},
    {"Name = 'it''s; -- not /* a comment */ # here'", npos},
    {"Name = 'x'' OR ''1''=''1'", npos},
    {"Name = 'line\none\ttwo'", npos},
    {"Name = 'caf\xC3\xA9'", npos},
    {"Name = 'back\\slash'", npos},
    {"'a' = 'a'", npos},
    {"\"Interval\" = 5 AND \"name\" = 'x' ORDER BY \"Order\"", 32},
    {"`Interval` = 5 AND `name` = 'x' ORDER BY `Order` DESC", 32, TDialect::MariaDB},
    {"NOT NOT Price = 1", npos},
    {"Price = 1 ORDER BY Price", 10},
    {"Name = 'x'", npos, TDialect::NoOrderBy},
    // A date and time meets a text, a parameter, another column, or a number as text.
    {"CreatedAt > '2020-01-01' AND CreatedAt BETWEEN :From_1 AND '2021-01-01 10:00:00'", npos},
    {"CreatedAt IS NOT NULL AND CreatedAt <> Price AND UPPER(CreatedAt) = 5", npos},
};

// Runs each text under its own dialect; acceptance must come with an empty reason as well as the
// right offset. Empty and blank filters pass too, with npos as their offset.
TEST(SqlFilterTest, AcceptsConditionsOverAllowedNames) {
    for (const TAccepted& Case : AcceptedTexts) {
        TSqlFilterCheck Check = CheckSqlFilter(Case.Text, Rules(Case.Dialect));
        EXPECT_TRUE(Check.Accepted) << Case.Text << ": " << Check.Reason;
        EXPECT_EQ(Check.Reason, "") << Case.Text;
        EXPECT_EQ(Check.OrderByStart, Case.OrderByStart) << Case.Text;
    }
}

// One filter that must be refused. Offsets in the reasons count bytes from zero and point at the
// start of the refused token: an unterminated literal is reported at its opening quote, so "Name =
// 'x" gives 7, and an unclosed parenthesis at its '('.
struct TRefused {
    std::string_view Text;
    std::string_view Reason; // a fragment of the expected reason
    TDialect Dialect = TDialect::Firebird;
};

// A backslash does not escape a quote: in "Name = 'x\' OR 1=1 -- '" the literal ends at byte 10,
// so the comment at 19 lies outside it and is refused. The text with a zero byte is given with its
// length, since a view made from the bare literal would end at that byte; it is 12 bytes long with
// the zero at 9.
const TRefused RefusedTexts[] = {
    // Statements after the condition, comments, unions, sub-selects.
    {"1=1; DROP TABLE x", "';' is not allowed at 3"},
    {"Name = 'x';", "';' is not allowed at 10"},
    {"Name = 'x' -- rest", "comments are not allowed at 11"},
    {"Name = 'x' /* rest */", "comments are not allowed at 11"},
    {"Name = 'x' # rest", "comments are not allowed at 11"},
    {"Price = 5--1", "comments are not allowed at 9"},
    {"Name = 'x' UNION SELECT * FROM CAT_User", "unexpected \"UNION\" at 11"},
    {"GUID IN (SELECT GUID FROM CAT_User)", "unexpected \"SELECT\" at 9"},
    {"Name = (SELECT Name FROM CAT_User)", "unexpected \"(\" at 7"},
    {"EXISTS (SELECT 1)", "function \"EXISTS\" is not allowed at 0"},
    {"(SELECT 1) = 1", "unknown column \"SELECT\" at 1"},
    // Quotes that leave the literal, and backslashes that do not escape.
    {"x' OR '1'='1", "unknown column \"x\" at 0"},
    {"Name = 'x' OR '1'='1", "unterminated literal at 18"},
    {"Name = 'x\\' OR 1=1 -- '", "comments are not allowed at 19"},
    {"Name = 'x", "unterminated literal at 7"},
    {"Name = 'x''", "unterminated literal at 7"},
    {"Name = 'a' 'b'", "unexpected literal at 11"},
    {"Name = N'a'", "unknown column \"N\" at 7"},
    {"Name = X'41'", "unknown column \"X\" at 7"},
    // Parentheses.
    {"(Name = 'x'", "missing ')' for '(' at 0"},
    {"Name = 'x')", "unmatched ')' at 10"},
    {"UPPER(Name = 'x'", "unexpected \"=\" at 11"},
    {"GUID IN ('a'", "missing ')' for '(' at 8"},
    {"GUID IN ()", "unexpected \")\" at 9"},
    {"(Name) = 'x'", "unexpected \")\" at 5"},
    // Functions, keywords and operators outside the grammar.
    {"SLEEP(5) = 0", "function \"SLEEP\" is not allowed at 0"},
    {"CONCAT(Name, 'x') = 'y'", "function \"CONCAT\" is not allowed at 0"},
    {"upper (Name) = lower ( concat (Name) )", "function \"concat\" is not allowed at 23"},
    {"Name = 'x' OR", "unexpected end of filter at 13"},
    {"Name = 'x' AND OR Price = 1", "unexpected \"OR\" at 15"},
    {"Name", "unexpected end of filter at 4"},
    {"Name = ", "unexpected end of filter at 7"},
    {"Name LIKE 'a' ESCAPE '!'", "unexpected \"ESCAPE\" at 14"},
    {"Name <=> NULL", "unexpected \">\" at 7"},
    {"Name := 'x'", "':' without a parameter name at 5"},
    {"Name = NULL", "unexpected \"NULL\" at 7"},
    {"Name NOT IS NULL", "unexpected \"IS\" at 9"},
    {"Price = 1 + 1", "'+' is not allowed at 10"},
    {"Price = - 1", "'-' is not allowed at 8"},
    {"Price = 1e5", "malformed number at 8"},
    {"Price = 0x41", "malformed number at 8"},
    {"Price = 1.", "malformed number at 8"},
    {"Price = 1.2.3", "malformed number at 8"},
    {"Price = .5", "'.' is not allowed at 8"},
    {"CAT_User.Name = 'x'", "unknown column \"CAT_User\" at 0"},
    {"Price = 1 LIMIT 1", "unexpected \"LIMIT\" at 10"},
    {"Price = 1 ORDER BY Price LIMIT 1", "unexpected \"LIMIT\" at 25"},
    // Names the rules do not allow.
    {"Password = 'x'", "unknown column \"Password\" at 0"},
    {"Name = :Password", "unknown parameter \":Password\" at 7"},
    {"Name = :name$x", "'$' is not allowed at 12"},
    {"ORDER BY Password", "unknown column \"Password\" at 9"},
    {"ORDER BY UPPER(Name)", "unknown column \"UPPER\" at 9"},
    {"ORDER Name", "unexpected \"Name\" at 6"},
    {"Name = 'x' ORDER BY Name", "ORDER BY is not allowed at 11", TDialect::NoOrderBy},
    {"ORDER BY Name", "ORDER BY is not allowed at 0", TDialect::NoOrderBy},
    // Identifier quotes: only the connector's, and only around an allowed name.
    {"`Name` = 'x'", "'`' is not allowed at 0"},
    {"[Name] = 'x'", "'[' is not allowed at 0"},
    {"\"Name\" = 'x'", "'\\\"' is not allowed at 0", TDialect::MariaDB},
    {"\"Name\" = \"x\"", "unknown column \"x\" at 9"},
    {"\"Name\" = 'x' OR \"Name", "unterminated quoted name at 16"},
    {"`Name; DROP TABLE x` = 1", "unknown column \"Name; DROP TABLE x\" at 0", TDialect::MariaDB},
    {"`Name` = 1 OR `Name`` = 1", "unterminated quoted name at 20", TDialect::MariaDB},
    // Control bytes, inside literals too.
    {std::string_view("Name = 'a\0b'", 12), "control byte \\x00 at 9"},
    {"Name = 'x'\x1A", "control byte \\x1A at 10"},
    {"Name\x0B= 'x'", "control byte \\x0B at 4"},
    {"Name = 'x\x7F'", "control byte \\x7F at 9"},
    {"Name = 'x' \xC2\xA0OR Price = 1", "'\\xC2' is not allowed at 11"},
    // A backslash in a LIKE pattern that escapes nothing.
    {"Name LIKE 'a\\b'", "'\\' in a LIKE pattern stands only before %, _ or \\ at 10"},
    {"Name LIKE 'a%\\'", "'\\' in a LIKE pattern stands only before %, _ or \\ at 10"},
    {"Name NOT LIKE UPPER('\\\\\\')", "'\\' in a LIKE pattern stands only before %, _ or \\ at 20"},
    {"Name = 'a' OR Name LIKE 'x' OR Name LIKE '\\a%'", "stands only before %, _ or \\ at 41"},
    // A date and time compared with a number, which engines read each their own way.
    {"CreatedAt > 5", "a date and time column is compared with a number at 12"},
    {"5 <= \"CreatedAt\"", "a date and time column is compared with a number at 0"},
    {"Name = 'x' OR CreatedAt BETWEEN '2020-01-01' AND 20210101", "compared with a number at 49"},
    {"createdat NOT IN ('2020-01-01', -1.5)", "compared with a number at 32"},
    {"CreatedAt LIKE 2020", "compared with a number at 15"},
};

TEST(SqlFilterTest, RefusesAnythingElseWithTheReason) {
    for (const TRefused& Case : RefusedTexts) {
        TSqlFilterCheck Check = CheckSqlFilter(Case.Text, Rules(Case.Dialect));
        EXPECT_FALSE(Check.Accepted) << Case.Text;
        // A search and not a comparison, because the table may hold only part of the reason, such
        // as "compared with a number at 49".
        EXPECT_NE(Check.Reason.find(Case.Reason), std::string::npos) << Case.Text << ": " << Check.Reason;
        // A refusal must not leave an offset behind, even when the keyword itself was in order, as
        // in ORDER BY Password.
        EXPECT_EQ(Check.OrderByStart, npos) << Case.Text;
    }
}

TEST(SqlFilterTest, WithoutAllowedParametersNoneIsAccepted) {
    // A copy, so that clearing the list does not touch the rules shared through Rules().
    TSqlFilterRules NoParameters = Rules(TDialect::Firebird);
    NoParameters.Parameters.clear();
    TSqlFilterCheck Check = CheckSqlFilter("Name = :Name", NoParameters);
    EXPECT_FALSE(Check.Accepted);
    // The column Name is still allowed, so the refusal can come only from the empty parameter
    // list.
    EXPECT_EQ(Check.Reason, "unknown parameter \":Name\" at 7");
}

// Nesting of 32 levels (parentheses, NOT, UPPER and LOWER alike) passes; 33 is refused.
TEST(SqlFilterTest, NestingIsLimitedTo32Levels) {
    // Puts Depth copies of Open before Inner and Depth copies of Close after it, then adds Tail.
    // Nested(2, "(", "Price = 1", ")") gives ((Price = 1)).
    auto Nested = [](int Depth, std::string_view Open, std::string_view Inner, std::string_view Close,
                     std::string_view Tail = "") {
        std::string Text;
        for (int i = 0; i < Depth; ++i)
            Text += Open;
        Text += Inner;
        for (int i = 0; i < Depth; ++i)
            Text += Close;
        // The deduced return type drops the reference that += yields, so the caller gets a string
        // of its own and not a reference to the local one.
        return Text += Tail;
    };
    const TSqlFilterRules& Allowed = Rules(TDialect::Firebird);
    // Each row is Open, Inner, Close and Tail. The UPPER and LOWER rows nest an operand, so they
    // need a tail to become a predicate; NOT has nothing to close.
    const std::string Shapes[][4] = {
        {"(", "Name = 'x'", ")", ""},      {"NOT ", "Name = 'x'", "", ""},
        {"UPPER(", "Name", ")", " = 'X'"}, {"LOWER (", ":Name", " )", " LIKE Name"},
        {"( NOT ", "Price = 1", ")", ""},
    };
    for (const auto& Shape : Shapes) {
        // "( NOT " opens two levels per step.
        const int Step = Shape[0] == "( NOT " ? 2 : 1;
        // For "( NOT " 32 / 2 gives 16 steps and exactly 32 levels. One more step then makes 34,
        // while the other shapes go to 33.
        std::string Deepest = Nested(32 / Step, Shape[0], Shape[1], Shape[2], Shape[3]);
        EXPECT_TRUE(CheckSqlFilter(Deepest, Allowed).Accepted) << Deepest;
        std::string TooDeep = Nested(32 / Step + 1, Shape[0], Shape[1], Shape[2], Shape[3]);
        TSqlFilterCheck Check = CheckSqlFilter(TooDeep, Allowed);
        EXPECT_FALSE(Check.Accepted) << TooDeep;
        // The offset is left out of the fragment because it depends on how long the shape's
        // opening text is.
        EXPECT_NE(Check.Reason.find("nesting deeper than 32 at "), std::string::npos) << Check.Reason;
    }
    // Far deeper texts are refused at the limit, never by running out of stack.
    EXPECT_FALSE(CheckSqlFilter(Nested(1000000, "(", "Name = 'x'", ")"), Allowed).Accepted);
    // Only the refusal is checked, since at 4,000,010 bytes this text is past the length limit
    // too. The text with 20000 parentheses in RefusesHostileTextsBeyondTheLimits stays under that
    // limit and pins the nesting reason.
    EXPECT_FALSE(CheckSqlFilter(Nested(1000000, "NOT ", "Name = 'x'", ""), Allowed).Accepted);
    // Sibling groups do not add up.
    std::string Siblings = Nested(32, "(", "Name = 'x'", ")");
    // With the first group this makes 101 groups of 32 levels, so a closed group has to give its
    // levels back. At 101 terms and 7874 bytes the text stays well under the other limits, and
    // nesting alone is tried.
    for (int i = 0; i < 100; ++i)
        Siblings += " OR " + Nested(32, "(", "Name = 'x'", ")");
    EXPECT_TRUE(CheckSqlFilter(Siblings, Allowed).Accepted);
}

// Joins Count copies of Term with Separator between them. The first copy is placed before the
// loop, so Count must be at least 1; a Count of 0 would still give one.
std::string Repeated(std::string_view Term, std::string_view Separator, int Count) {
    std::string Text(Term);
    for (int i = 1; i < Count; ++i)
        Text.append(Separator).append(Term);
    return Text;
}

// What an outside probe sent, and texts just past each limit: refused with the reason, in
// time linear in their length and without deep recursion.
TEST(SqlFilterTest, RefusesHostileTextsBeyondTheLimits) {
    // As long as a whole filter may be, so that text put around it goes over the limit; the cases
    // at the limits cut it back.
    const std::string Padding(SqlFilterMaxLength, 'a');
    // The expected offsets follow from the lengths. "Price=1 AND " is 12 bytes, so term 1025
    // starts at 1024 * 12 = 12288; with " OR " it is 11 bytes and 11264. In the IN list the values
    // start at 10 and take 2 bytes each, which puts value 1025 at 2058. Comparisons and list
    // values draw on one count, so one comparison and 1024 values are too many. "NOT " is 4 bytes,
    // so level 33 opens at 128.
    const struct {
        // Owns its bytes, because cases are put together at run time and a view would outlive the
        // temporary string it came from.
        std::string Text;
        std::string_view Reason;
    } Cases[] = {
        {Repeated("Name = 'a'", " AND ", 30000), "filter longer than 65536 bytes"},
        {Repeated("Name = 'a'", " OR ", 30000), "filter longer than 65536 bytes"},
        {Repeated("Name = 'a'", " AND ", 60000), "filter longer than 65536 bytes"},
        {"Name = '" + Padding + "'", "filter longer than 65536 bytes"},
        {Repeated("Price=1", " AND ", 1025), "more than 1024 terms at 12288"},
        {Repeated("Price=1", " OR ", 1025), "more than 1024 terms at 11264"},
        {"Price IN (" + Repeated("1", ",", 1025) + ")", "more than 1024 terms at 2058"},
        {"Price = 1 AND Price IN (" + Repeated("1", ",", 1024) + ")", "more than 1024 terms"},
        {std::string(33, '(') + "Price = 1" + std::string(33, ')'), "nesting deeper than 32 at 32"},
        {std::string(20000, '(') + "Price = 1" + std::string(20000, ')'), "nesting deeper than 32 at 32"},
        {Repeated("NOT", " ", 10000) + " Price = 1", "nesting deeper than 32 at 128"},
        {std::string("Name = 'a\0'", 12), "control byte \\x00 at 9"},
        {std::string("Name = '\0' OR Name = 'b'", 25), "control byte \\x00 at 8"},
        {"Name = 'a\x01'", "control byte \\x01 at 9"},
        {"Name = 'a\x1B[2J'", "control byte \\x1B at 9"},
        {"Name = 'a\x08'", "control byte \\x08 at 9"},
    };
    for (const auto& Case : Cases) {
        const TSqlFilterCheck Check = CheckSqlFilter(Case.Text, Rules(TDialect::Firebird));
        // Messages show only the first 60 bytes, as some of these texts run to hundreds of
        // thousands.
        EXPECT_FALSE(Check.Accepted) << Case.Text.substr(0, 60);
        EXPECT_NE(Check.Reason.find(Case.Reason), std::string::npos) << Case.Text.substr(0, 60) << ": " << Check.Reason;
        // Nothing may be left to bind after a refusal, even where complete literals came before
        // the refused place, as with the 1024 good terms above.
        EXPECT_TRUE(Check.Literals.empty());
    }
    // At the limits the texts pass.
    const std::string AtTheLimits[] = {
        "Name = '" + Padding.substr(0, SqlFilterMaxLength - 9) + "'",
        Repeated("Price=1", " AND ", 1024),
        Repeated("Price=1", " OR ", 1024),
        "Price IN (" + Repeated("1", ",", 1024) + ")",
    };
    // These sit exactly on a limit. "Name = '" and the closing quote take 9 bytes, so
    // SqlFilterMaxLength - 9 bytes of padding fill the text to the last allowed byte, and 1024
    // terms are one fewer than the refused 1025.
    for (const std::string& Text : AtTheLimits) {
        const TSqlFilterCheck Check = CheckSqlFilter(Text, Rules(TDialect::Firebird));
        EXPECT_TRUE(Check.Accepted) << Text.substr(0, 60) << ": " << Check.Reason;
    }
}

// Each literal becomes a parameter of its own, named so that no name of the filter or of the
// statement around it is met again; nothing else of the text changes.
TEST(SqlFilterTest, BindingPutsAParameterInPlaceOfEachLiteral) {
    // Statement is the SQL around the filter. In the expected names the run of underscores is one
    // longer than the longest run in the filter or the statement: 'a__b' holds two, so its names
    // carry three, and a statement with :FilterLiteral_1 leads to two. Underscores inside literals
    // count as well.
    const struct {
        std::string_view Filter, Statement, Bound;
        // Expected values in the order of the literals, with doubled quotes already made single.
        // The whole number of 18 digits binds as an integer, the one of 19 digits as a
        // floating-point value.
        std::vector<Variant> Values;
    } Cases[] = {
        {"", "", "", {}},
        {"UPPER(Name) = UPPER(:name) ORDER BY Name", "", "UPPER(Name) = UPPER(:name) ORDER BY Name", {}},
        {"Name = 'it''s' AND Price > -1.5 OR Price = 12",
         "",
         "Name = :FilterLiteral_1 AND Price > :FilterLiteral_2 OR Price = :FilterLiteral_3",
         {Variant(std::string("it's")), Variant(-1.5), Variant(std::int64_t{12})}},
        {"Name='a'AND(Price=1)",
         "",
         "Name=:FilterLiteral_1 AND(Price=:FilterLiteral_2)",
         {Variant(std::string("a")), Variant(std::int64_t{1})}},
        {"Name = 'x'' OR ''1''=''1' ORDER BY Name",
         "",
         "Name = :FilterLiteral_1 ORDER BY Name",
         {Variant(std::string("x' OR '1'='1"))}},
        {"Name = :From_1 OR Name IN ('a__b', '')",
         "",
         "Name = :From_1 OR Name IN (:FilterLiteral___1, :FilterLiteral___2)",
         {Variant(std::string("a__b")), Variant(std::string())}},
        {"Price = 123456789012345678 OR Price = 1234567890123456789",
         "select * from T where :FilterLiteral_1 = 1",
         "Price = :FilterLiteral__1 OR Price = :FilterLiteral__2",
         {Variant(std::int64_t{123456789012345678}), Variant(1234567890123456789.0)}},
        {"Name = 'line\none'", "", "Name = :FilterLiteral_1", {Variant(std::string("line\none"))}},
    };
    for (const auto& Case : Cases) {
        const TSqlFilterCheck Check = CheckSqlFilter(Case.Filter, Rules(TDialect::Firebird));
        // Binding works from what the check recorded, so after a refusal the comparisons below
        // would mean nothing.
        ASSERT_TRUE(Check.Accepted) << Case.Filter << ": " << Check.Reason;
        const TBoundSqlFilter Bound = BindSqlFilterLiterals(Case.Filter, Check, Case.Statement);
        // Where a literal touches the next word, as in 'a'AND, a space is added, since
        // :FilterLiteral_1AND would read as one longer name.
        EXPECT_EQ(Bound.Text, Case.Bound);
        // The loop below indexes both lists by i, so a differing size has to end the test here.
        ASSERT_EQ(Bound.Parameters.size(), Case.Values.size()) << Case.Filter;
        for (std::size_t i = 0; i < Case.Values.size(); ++i) {
            // The kind is compared too, because the integer 12 and the text "12" look alike
            // through AsString().
            EXPECT_EQ(Bound.Parameters[i].Value.Kind(), Case.Values[i].Kind()) << Case.Filter << " " << i;
            EXPECT_EQ(Bound.Parameters[i].Value.AsString(), Case.Values[i].AsString()) << Case.Filter << " " << i;
        }
    }
    // A connector's placeholder form stands in the text.
    const std::string_view Filter = "Name LIKE'a%'";
    // The callable gets the name without its colon, together with the literal, and what it returns
    // takes the place of the plain :name. The value a% has size 2, hence VARCHAR(2).
    const TBoundSqlFilter Typed = BindSqlFilterLiterals(Filter, CheckSqlFilter(Filter, Rules(TDialect::Firebird)), "",
                                                        [](std::string_view Name, const TSqlFilterLiteral& Literal) {
                                                            return "CAST(:" + std::string(Name) + " AS VARCHAR(" +
                                                                   std::to_string(Literal.Value.size()) + "))";
                                                        });
    // The escape clause comes after the whole CAST, and a space now parts LIKE from the text that
    // replaced the literal touching it.
    EXPECT_EQ(Typed.Text, "Name LIKE CAST(:FilterLiteral_1 AS VARCHAR(2)) ESCAPE '\\'");
}

// A number meeting text in a predicate is bound as the text it is written as; every LIKE pattern
// is followed by the escape clause, wherever the pattern ends.
TEST(SqlFilterTest, NumbersMeetingTextAreTextAndEveryLikeHasTheEscape) {
    // The same digit as text and as integer; the cases below turn on which of the two is bound.
    const Variant Text0(std::string("0")), Zero(std::int64_t{0});
    // Whether a number becomes text is decided for each predicate: in "Price = 0 AND Name = 0"
    // only the second does. UPPER() makes its side text even over Price. The text keeps the number
    // as written, so -1.50 stays "-1.50" with its last zero. The escape clause follows
    // UPPER(:name) or a column just as it follows a literal.
    const struct {
        std::string_view Filter, Bound;
        std::vector<Variant> Values;
    } Cases[] = {
        {"Name = 0", "Name = :FilterLiteral_1", {Text0}},
        {"0 <> Name", ":FilterLiteral_1 <> Name", {Text0}},
        {"Price = 0", "Price = :FilterLiteral_1", {Zero}},
        {"Price = 0 AND Name = 0", "Price = :FilterLiteral_1 AND Name = :FilterLiteral_2", {Zero, Text0}},
        {"UPPER(Price) = 0", "UPPER(Price) = :FilterLiteral_1", {Text0}},
        {"\"Name\" IN (0, -1.50, 'x')",
         "\"Name\" IN (:FilterLiteral_1, :FilterLiteral_2, :FilterLiteral_3)",
         {Text0, Variant(std::string("-1.50")), Variant(std::string("x"))}},
        {"Price IN (0, 1)", "Price IN (:FilterLiteral_1, :FilterLiteral_2)", {Zero, Variant(std::int64_t{1})}},
        {"HRID NOT BETWEEN 0 AND 9",
         "HRID NOT BETWEEN :FilterLiteral_1 AND :FilterLiteral_2",
         {Text0, Variant(std::string("9"))}},
        {"Price BETWEEN 0 AND 9 OR GUID = 0",
         "Price BETWEEN :FilterLiteral_1 AND :FilterLiteral_2 OR GUID = :FilterLiteral_3",
         {Zero, Variant(std::int64_t{9}), Text0}},
        {"Name LIKE '50\\%%'", "Name LIKE :FilterLiteral_1 ESCAPE '\\'", {Variant(std::string("50\\%%"))}},
        {"Name LIKE 0", "Name LIKE :FilterLiteral_1 ESCAPE '\\'", {Text0}},
        {"Name NOT LIKE'a\\_\\\\'AND Price = 1",
         "Name NOT LIKE :FilterLiteral__1 ESCAPE '\\' AND Price = :FilterLiteral__2",
         {Variant(std::string("a\\_\\\\")), Variant(std::int64_t{1})}},
        {"UPPER(Name) LIKE UPPER(:name) OR Name LIKE Name ORDER BY Name",
         "UPPER(Name) LIKE UPPER(:name) ESCAPE '\\' OR Name LIKE Name ESCAPE '\\' ORDER BY Name",
         {}},
        {"(Name LIKE 'a%')", "(Name LIKE :FilterLiteral_1 ESCAPE '\\')", {Variant(std::string("a%"))}},
        {"Name = 'back\\slash'", "Name = :FilterLiteral_1", {Variant(std::string("back\\slash"))}},
    };
    for (const auto& Case : Cases) {
        // Adds the filter to the failure messages of this pass, so the checks below need not print
        // it.
        SCOPED_TRACE(Case.Filter);
        const TSqlFilterCheck Check = CheckSqlFilter(Case.Filter, Rules(TDialect::Firebird));
        ASSERT_TRUE(Check.Accepted) << Check.Reason;
        // No statement is passed, so only underscores in the filter itself lengthen the names, as
        // the \_ in one pattern does.
        const TBoundSqlFilter Bound = BindSqlFilterLiterals(Case.Filter, Check);
        EXPECT_EQ(Bound.Text, Case.Bound);
        ASSERT_EQ(Bound.Parameters.size(), Case.Values.size());
        for (std::size_t i = 0; i < Case.Values.size(); ++i) {
            EXPECT_EQ(Bound.Parameters[i].Value.Kind(), Case.Values[i].Kind()) << i;
            EXPECT_EQ(Bound.Parameters[i].Value.AsString(), Case.Values[i].AsString()) << i;
        }
    }
}

// With a form that has words for a prefix test, a LIKE whose pattern is one literal of a prefix
// and trailing "%" gets them, its parameter the prefix with escapes resolved and no escape clause;
// every other LIKE stays as it was.
TEST(SqlFilterTest, PrefixPatternsTakeTheFormsPrefixWords) {
    TFilterLiteralForm Form;
    // These words take the place of LIKE alone; a NOT before it stays where it was.
    Form.PrefixLike = "STARTING WITH";
    const struct {
        std::string_view Filter, Bound;
        // Compared through AsString() only, so the integer of Price = 1 is written as "1" here.
        std::vector<std::string> Values;
    } Cases[] = {
        {"Name LIKE 'ab%'", "Name STARTING WITH :FilterLiteral_1", {"ab"}},
        {"Name like'ab%%'AND Price = 1",
         "Name STARTING WITH :FilterLiteral_1 AND Price = :FilterLiteral_2",
         {"ab", "1"}},
        {"Name NOT LIKE '%'", "Name NOT STARTING WITH :FilterLiteral_1", {""}},
        {"Name LIKE 'a\\%\\_\\\\%'", "Name STARTING WITH :FilterLiteral__1", {"a%_\\"}},
        {"UPPER(Name) LIKE 'AB%' OR Name LIKE 'x%' ORDER BY Name",
         "UPPER(Name) STARTING WITH :FilterLiteral_1 OR Name STARTING WITH :FilterLiteral_2 ORDER BY Name",
         {"AB", "x"}},
        {"Name LIKE 'a%' AND Name LIKE 'a_%' AND Name LIKE 'b%'",
         "Name STARTING WITH :FilterLiteral__1 AND Name LIKE :FilterLiteral__2 ESCAPE '\\' AND Name STARTING WITH "
         ":FilterLiteral__3",
         {"a", "a_%", "b"}},
        // Not a prefix: a wildcard before the end, none at all, or a pattern that is more than a literal.
        {"Name LIKE 'a%b'", "Name LIKE :FilterLiteral_1 ESCAPE '\\'", {"a%b"}},
        {"Name LIKE '%b'", "Name LIKE :FilterLiteral_1 ESCAPE '\\'", {"%b"}},
        {"Name LIKE 'ab'", "Name LIKE :FilterLiteral_1 ESCAPE '\\'", {"ab"}},
        {"Name LIKE 'a\\%'", "Name LIKE :FilterLiteral_1 ESCAPE '\\'", {"a\\%"}},
        {"Name LIKE 0", "Name LIKE :FilterLiteral_1 ESCAPE '\\'", {"0"}},
        {"Name LIKE UPPER('a%')", "Name LIKE UPPER(:FilterLiteral_1) ESCAPE '\\'", {"a%"}},
        {"'a%' LIKE Name", ":FilterLiteral_1 LIKE Name ESCAPE '\\'", {"a%"}},
        {"Name LIKE :name", "Name LIKE :name ESCAPE '\\'", {}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Filter);
        const TSqlFilterCheck Check = CheckSqlFilter(Case.Filter, Rules(TDialect::Firebird));
        ASSERT_TRUE(Check.Accepted) << Check.Reason;
        const TBoundSqlFilter Bound = BindSqlFilterLiterals(Case.Filter, Check, "", Form);
        EXPECT_EQ(Bound.Text, Case.Bound);
        ASSERT_EQ(Bound.Parameters.size(), Case.Values.size());
        for (std::size_t i = 0; i < Case.Values.size(); ++i)
            EXPECT_EQ(Bound.Parameters[i].Value.AsString(), Case.Values[i]) << i;
        // Without the words every LIKE keeps its pattern and escape clause.
        const TBoundSqlFilter Plain = BindSqlFilterLiterals(Case.Filter, Check);
        // One Check serves both calls, so the choice between the two spellings is made while
        // binding and not while checking.
        EXPECT_EQ(Plain.Text.find("STARTING"), std::string::npos) << Plain.Text;
    }
}

// A reason quotes at most 40 bytes of the text, printable and escaped.
TEST(SqlFilterTest, ReasonsQuoteShortPrintableExcerpts) {
    const TSqlFilterRules& Allowed = Rules(TDialect::Firebird);
    // Long, but under the length limit, so that the column lookup is what refuses it.
    std::string LongName(5000, 'a');
    TSqlFilterCheck Check = CheckSqlFilter(LongName + " = 1", Allowed);
    EXPECT_EQ(Check.Reason, "unknown column \"" + std::string(40, 'a') + "...\" at 0");

    // A backslash does not escape a quote inside a quoted name either: the name ends at the first
    // closing quote and consists of the three bytes of U+200B, an x and a backslash. The reason
    // writes those bytes in hex and doubles the backslash.
    Check = CheckSqlFilter("\"\xE2\x80\x8Bx\\\"\" = 1", Allowed);
    EXPECT_EQ(Check.Reason, "unknown column \"\\xE2\\x80\\x8Bx\\\\\" at 0");

    Check = CheckSqlFilter("\"" + std::string(100, '\xFF') + "\" = 1", Allowed);
    // Each 0xFF is written as the four characters \xFF, so 40 quoted bytes take 160, and 40 more
    // are left for the words around them.
    EXPECT_LT(Check.Reason.size(), 40u * 4 + 40);
    // The set is built with a length because it holds a zero byte, which would otherwise end it.
    EXPECT_EQ(Check.Reason.find_first_of(std::string("\xFF\0", 2)), std::string::npos);
}

// An accepted text's bytes outside its literals hold no statement end, comment or control byte.
void ExpectNothingOutsideLiterals(std::string_view Text) {
    // Flips at each quote. A doubled quote inside a literal flips it twice with no byte between,
    // so the scan is still inside afterwards.
    bool InLiteral = false;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        // Unsigned, so that bytes from 0x80 up cannot turn negative and be taken for control
        // bytes.
        const unsigned char c = static_cast<unsigned char>(Text[i]);
        // Stands before literals are skipped, since control bytes are refused inside them too.
        EXPECT_FALSE((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F) << Text;
        if (c == '\'') {
            InLiteral = !InLiteral;
            continue;
        }
        if (InLiteral)
            continue;
        // A zero byte stands in at the end, so a last '-' or '/' is judged without reading past
        // the text.
        const char Next = i + 1 < Text.size() ? Text[i + 1] : '\0';
        // Bytes from 0x80 up may stand in a literal, as in 'caf\xC3\xA9', but not outside one.
        EXPECT_FALSE(c == ';' || c == '#' || (c == '-' && Next == '-') || (c == '/' && Next == '*') || c >= 0x80)
            << Text;
    }
    // Ending inside a literal would mean an odd number of quotes.
    EXPECT_FALSE(InLiteral) << Text;
}

// Random byte flips, inserts (of bytes and of tokens) and cuts of the accepted texts: no crash (the sanitizer build runs
// this too), and what is accepted re-checks identically and is clean outside its literals.
TEST(SqlFilterTest, MutatedTextsAreCheckedSafely) {
    // The fixed seed gives the same sequence of mutations on each run, so a failure can be
    // repeated.
    std::mt19937 Random(20261213);
    // Written in two pieces because a hex escape takes in every hex digit that follows: in one
    // piece the a after \xA9 would become part of the escape.
    static const char InterestingBytes[] = ";'\"`-/*#()=<>!:,.\\ \t\n\0\x01\x7F\xC3\xA9"
                                           "aZ9_";
    // The length is given so that the zero byte inside is kept and only the closing one is
    // dropped.
    const std::string_view Interesting(InterestingBytes, sizeof InterestingBytes - 1);
    // About half of the bytes come from the full range, the rest from those that the checker
    // treats in some special way or that form names.
    auto RandomByte = [&]() -> char {
        if (Random() % 2)
            return static_cast<char>(Random() % 256);
        return Interesting[Random() % Interesting.size()];
    };
    // Whole tokens too, so that mutations reach past the first refusal.
    const std::string_view Pieces[] = {" AND ",    " OR ",   "NOT ",   "(",       ")",     " ORDER BY ",
                                       "Name",     "UPPER(", "'",      "''",      ":Name", " IN (",
                                       " IS NULL", " = ",    "`Name`", "\"Name\""};
    const std::size_t Cases = std::size(AcceptedTexts);
    std::size_t AcceptedMutations = 0;
    for (int Iteration = 0; Iteration < 200000; ++Iteration) {
        // The seed also supplies the dialect, so the mutated text is checked under the rules its
        // original passes.
        const TAccepted& Seed = AcceptedTexts[Random() % Cases];
        std::string Text(Seed.Text);
        // One to three edits, each at a place chosen anew because the one before may have changed
        // the length.
        for (unsigned Edits = 1 + Random() % 3; Edits > 0; --Edits) {
            // The range includes the end of the text, where insert() and erase() may work but the
            // byte change in case 0 has nothing to change.
            const std::size_t At = Text.empty() ? 0 : Random() % (Text.size() + 1);
            switch (Random() % 4) {
            case 0:
                if (At < Text.size())
                    Text[At] = RandomByte();
                break;
            case 1:
                Text.insert(At, 1, RandomByte());
                break;
            case 2:
                Text.insert(At, Pieces[Random() % std::size(Pieces)]);
                break;
            default:
                // Takes out 0 to 7 bytes; erase() itself stops at the end of the text.
                Text.erase(At, Random() % 8);
                break;
            }
        }
        const TSqlFilterRules& Allowed = Rules(Seed.Dialect);
        const TSqlFilterCheck Check = CheckSqlFilter(Text, Allowed);
        if (!Check.Accepted) {
            ASSERT_FALSE(Check.Reason.empty()) << Text;
            // An excerpt is at most 40 bytes, up to four characters each when escaped, so a reason
            // stays short whatever the text holds.
            ASSERT_LE(Check.Reason.size(), 250u) << Text;
            continue;
        }
        ++AcceptedMutations;
        // A second check of the same text must agree with the first, so no state may carry over
        // between calls.
        const TSqlFilterCheck Again = CheckSqlFilter(Text, Allowed);
        ASSERT_TRUE(Again.Accepted) << Text;
        ASSERT_EQ(Again.OrderByStart, Check.OrderByStart) << Text;
        ASSERT_EQ(Check.Reason, "");
        // The seeds write the keyword in upper and lower case, so the comparison has to ignore
        // case.
        if (Check.OrderByStart != npos) {
            ASSERT_TRUE(StringsEqual(Text.substr(Check.OrderByStart, 5), "ORDER")) << Text;
        }
        ExpectNothingOutsideLiterals(Text);
        // Bound, the text holds no literal but the escape clause of each LIKE, and without those it
        // checks again with only the new parameters added.
        TBoundSqlFilter Bound = BindSqlFilterLiterals(Text, Check);
        // Counts the escape clauses while the loop takes them out, which is needed because the
        // checker refuses the word ESCAPE. After erase() the rest of the text has moved up to At,
        // so the next search starts there and not further on.
        std::size_t Escapes = 0;
        for (std::size_t At = Bound.Text.find(SqlFilterLikeEscape); At != npos;
             At = Bound.Text.find(SqlFilterLikeEscape, At), ++Escapes)
            Bound.Text.erase(At, SqlFilterLikeEscape.size());
        // There is one clause for each LIKE pattern the check recorded, whether that pattern was a
        // literal, a parameter or a column.
        ASSERT_EQ(Escapes, Check.LikePatternEnds.size()) << Text;
        ASSERT_EQ(Bound.Text.find('\''), std::string::npos) << Text;
        // The shared rules do not know the new parameter names, so the bound text would be refused
        // without this extended copy.
        TSqlFilterRules WithNames = Allowed;
        for (const TSqlFilterParameter& Parameter : Bound.Parameters)
            WithNames.Parameters.push_back(Parameter.Name);
        const TSqlFilterCheck Rebound = CheckSqlFilter(Bound.Text, WithNames);
        ASSERT_TRUE(Rebound.Accepted) << Text << " -> " << Bound.Text << ": " << Rebound.Reason;
        // Numbers are literals too, and the search for quotes above would not notice one left in
        // place.
        ASSERT_TRUE(Rebound.Literals.empty()) << Bound.Text;
        // The EXPECT checks in ExpectNothingOutsideLiterals() do not stop this loop, so it ends
        // itself at the first bad text instead of reporting more of them in later iterations.
        if (HasFailure())
            return;
    }
    // The run reaches the accepting paths, not only the refusals.
    EXPECT_GT(AcceptedMutations, 1000u);
}

} // namespace
} // namespace ombrel
