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
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    TIniFile ini;
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ini.FLines.emplace_back(line);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    }
    ini.Reindex();
    return ini;
}

void TIniFile::Reindex() {
    FSections.clear();
    Section* current = nullptr;
    bool firstBlock = false; // whether `current` is in the first block of its name
    for (size_t i = 0; i < FLines.size(); ++i) {
        const std::string_view line = TrimControls(std::string_view(FLines[i]));
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            const auto name =
                close == std::string_view::npos ? std::string_view() : TrimControls(line.substr(1, close - 1));
            current = nullptr;
            if (name.empty())
                continue; // a malformed header: its entries are skipped
            current = const_cast<Section*>(FindSection(name));
            firstBlock = current == nullptr;
            if (!current)
                current = &FSections.emplace_back(Section{std::string(name), {}, i + 1});
            continue;
        }
        const size_t eq = line.find('=');
        if (!current || eq == std::string_view::npos)
            continue;
        const auto name = TrimControls(line.substr(0, eq));
        if (name.empty())
            continue;
        if (firstBlock)
            current->InsertAt = i + 1;
        bool seen = false;
        for (const auto& e : current->Values)
            seen = seen || SameTextAscii(std::string_view(e.Name), name);
        if (!seen)
            current->Values.push_back({std::string(name), std::string(TrimControls(line.substr(eq + 1))), i});
    }
}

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

const TIniFile::Section* TIniFile::FindSection(std::string_view section) const {
    for (const auto& s : FSections)
        if (SameTextAscii(std::string_view(s.Name), section))
            return &s;
    return nullptr;
}

bool TIniFile::HasSection(std::string_view section) const { return FindSection(section) != nullptr; }

std::vector<std::string> TIniFile::SectionNames() const {
    std::vector<std::string> names;
    for (const auto& s : FSections)
        names.push_back(s.Name);
    return names;
}

std::optional<std::string> TIniFile::ReadString(std::string_view section, std::string_view name) const {
    if (const Section* s = FindSection(section))
        for (const auto& e : s->Values)
            if (SameTextAscii(std::string_view(e.Name), name))
                return e.Value;
    return std::nullopt;
}

void TIniFile::WriteString(std::string_view section, std::string_view name, std::string_view value) {
    CheckSection(section);
    CheckName(name);
    CheckValue(value);
    const Section* s = FindSection(TrimControls(section));
    if (!s) {
        if (!FLines.empty() && !TrimControls(std::string_view(FLines.back())).empty())
            FLines.emplace_back();
        FLines.push_back("[" + std::string(TrimControls(section)) + "]");
        FLines.push_back(std::string(name) + "=" + std::string(value));
    } else {
        bool replaced = false;
        for (const auto& e : s->Values)
            if (SameTextAscii(std::string_view(e.Name), name)) {
                FLines[e.Line] = e.Name + "=" + std::string(value);
                replaced = true;
            }
        if (!replaced)
            FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(s->InsertAt),
                          std::string(name) + "=" + std::string(value));
    }
    Reindex();
}

} // namespace tessaly
