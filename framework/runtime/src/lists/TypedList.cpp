/*
 * Builds the index error of the typed lists; class TItems, operation Delete and index 5 give
 * "Index error: TItems.Delete(5)".
 */
#include <ombrel/runtime/TypedList.h>

#include <ombrel/runtime/FacadeNumbers.h>

namespace ombrel::TypedListSupport {

void RaiseIndexError(std::string_view ListClass, std::string_view Operation, std::int32_t Index) {
    throw Exception("Index error: " + std::string(ListClass) + "." + std::string(Operation) + "(" + IntToStr(Index) +
                    ")");
}

} // namespace ombrel::TypedListSupport
