#include <ombrel/_Config.h>

#include <ombrel/Catalog.h>
#include <ombrel/SystemExt.h>

namespace ombrel {

std::string ConfigFileName() {
    std::string Root = ExcludeTrailingPathDelimiter(Catalog().GetProperty_RootDirectory());
    return IncludeTrailingPathDelimiter(ExtractFileDir(Root)) + "LocalOrrin.ini";
}

} // namespace ombrel
