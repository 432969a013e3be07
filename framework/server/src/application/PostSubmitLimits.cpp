/*
 * Keeps a size limit per kind of posted data, with "*" standing in for kinds that have no entry.
 */
#include <ombrel/server/PostSubmitLimits.h>

namespace ombrel {

TPostSubmitLimits::TPostSubmitLimits() {
    AddLimit("soap", 1048576);
    AddLimit("blob", 1048576);
    AddLimit("upl", 5242880);
    AddLimit("*", 1048576);
}

void TPostSubmitLimits::AddLimit(std::string_view Kind, int32_t Limit) { FLimits[std::string(Kind)] = Limit; }

// Gives -1 when neither the kind nor "*" has a limit, and 0 for a negative limit, which refuses
// everything.
int64_t TPostSubmitLimits::Limit(std::string_view Kind) const {
    auto Found = FLimits.find(Kind);
    if (Found == FLimits.end())
        Found = FLimits.find(std::string_view("*"));
    if (Found == FLimits.end())
        return -1;
    return Found->second < 0 ? 0 : Found->second;
}

bool TPostSubmitLimits::CanAccept(std::string_view Kind, int64_t Size) const {
    auto Found = FLimits.find(Kind);
    if (Found == FLimits.end())
        Found = FLimits.find(std::string_view("*"));
    if (Found == FLimits.end())
        return true;
    // The limit itself is already too large: with 1048576, a size of 1048575 passes and 1048576
    // does not.
    return Found->second >= 0 && Size < Found->second;
}

} // namespace ombrel
