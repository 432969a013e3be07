// The checker of filter texts that callers hand in and that are put into a select: the data
// connection's GetObjects and the documents' "SQLFilter". A text is accepted only when it is a
// plain condition over the allowed columns, literals, numbers and allowed ":name" parameters,
// optionally followed by an ORDER BY; anything else (";", comments, other keywords and functions,
// sub-selects, unbalanced quotes or parentheses, control bytes, more than SqlFilterMaxLength
// bytes, nesting deeper than SqlFilterMaxDepth, more than SqlFilterMaxTerms terms) is refused
// with a short reason. The check lists the accepted text's literals; BindSqlFilterLiterals puts a
// parameter in place of each, so no literal's bytes reach the statement.
//
// Grammar (keywords, column and parameter names ignore ASCII case; blanks, tabs and line breaks separate
// tokens, operators and parentheses need none):
//   filter    := [condition] [ORDER BY column [ASC|DESC] {"," column [ASC|DESC]}]
//   condition := term {OR term}          term := factor {AND factor}
//   factor    := NOT factor | "(" condition ")" | predicate
//   predicate := operand (= | <> | != | < | > | <= | >=) operand
//              | operand [NOT] LIKE operand | operand [NOT] BETWEEN operand AND operand
//              | operand [NOT] IN "(" value {"," value} ")" | operand IS [NOT] NULL
//   operand   := column | value | UPPER "(" operand ")" | LOWER "(" operand ")"
//   value     := '...' (with '' for a quote, no backslash escapes) | [-]digits[.digits] | ":" name
//   column    := an allowed name, bare or between the connector's identifier quotes ('\0': none)
//
// One meaning on every database: a number compared with text (a text column, or UPPER or LOWER of
// anything) in a predicate is compared as the text it is written as, and every LIKE gets the
// escape character "\" (SqlFilterLikeEscape), so that "\%", "\_" and "\\" in a pattern stand for
// "%", "_" and "\"; a literal in a pattern with any other "\" is refused. A number compared with a
// date and time column (bare, not in UPPER or LOWER) is refused: engines read it each their own way.
//
// Reasons name what was wrong and its byte offset ("unknown column \"x\" at 12"); they quote at
// most 40 bytes of the text, with control and non-ASCII bytes shown as \xNN.
//
// Pure functions over their arguments: any thread may call them. Time is linear in the text's
// length (times the number of allowed names); the recursion is bounded by the nesting limit.
#pragma once

#include <ombrel/runtime/ClassDescriptor.h>
#include <ombrel/runtime/Variant.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

class TAnyDBRecordset;

// What a filter may name: the columns and ":name" parameters it may use, the connector's identifier
// quotes and whether an ORDER BY may follow the condition.
struct TSqlFilterRules {
    std::vector<std::string> Columns;         // allowed column names; ASCII case ignored
    std::vector<std::string> TextColumns;     // those of Columns that hold text
    std::vector<std::string> DateTimeColumns; // those of Columns that hold a date, a time or both
    std::vector<std::string> Parameters;      // allowed parameter names (without ':'); empty: none allowed
    char IdentifierLeftQuote = '"';
    char IdentifierRightQuote = '"';
    bool AllowOrderBy = true;
};

// A literal of an accepted text: a quoted text or a number.
struct TSqlFilterLiteral {
    std::size_t Start = 0;  // byte offset of the token in the text
    std::size_t Length = 0; // bytes of the token, quotes included
    bool IsNumber = false;
    std::string Value; // a quoted text's content with '' as one quote; a number as written
};

// A LIKE whose pattern is one quoted literal that is a prefix followed by "%" (and no other
// unescaped wildcard), as in "SKU LIKE 'AB\_1%'".
struct TSqlFilterPrefixLike {
    std::size_t LikeStart = 0; // byte offset of the word LIKE in the text
    std::size_t Literal = 0;   // index of the pattern in the check's Literals
    std::string Prefix;        // the prefix, escapes resolved ("AB_1")
};

// The checker's answer: accepted (with where the ORDER BY begins and the literals) or the reason
// it was refused.
struct TSqlFilterCheck {
    bool Accepted = false;
    std::size_t OrderByStart = std::string_view::npos; // byte offset of ORDER BY in the text; npos: none
    std::string Reason;                                // empty when accepted
    std::vector<TSqlFilterLiteral> Literals;           // of an accepted text, in text order
    std::vector<std::size_t> LikePatternEnds;          // byte offsets where each LIKE's pattern ends
    std::vector<TSqlFilterPrefixLike> PrefixLikes;     // the LIKEs with a prefix pattern, in text order
};

