/*
 * Keeps INI content in an ombrel::TIniText, to which reads, writes, lookups and output are
 * forwarded. Load turns a file into text and passes it to Parse, which applies the preferences
 * rules.
 */
#include "tessaly/IniFile.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace tessaly {

TIniFile TIniFile::Parse(std::string_view text) {
    TIniFile ini;
    ini.FIni = ombrel::TIniText::Parse(text, ombrel::IniPreferencesRules);
    return ini;
}

TIniFile TIniFile::Load(const std::filesystem::path& file) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    // A missing file counts as empty content. This test comes before ec is looked at, because a
    // missing path can set ec too.
    if (status.type() == std::filesystem::file_type::not_found)
        return {};
    std::ifstream in(file, std::ios::binary);
    if (ec || status.type() != std::filesystem::file_type::regular || !in)
        throw std::runtime_error("Cannot read \"" + file.string() + "\"");
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file puts the fail state on text, not on in, so it passes this check and is parsed
    // as empty text.
    if (in.bad())
        throw std::runtime_error("Cannot read \"" + file.string() + "\"");
    return Parse(text.str());
}

std::string TIniFile::ToText() const { return FIni.ToText(); }

void TIniFile::Save(const std::filesystem::path& file) const {
    std::error_code ec;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ec);
    FIni.Save(file.string());
}

bool TIniFile::HasSection(std::string_view section) const { return FIni.FindSection(section) != nullptr; }

std::vector<std::string> TIniFile::SectionNames() const {
    std::vector<std::string> names;
    for (const auto& s : FIni.Sections())
        names.push_back(s.Name);
    return names;
}

std::optional<std::string> TIniFile::ReadString(std::string_view section, std::string_view name) const {
    return FIni.Read(section, name);
}

void TIniFile::WriteString(std::string_view section, std::string_view name, std::string_view value) {
    FIni.WriteString(section, name, value);
}

} // namespace tessaly
