// INI text read from a string: sections of key=value entries, names matched without regard to case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class IniText {
public:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };

    // Lines end with CR LF, LF or CR; blank lines, lines beginning with ";" and lines before the
    // first section are ignored; a line without "=" is a key with an empty value.
    explicit IniText(std::string_view text);

    const std::vector<Section>& Sections() const { return sections_; }
    // The value of key in the first section of that name, or "".
    std::string Read(std::string_view section, std::string_view key) const;
    static std::string Read(const Section& section, std::string_view key);

private:
    std::vector<Section> sections_;
};

} // namespace quillon
