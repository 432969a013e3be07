#pragma once
// The query text of a user search ("UserName=ann|Email=x@y.test", or "*" for everyone) read
// into its search fields. Pure functions; any thread.

#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

// Splits Text into items: an item ends at Delimiter or at any character up to and including
// the blank, unless it is enclosed as a whole in double quotes (a doubled quote inside stands
// for one; an unclosed quote ends the text). Empty items are skipped.
std::vector<std::string> SplitDelimitedText(std::string_view Text, char Delimiter);

struct TISUserQuery {
    std::string UserName;
    std::string FullName;
    std::string EMail;
    std::string Organisation;
    std::vector<std::string> UserIds;
    // A search field or identifier is given, or the text is exactly "*".
    bool Accepted = false;
};

// Items split at "|", read as name=value pairs (names without regard to case): UserName,
// FullName, Email, Organisation, and UserIds as comma text.
TISUserQuery ParseUserQuery(std::string_view Query);

} // namespace ombrel
