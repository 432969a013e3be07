// Read-only INI text for the application's configuration files: "[section]" headers and
// "name=value" lines kept in file order; names compared without regard to case; comment lines
// (";" or "#") and lines without "=" are skipped.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ombrel {

class TIniText {
public:
    using TLines = std::vector<std::pair<std::string, std::string>>;

    static TIniText Parse(std::string_view Text);
    // A missing or unreadable file gives an empty text.
    static TIniText Load(const std::string& FileName);

    // The first value of Name in Section.
    std::optional<std::string> Read(std::string_view Section, std::string_view Name) const;
    std::string ReadString(std::string_view Section, std::string_view Name, std::string_view Default) const;
    int32_t ReadInteger(std::string_view Section, std::string_view Name, int32_t Default) const;
    // The name=value lines of a section in file order (empty when absent).
    const TLines& Section(std::string_view Section) const;

private:
    std::vector<std::pair<std::string, TLines>> FSections;
};

} // namespace ombrel
