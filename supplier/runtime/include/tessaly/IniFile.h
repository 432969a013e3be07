// The supplier system's registry and preferences files: ombrel::TIniText read by
// ombrel::IniPreferencesRules (see ombrel/ini/IniText.h), with the runtime's file rules. Section and
// value names are compared without regard to the case of ASCII letters, the first value of a
// name counts, a repeated section adds to the first; writing a value changes only its own line
// and keeps comments and lines it cannot read. One thread at a time may use an object.
#pragma once

#include <ombrel/ini/IniText.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

class TIniFile {
public:
    // Reads INI text. Nothing is rejected: comment lines (";" or "#"), lines without "=", entries
    // before the first section, entries without a name and entries under a malformed header are
    // skipped.
    static TIniFile Parse(std::string_view text);
    // Reads a file; a missing file gives an empty INI. Any other read failure throws
    // std::runtime_error naming the file.
    static TIniFile Load(const std::filesystem::path& file);

    std::string ToText() const;
    // Writes the whole text to a temporary file beside `file` and renames it over `file`, so a
    // reader never sees half a file; parent folders are created. Throws std::runtime_error.
    void Save(const std::filesystem::path& file) const;

    bool HasSection(std::string_view section) const;
    std::vector<std::string> SectionNames() const;
    std::optional<std::string> ReadString(std::string_view section, std::string_view name) const;
    // Throws std::invalid_argument for a section, name or value the text form cannot hold
    // (empty names, line breaks, "]" in a section, "=" in a name, a name starting "[", ";" or "#").
    void WriteString(std::string_view section, std::string_view name, std::string_view value);

private:
    ombrel::TIniText FIni{ombrel::TIniText::Parse({}, ombrel::IniPreferencesRules)};
};

} // namespace tessaly
