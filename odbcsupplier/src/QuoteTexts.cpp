/*
 * Checks the left and right quote texts as a pair against a fixed list, so "[" with "`" is refused
 * although both occur in it; message is left empty on success.
 */
#include "odbcsupplier/QuoteTexts.h"

#include <utility>

namespace quillon {

bool CheckQuoteTexts(std::string_view left, std::string_view right, std::string& message) {
    static constexpr std::pair<std::string_view, std::string_view> kAccepted[] = {
        {"", ""}, {"\"", "\""}, {"`", "`"}, {"[", "]"}};
    message.clear();
    for (const auto& [l, r] : kAccepted) {
        if (left == l && right == r)
            return true;
    }
    message = "The quote texts of the options are not accepted: LeftQuote and RightQuote must be both empty, "
              "both \", both ` or [ and ]";
    return false;
}

} // namespace quillon
