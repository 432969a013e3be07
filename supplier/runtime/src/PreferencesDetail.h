#pragma once
// Internals of the preference functions that tests reach: the language mapping file (lines
// "system LCID=user-interface LCID", both decimal), the root name and the LANG mapping.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessaly::detail {

class TLanguageMappings {
public:
    // Lines where either side is not a decimal integer are skipped; a missing file gives none.
    static TLanguageMappings Load(const std::string& file);
    static TLanguageMappings Parse(const std::string& text);
    std::optional<int> Map(int systemLCID) const; // the first line for the id wins

private:
    std::vector<std::pair<int, int>> FPairs;
};

// Root name computed from a folder layout (no cache).
class TFolderLayout;
std::string ComputeApplicationRootName(const TFolderLayout& layout);

int LCIDFromLang(const char* lang);

} // namespace tessaly::detail
