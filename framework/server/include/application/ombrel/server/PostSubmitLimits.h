// Largest POST bodies accepted per request kind (the URL parameter "cls"; "*" for all others).
#pragma once

#include <ombrel/server/CatalogTypes.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace ombrel {

class TPostSubmitLimits {
public:
    // "soap", "blob" and "*" 1048576 bytes, "upl" 5242880.
    TPostSubmitLimits();
    // Sets or replaces the limit of a kind (kinds compared without regard to case).
    void AddLimit(std::string_view Kind, int32_t Limit);
    // The kind's limit, else the "*" limit, else accepted; refused when the limit is negative
    // or Size reaches it.
    bool CanAccept(std::string_view Kind, int64_t Size) const;
    // The limit CanAccept applies to Kind (a negative one refuses every size); -1 when none.
    int64_t Limit(std::string_view Kind) const;

private:
    // Looks kinds up as they come, without a copy.
    struct TCaseLess : TCatalogCaseLess {
        using is_transparent = void;
    };
    std::map<std::string, int32_t, TCaseLess> FLimits;
};

} // namespace ombrel
