/*
 * Parses INI text into sections of name and value lines, kept in file order, and answers lookups
 * by scanning them without regard to case. The typed readers all go through Read and fall back to
 * the caller's default.
 */
#include <ombrel/IniText.h>

#include <ombrel/Facade.h>

#include <fstream>
#include <iterator>

namespace ombrel {

TIniText TIniText::Parse(std::string_view Text) {
    TIniText Ini;
    TLines* Current = nullptr;
    while (!Text.empty()) {
        auto Eol = Text.find('\n');
        std::string Line = Trim(Text.substr(0, Eol));
        Text = Eol == std::string_view::npos ? std::string_view() : Text.substr(Eol + 1);
        if (Line.empty() || Line[0] == ';' || Line[0] == '#')
            continue;
        if (Line.front() == '[' && Line.back() == ']') {
            std::string Name = Trim(std::string_view(Line).substr(1, Line.size() - 2));
            Current = nullptr;
            // A repeated header continues the earlier section, so its lines are merged.
            for (auto& [n, l] : Ini.FSections)
                if (StringsEqual(n, Name))
                    Current = &l;
            // Growing the list may move the sections, but Current is set anew at each header, so
            // no old pointer is used.
            if (!Current)
                Current = &Ini.FSections.emplace_back(Name, TLines()).second;
            continue;
        }
        // The first "=" splits the line, so "a=b=c" has the value "b=c". Lines without one, or
        // before any header, are dropped.
        auto Eq = Line.find('=');
        if (Eq == std::string::npos || !Current)
            continue;
        Current->emplace_back(Trim(std::string_view(Line).substr(0, Eq)), Trim(std::string_view(Line).substr(Eq + 1)));
    }
    return Ini;
}

TIniText TIniText::Load(const std::string& FileName) {
    std::ifstream In(FileName, std::ios::binary);
    // A file that cannot be opened reads like an empty one.
    if (!In)
        return {};
    std::string Text{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    return Parse(Text);
}

const TIniText::TLines& TIniText::Section(std::string_view Name) const {
    // Static, so that the returned reference stays valid.
    static const TLines Empty;
    for (const auto& [n, l] : FSections)
        if (StringsEqual(n, Name))
            return l;
    return Empty;
}

std::optional<std::string> TIniText::Read(std::string_view SectionName, std::string_view Name) const {
    // The first of several equal names wins, and an empty value counts as present, so no default
    // replaces it.
    for (const auto& [n, v] : Section(SectionName))
        if (StringsEqual(n, Name))
            return v;
    return std::nullopt;
}

std::string TIniText::ReadString(std::string_view SectionName, std::string_view Name, std::string_view Default) const {
    auto Value = Read(SectionName, Name);
    return Value ? *Value : std::string(Default);
}

int32_t TIniText::ReadInteger(std::string_view SectionName, std::string_view Name, int32_t Default) const {
    auto Value = Read(SectionName, Name);
    return Value ? StrToIntDef(*Value, Default) : Default;
}

} // namespace ombrel
