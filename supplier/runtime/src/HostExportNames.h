#pragma once
// The binding lists of the host exports.

#include <string>
#include <vector>

namespace tessaly::detail {

std::vector<std::string> BuildClientExportNames(); // 158 names
std::vector<std::string> BuildVFSExportNames();    // 79 names, in binding order

} // namespace tessaly::detail
