/*
 * Cuts the text into trimmed lines in one pass and files each under the section opened last,
 * keeping the order of the text. Reading is a linear search that takes the first match, so a
 * repeated section or key is not reached by name.
 */
#include "IniText.h"

#include "TextUtil.h"

namespace quillon {

IniText::IniText(std::string_view text) {
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        // CR LF counts as one line end.
        if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n')
            ++pos;
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            sections_.push_back({Trim(std::string_view(line).substr(1, line.size() - 2)), {}});
            continue;
        }
        if (sections_.empty())
            continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            sections_.back().entries.push_back({line, {}});
        } else {
            sections_.back().entries.push_back(
                {Trim(std::string_view(line).substr(0, eq)), Trim(std::string_view(line).substr(eq + 1))});
        }
    }
}

std::string IniText::Read(const Section& section, std::string_view key) {
    for (const Entry& e : section.entries) {
        if (EqualsNoCase(e.key, key))
            return e.value;
    }
    return {};
}

std::string IniText::Read(std::string_view section, std::string_view key) const {
    for (const Section& s : sections_) {
        // The first section of that name decides, even when it lacks the key and a later namesake
        // has it.
        if (EqualsNoCase(s.name, section))
            return Read(s, key);
    }
    return {};
}

} // namespace quillon