// What follows every LIKE pattern of a bound filter: the escape character "\" (a statement with
// it runs on MySQL and MariaDB only with NO_BACKSLASH_ESCAPES, as the connector's sessions run).
constexpr std::string_view SqlFilterLikeEscape = " ESCAPE '\\'";

// The longest filter text accepted, in bytes. The longest filter the catalogue sends itself is
// an IN list of 500 GUIDs (about 20 KB); the engines' parsers recurse once per term and were
// brought down by texts of some hundred kilobytes.
constexpr std::size_t SqlFilterMaxLength = 65536;
// The deepest nesting of parentheses, NOT and UPPER/LOWER a filter may have.
constexpr int SqlFilterMaxDepth = 32;
// The most terms a filter may have: each predicate counts one, each further value of an IN list
// one more (engines turn an IN list into a chain of comparisons).
constexpr int SqlFilterMaxTerms = 1024;

// Checks a filter text; an empty or blank text is accepted as an empty condition.
TSqlFilterCheck CheckSqlFilter(std::string_view Filter, const TSqlFilterRules& Rules);

// A parameter that stands for a literal: its name and the literal's value (a text as a string, a
// number of up to 18 digits without a fraction as a 64-bit integer, any other number as a double).
struct TSqlFilterParameter {
    std::string Name;
    Variant Value;
};

// An accepted filter with its literals bound: the text with each literal replaced by its
// parameter's placeholder and SqlFilterLikeEscape after each LIKE pattern, and the parameters in
// text order.
struct TBoundSqlFilter {
    std::string Text;
    std::vector<TSqlFilterParameter> Parameters;
};

// The SQL that stands for the parameter Name in place of Literal (":" + Name, or a connector's
// typed form of it).
using TSqlLiteralPlaceholder = std::string (*)(std::string_view Name, const TSqlFilterLiteral& Literal);
std::string PlainLiteralPlaceholder(std::string_view Name, const TSqlFilterLiteral& Literal);

// Binds each parameter of Bound that Recordset's SQL holds (Recordset prepared): a text through
// AsString, an integer through AsInteger (the generic value past 32 bits), a double through
// AsDouble.
void BindSqlFilterParameters(const TBoundSqlFilter& Bound, TAnyDBRecordset& Recordset);

// The class data (OMBREL_DEFINE_CLASS_DATA) a connector class attaches when its database wants
// a bound literal written in a form of its own, or a prefix pattern asked for with other words
// than LIKE (a database whose optimiser uses an index for a bound prefix test only).
struct TFilterLiteralForm : TClassData {
    TSqlLiteralPlaceholder Placeholder = PlainLiteralPlaceholder;
    // What stands for "LIKE" before a prefix pattern, which is then bound as the bare prefix
    // without escape clause (empty: the LIKE stays); it must select the rows LIKE does.
    std::string_view PrefixLike;
};
// The form the class of Connector, a database connector, or its nearest ancestor with class data
// attaches; a plain form (PlainLiteralPlaceholder, LIKE kept) when none does.
const TFilterLiteralForm& FilterLiteralForm(const TObject& Connector);

// Filter (accepted, with Check its answer) with each literal replaced by Placeholder of a new
// parameter. The new names ("FilterLiteral", one "_" more than the longest run of "_" in Filter
// and Statement, and a number from 1) occur nowhere in Filter or in Statement, the rest of the
// statement the filter goes into, so they never meet a caller's or the statement's own parameter.
TBoundSqlFilter BindSqlFilterLiterals(std::string_view Filter, const TSqlFilterCheck& Check,
                                      std::string_view Statement = {},
                                      TSqlLiteralPlaceholder Placeholder = PlainLiteralPlaceholder);
// The same in Form, whose PrefixLike, when set, stands for the LIKE of each of Check's PrefixLikes.
TBoundSqlFilter BindSqlFilterLiterals(std::string_view Filter, const TSqlFilterCheck& Check, std::string_view Statement,
                                      const TFilterLiteralForm& Form);

} // namespace ombrel
