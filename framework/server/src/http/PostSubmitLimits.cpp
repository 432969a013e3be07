/*
 * Keeps a size limit for each kind of posted request; the "*" entry serves kinds that have none of
 * their own.
 */
#include <ombrel/PostSubmitLimits.h>

#include <ombrel/Facade.h>

namespace ombrel {

// Ignores letter case, so "SOAP" and "soap" count as the same kind.
bool TPostSubmitLimits::TCaseLess::operator()(const std::string& a, const std::string& b) const {
    return LowerCase(a) < LowerCase(b);
}

TPostSubmitLimits::TPostSubmitLimits() {
    AddLimit("soap", 1048576);
    AddLimit("blob", 1048576);
    AddLimit("upl", 5242880);
    AddLimit("*", 1048576);
}

void TPostSubmitLimits::AddLimit(std::string_view Kind, int32_t Limit) { FLimits[std::string(Kind)] = Limit; }

int64_t TPostSubmitLimits::Limit(std::string_view Kind) const {
    auto Found = FLimits.find(std::string(Kind));
    if (Found == FLimits.end())
        Found = FLimits.find("*");
    // -1 means that no limit applies, which is why a negative entry is reported as 0 below.
    if (Found == FLimits.end())
        return -1;
    return Found->second < 0 ? 0 : Found->second;
}

bool TPostSubmitLimits::CanAccept(std::string_view Kind, int64_t Size) const {
    auto Found = FLimits.find(std::string(Kind));
    if (Found == FLimits.end())
        Found = FLimits.find("*");
    if (Found == FLimits.end())
        return true;
    // The limit itself is refused: with 1048576, a size of 1048575 passes and 1048576 does not. A
    // negative entry refuses every size.
    return Found->second >= 0 && Size < Found->second;
}

} // namespace ombrel
