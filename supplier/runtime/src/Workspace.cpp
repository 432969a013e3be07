/*
 * Translates connection codes to their three-letter texts and back through one table indexed by
 * the enum value.
 */
#include "tessaly/Workspace.h"

#include <iterator>

namespace tessaly {
namespace {

constexpr std::string_view kCodes[] = {"PNI", "PNB", "PNO", "PNC", "PNP", "PNZ", "PNE", "PNR", "PTI",
                                       "PTO", "PTB", "PTU", "SEI", "SEO", "SEB", "SEU", "UNC"};
// Checks the count only: a new code also needs its text at the matching position.
static_assert(std::size(kCodes) == eCC_UnConnected + 1);

} // namespace

// The code must be a valid index, 0 to eCC_UnConnected. The view refers to a literal, so it stays
// valid.
std::string_view ConnectionCodeText(TConnectionCode code) { return kCodes[code]; }

// Matches exactly, including case; an unknown or empty text gives nullopt.
std::optional<TConnectionCode> ConnectionCodeFromText(std::string_view text) {
    for (size_t i = 0; i < std::size(kCodes); ++i)
        if (kCodes[i] == text)
            return static_cast<TConnectionCode>(i);
    return std::nullopt;
}

} // namespace tessaly
