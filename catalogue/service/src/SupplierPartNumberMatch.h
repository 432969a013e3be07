#pragma once
// The one rule by which a supplier's search result counts as the item searched for: suppliers
// answer a part-number search with every part whose number begins with the searched one, and
// fixed-width columns pad numbers with blanks. Any thread may call it.

#include <string_view>

namespace ombrel {

// True when ResultPartNumber and ItemSKU, each without blanks and control characters at both
// ends, are equal without regard to letter case. An empty number matches only an empty one.
bool IsSamePartNumber(std::string_view ResultPartNumber, std::string_view ItemSKU);

} // namespace ombrel
