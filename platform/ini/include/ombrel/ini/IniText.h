// INI text: "[section]" headers and "name=value" lines, kept in file order. The one INI class
// for the supplier system (registry and preferences files), the ODBC supplier (its options
// text) and the server (the application INI file, node and /etc files, the catalogue's
// LocalOrrin.ini, which it also writes). A parsed text owns its lines, names and values; it is a
// value, so any thread may read a const one, and one thread at a time may change one.
//
// Rules for every caller:
// - Lines end at CR LF, LF or CR. A UTF-8 byte order mark before the first line is skipped.
// - Each line is trimmed of leading and trailing blanks and control characters (every byte up
//   to 0x20, NUL included); other bytes are kept as they are, invalid UTF-8 too.
// - Empty lines and lines beginning with ";" or "#" are comments.
// - Lines before the first section are skipped.
// - An entry's name is the text before its first "=", its value the text after it, both
//   trimmed; quotes are kept as written. A name may occur twice: lookups find its first value,
//   Section() and Sections() keep every line.
// - Section and value names are compared without regard to the case of ASCII letters.
//
// Rules that differ per caller (TIniRules):
// - StrictHeaders: a header is "[" + name + "]"; text after the first "]" is ignored; a header
//   without "]" or without a name starts no section, and entries up to the next good header are
//   skipped; entries with an empty name are skipped. Otherwise (the default) a header is a line
//   that begins with "[" and ends with "]" (the name between, trimmed, may be empty) and any
//   other line is read as an entry of the current section.
// - KeysWithoutValue: a line without "=" is a name with an empty value; otherwise it is skipped.
// - MergeSections: a repeated section adds its entries to the first one of that name; otherwise
//   each repeat stays a section of its own in Sections(), and lookups by name find the first.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ombrel {

struct TIniRules {
    bool StrictHeaders = false;
    bool KeysWithoutValue = false;
    bool MergeSections = true;
};

// The server's configuration files: the application INI file, "system.node", the /etc file.
inline constexpr TIniRules IniConfigurationRules{};
// The supplier system's registry and preferences files, which it also writes (TIniFile): a
// broken header never lets its entries land in another section.
inline constexpr TIniRules IniPreferencesRules{.StrictHeaders = true};
// The ODBC supplier's options text: every line in a section is an entry, and each repeated
// "TABLE..." or "FIELDMAP..." section counts on its own.
inline constexpr TIniRules IniOptionsTextRules{.KeysWithoutValue = true, .MergeSections = false};

class TIniText {
public:
    using TLines = std::vector<std::pair<std::string, std::string>>;

    struct TSection {
        std::string Name;
        TLines Lines; // name=value in file order
        // The text line (from 0, as Lines() counts) of each entry in Lines.
        std::vector<std::size_t> LineNumbers;
        // The text line after the last entry of the section's first block (after its header
        // when that block has none): where a new entry of the section goes.
        std::size_t FirstBlockEnd = 0;

        // The first value of Name.
        std::optional<std::string> Read(std::string_view Name) const;

    private:
        friend class TIniText;
        std::unordered_map<std::string, std::size_t> FIndex; // folded name -> first line
    };

    static TIniText Parse(std::string_view Text, const TIniRules& Rules = IniConfigurationRules);
    // A missing or unreadable file gives an empty text.
    static TIniText Load(const std::string& FileName, const TIniRules& Rules = IniConfigurationRules);
    // The lines of Text as Parse counts them: a byte order mark dropped, split at CR LF, LF or
    // CR; a final line break ends the last line rather than starting an empty one.
    static std::vector<std::string_view> Lines(std::string_view Text);

    // Every section in file order.
    const std::vector<TSection>& Sections() const { return FSections; }
    // The first section of that name, or null.
    const TSection* FindSection(std::string_view Name) const;
    // The first value of Name in Section.
    std::optional<std::string> Read(std::string_view Section, std::string_view Name) const;
    std::string ReadString(std::string_view Section, std::string_view Name, std::string_view Default) const;
    // The name=value lines of a section in file order (empty when absent).
    const TLines& Section(std::string_view Section) const;

    // Sets the first value of Name in Section, keeping the name as written; a new name goes
    // after the last entry of the section's first block, a new section at the end. The section
    // name is trimmed. Throws std::invalid_argument for what the text form cannot hold: a blank
    // section or empty name, a line break, "]" in a section, "=" in a name, a name starting
    // "[", ";" or "#", blanks or control characters around a name or value.
    void WriteString(std::string_view Section, std::string_view Name, std::string_view Value);
    // Removes every block of the section: its header and each line up to the next header.
    void EraseSection(std::string_view Section);

    // The lines, each ended by LF.
    std::string ToText() const;
    // Writes ToText() to a new file beside FileName, created with exactly Mode (the umask does
    // not narrow it), flushes it to disk and renames it over FileName: a reader sees the old
    // file or the new one, never a part. On failure the old file stays as it was and the new
    // one is removed; throws std::runtime_error naming FileName. The folder must exist.
    void Save(const std::string& FileName, std::filesystem::perms Mode = std::filesystem::perms::owner_read |
                                                                         std::filesystem::perms::owner_write |
                                                                         std::filesystem::perms::group_read |
                                                                         std::filesystem::perms::others_read) const;

private:
    void Reindex();

    TIniRules FRules;
    std::vector<std::string> FLines; // the text as read or written, without line ends
    std::vector<TSection> FSections;
    std::unordered_map<std::string, std::size_t> FIndex; // folded name -> first section
};

} // namespace ombrel
