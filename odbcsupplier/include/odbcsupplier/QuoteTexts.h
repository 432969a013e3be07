// The quote texts of an options text ("LeftQuote" and "RightQuote" of "DatabaseLinks"), which
// the supplier puts around every table and column name in its SQL: the check that the supplier
// applies before it builds a statement and the catalogue applies before it stores options.
// A plain function; any thread.
#pragma once

#include <string>
#include <string_view>

namespace quillon {

// True when the pair is one a database quotes names with: both empty (names stand unquoted),
// both """, both "`", or "[" and "]". Otherwise false with Message saying what is accepted.
bool CheckQuoteTexts(std::string_view left, std::string_view right, std::string& message);

} // namespace quillon
