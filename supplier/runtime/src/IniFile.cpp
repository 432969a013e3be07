#include "tessaly/IniFile.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

#include "AsciiText.h"

namespace tessaly {
namespace {

using detail::SameTextAscii;
using detail::TrimControls;

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

void CheckSection(std::string_view section) {
    if (TrimControls(section).empty() || HasLineBreak(section) || section.find(']') != std::string_view::npos)
        throw std::invalid_argument("INI section name not storable: \"" + std::string(section) + "\"");
}

void CheckName(std::string_view name) {
    const auto trimmed = TrimControls(name);
    if (trimmed.empty() || trimmed.size() != name.size() || HasLineBreak(name) ||
        name.find('=') != std::string_view::npos || name[0] == '[' || name[0] == ';' || name[0] == '#')
        throw std::invalid_argument("INI value name not storable: \"" + std::string(name) + "\"");
}

void CheckValue(std::string_view value) {
    if (HasLineBreak(value) || TrimControls(value).size() != value.size())
        throw std::invalid_argument("INI value not storable (line break or outer blanks)");
}

} // namespace

TIniFile TIniFile::Parse(std::string_view text) {
    TIniFile ini;
    for (const std::string_view line : ombrel::TIniText::Lines(text))
        ini.FLines.emplace_back(line);
    ini.Reindex();
    return ini;
}

void TIniFile::Reindex() { FIni = ombrel::TIniText::Parse(ToText(), ombrel::IniPreferencesRules); }

TIniFile TIniFile::Load(const std::filesystem::path& file) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (status.type() == std::filesystem::file_type::not_found)
        return {};
    std::ifstream in(file, std::ios::binary);
    if (ec || status.type() != std::filesystem::file_type::regular || !in)
        throw std::runtime_error("Cannot read \"" + file.string() + "\"");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        throw std::runtime_error("Cannot read \"" + file.string() + "\"");
    return Parse(text.str());
}

std::string TIniFile::ToText() const {
    std::string out;
    for (const auto& line : FLines)
        out += line + '\n';
    return out;
}

void TIniFile::Save(const std::filesystem::path& file) const {
    std::error_code ec;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ec);
    auto temp = file;
    static std::atomic<unsigned> serial{0};
    temp += ".tmp" + std::to_string(::getpid()) + "." + std::to_string(++serial);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << ToText();
        out.flush();
        if (!out) {
            std::filesystem::remove(temp, ec);
            throw std::runtime_error("Cannot write \"" + file.string() + "\"");
        }
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        throw std::runtime_error("Cannot replace \"" + file.string() + "\"");
    }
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
    CheckSection(section);
    CheckName(name);
    CheckValue(value);
    const auto* s = FIni.FindSection(TrimControls(section));
    if (!s) {
        if (!FLines.empty() && !TrimControls(std::string_view(FLines.back())).empty())
            FLines.emplace_back();
        FLines.push_back("[" + std::string(TrimControls(section)) + "]");
        FLines.push_back(std::string(name) + "=" + std::string(value));
    } else {
        size_t i = 0;
        while (i < s->Lines.size() && !SameTextAscii(std::string_view(s->Lines[i].first), name))
            ++i;
        if (i < s->Lines.size()) // the first line of the name, keeping the name as written
            FLines[s->LineNumbers[i]] = s->Lines[i].first + "=" + std::string(value);
        else
            FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(s->FirstBlockEnd),
                          std::string(name) + "=" + std::string(value));
    }
    Reindex();
}

} // namespace tessaly
