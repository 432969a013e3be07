#include "tessaly/IniFile.h"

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

}  // namespace

TIniFile TIniFile::Parse(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  TIniFile ini;
  Section* current = nullptr;
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    std::string_view line = TrimControls(text.substr(0, eol));
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      current = nullptr;
      if (close == std::string_view::npos) continue;
      const auto name = TrimControls(line.substr(1, close - 1));
      if (name.empty()) continue;
      for (auto& s : ini.FSections)
        if (SameTextAscii(std::string_view(s.Name), name)) current = &s;
      if (!current) current = &ini.FSections.emplace_back(Section{std::string(name), {}});
      continue;
    }
    const size_t eq = line.find('=');
    if (!current || eq == std::string_view::npos) continue;
    const auto name = TrimControls(line.substr(0, eq));
    if (name.empty()) continue;
    bool seen = false;
    for (const auto& [n, v] : current->Values) seen = seen || SameTextAscii(std::string_view(n), name);
    if (!seen) current->Values.emplace_back(std::string(name), std::string(TrimControls(line.substr(eq + 1))));
  }
  return ini;
}

TIniFile TIniFile::Load(const std::filesystem::path& file) {
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (status.type() == std::filesystem::file_type::not_found) return {};
  std::ifstream in(file, std::ios::binary);
  if (ec || status.type() != std::filesystem::file_type::regular || !in)
    throw std::runtime_error("Cannot read \"" + file.string() + "\"");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw std::runtime_error("Cannot read \"" + file.string() + "\"");
  return Parse(text.str());
}

std::string TIniFile::ToText() const {
  std::string out;
  for (const auto& s : FSections) {
    out += '[' + s.Name + "]\n";
    for (const auto& [n, v] : s.Values) out += n + '=' + v + '\n';
    out += '\n';
  }
  return out;
}

void TIniFile::Save(const std::filesystem::path& file) const {
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  auto temp = file;
  temp += ".tmp" + std::to_string(::getpid());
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
    if (SameTextAscii(std::string_view(s.Name), section)) return &s;
  return nullptr;
}

bool TIniFile::HasSection(std::string_view section) const { return FindSection(section) != nullptr; }

std::vector<std::string> TIniFile::SectionNames() const {
  std::vector<std::string> names;
  for (const auto& s : FSections) names.push_back(s.Name);
  return names;
}

std::optional<std::string> TIniFile::ReadString(std::string_view section, std::string_view name) const {
  if (const Section* s = FindSection(section))
    for (const auto& [n, v] : s->Values)
      if (SameTextAscii(std::string_view(n), name)) return v;
  return std::nullopt;
}

void TIniFile::WriteString(std::string_view section, std::string_view name, std::string_view value) {
  CheckSection(section);
  CheckName(name);
  CheckValue(value);
  auto* s = const_cast<Section*>(FindSection(section));
  if (!s) s = &FSections.emplace_back(Section{std::string(TrimControls(section)), {}});
  for (auto& [n, v] : s->Values)
    if (SameTextAscii(std::string_view(n), name)) {
      v = value;
      return;
    }
  s->Values.emplace_back(std::string(name), std::string(value));
}

}  // namespace tessaly
