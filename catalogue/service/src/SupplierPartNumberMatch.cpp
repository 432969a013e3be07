/*
 * Compares two part numbers after trimming both, ignoring letter case in the comparison.
 */
#include "SupplierPartNumberMatch.h"

#include <ombrel/runtime/FacadeText.h>

namespace ombrel {

bool IsSamePartNumber(std::string_view ResultPartNumber, std::string_view ItemSKU) {
    return AnsiCompareText(Trim(ResultPartNumber), Trim(ItemSKU)) == 0;
}

} // namespace ombrel
