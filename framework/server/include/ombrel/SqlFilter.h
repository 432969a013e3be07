// The checker of filter texts that callers hand in and that are put into a select unchanged:
// the data connection's GetObjects and the documents' "SQLFilter". A text is accepted only when
// it is a plain condition over the allowed columns, literals, numbers and allowed ":name"
// parameters, optionally followed by an ORDER BY; anything else (";", comments, other keywords
// and functions, sub-selects, unbalanced quotes or parentheses, control bytes, nesting deeper
// than 32) is refused with a short reason. Accepted text is used byte for byte, so the checker
// never rewrites it.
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
// Reasons name what was wrong and its byte offset ("unknown column \"x\" at 12"); they quote at
// most 40 bytes of the text, with control and non-ASCII bytes shown as \xNN.
//
// Pure functions over their arguments: any thread may call them. Time is linear in the text's
// length (times the number of allowed names); the recursion is bounded by the nesting limit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

// What a filter may name: the columns and ":name" parameters it may use, the connector's identifier
// quotes and whether an ORDER BY may follow the condition.
struct TSqlFilterRules {
    std::vector<std::string> Columns;    // allowed column names; ASCII case ignored
    std::vector<std::string> Parameters; // allowed parameter names (without ':'); empty: none allowed
    char IdentifierLeftQuote = '"';
    char IdentifierRightQuote = '"';
    bool AllowOrderBy = true;
};

// The checker's answer: accepted (with where the ORDER BY begins) or the reason it was refused.
struct TSqlFilterCheck {
    bool Accepted = false;
    std::size_t OrderByStart = std::string_view::npos; // byte offset of ORDER BY in the text; npos: none
    std::string Reason;                                // empty when accepted
};

// The deepest nesting of parentheses, NOT and UPPER/LOWER a filter may have.
constexpr int SqlFilterMaxDepth = 32;

// Checks a filter text; an empty or blank text is accepted as an empty condition.
TSqlFilterCheck CheckSqlFilter(std::string_view Filter, const TSqlFilterRules& Rules);

} // namespace ombrel
