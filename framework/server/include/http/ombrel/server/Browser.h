// TBrowser: the classification of a request's user agent (engine, version, platform, and the
// mobile devices), made once per request.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ombrel {

class TBrowser {
public:
    explicit TBrowser(std::string_view UserAgent);

    std::string Engine, EngineID;
    int32_t Version = 0, MinorVersion = 0;
    std::string Platform, Identifier;
    bool IsChrome = false, IsMobileSafari = false, IsiPod = false, IsiPhone = false, IsiPad = false, IsMobile = false;
};

} // namespace ombrel
