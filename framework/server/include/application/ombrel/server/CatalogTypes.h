// Enumerations of the application catalogue: how the application is hosted and the page layout
// choices; the order of its names. The column enumerations (caching, relationship, generic
// type) are the data layer's (DBFieldInfo.h).
#pragma once

#include <ombrel/server/DBFieldInfo.h>

#include <cstdint>
#include <string_view>

namespace ombrel {

// Names ordered without regard to the case of A to Z.
struct TCatalogCaseLess {
    bool operator()(std::string_view a, std::string_view b) const;
};

enum TXAppType : uint8_t { xtStandAlone = 0, xtYarquenPlugin = 1, xtIISPlugin = 2, xtApachePlugin = 3 };

enum TWebPageAlignment : uint8_t { paLeft = 0, paRight = 1, paCenter = 2, paStretched = 3, paHStretched = 4 };

} // namespace ombrel

namespace ombrel {

// How a handler lets browsers and proxies cache what it serves.
enum TBrowserCacheStyle : uint8_t { ccNoStore = 0, ccPrivate = 1, ccPublic = 2, ccNoCache = 3 };

} // namespace ombrel
