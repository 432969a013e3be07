/*
 * Turns INI text into lines, sections and lookup tables, edits it and writes it to disk. The lines
 * are the master copy: Parse derives the sections and both levels of index from them, and the
 * editing methods change lines alone and then parse the whole text again. A lookup goes from the
 * folded section name to a section and from there through that section's own index to its first
 * matching entry. Pointers and references into the sections therefore hold only until the next
 * edit.
 */
#include <ombrel/ini/IniText.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ombrel {
namespace {

// The result is a view into S, so it lives no longer than the text behind it; a blank S gives an
// empty view.
std::string_view Trimmed(std::string_view S) {
    std::size_t B = 0, E = S.size();
    // The cast matters where char is signed: bytes from 0x80 up would be negative there, compare
    // as below the blank, and be cut off names and values.
    while (B < E && static_cast<unsigned char>(S[B]) <= ' ')
        ++B;
    while (E > B && static_cast<unsigned char>(S[E - 1]) <= ' ')
        --E;
    return S.substr(B, E - B);
}

// Names are looked up by their ASCII-lowercased form.
std::string Folded(std::string_view S) {
    // Bytes outside A to Z pass unchanged, so UTF-8 sequences stay whole and the result does not
    // depend on the locale.
    std::string Out(S);
    for (char& C : Out)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C - 'A' + 'a');
    return Out;
}

// The section name of a header line, or nullopt when the line is no header; an empty name from
// a strict reading means a broken header.
std::optional<std::string_view> HeaderName(std::string_view Line, const TIniRules& Rules) {
    // front() needs a non-empty line; both callers skip blank lines before they come here.
    if (Line.front() != '[')
        return std::nullopt;
    if (Rules.StrictHeaders) {
        const std::size_t Close = Line.find(']');
        // For "[S] ; note" the bracket is found at 2, so one character from position 1 is taken
        // and the name is "S".
        return Close == std::string_view::npos ? std::string_view() : Trimmed(Line.substr(1, Close - 1));
    }
    // "[T" is no header here, so Parse goes on to read it as an entry. "[]" does count as one: the
    // result is then an empty name, not nullopt.
    if (Line.size() < 2 || Line.back() != ']')
        return std::nullopt;
    return Trimmed(Line.substr(1, Line.size() - 2));
}

bool HasLineBreak(std::string_view S) { return S.find_first_of("\r\n") != std::string_view::npos; }

void CheckSection(std::string_view Section) {
    // Outer blanks pass, because WriteString trims them afterwards. A line break is refused even
    // at the ends, as the test looks at the untrimmed name.
    if (Trimmed(Section).empty() || HasLineBreak(Section) || Section.find(']') != std::string_view::npos)
        throw std::invalid_argument("INI section name not storable: \"" + std::string(Section) + "\"");
}

void CheckName(std::string_view Name) {
    // The emptiness test has to come before the tests of Name[0], which would otherwise read a
    // character that is not there.
    if (Trimmed(Name).size() != Name.size() || Name.empty() || HasLineBreak(Name) ||
        Name.find('=') != std::string_view::npos || Name[0] == '[' || Name[0] == ';' || Name[0] == '#')
        throw std::invalid_argument("INI value name not storable: \"" + std::string(Name) + "\"");
}

// An empty value is allowed and is stored as "A=". A value may also hold "=", since reading splits
// at the first one.
void CheckValue(std::string_view Value) {
    if (HasLineBreak(Value) || Trimmed(Value).size() != Value.size())
        throw std::invalid_argument("INI value not storable (line break or outer blanks)");
}

// Writes all of Text to Fd; false on any failure.
bool WriteAll(int Fd, std::string_view Text) {
    while (!Text.empty()) {
        // write may take fewer bytes than offered, so the part taken is dropped from the front and
        // the rest is offered again.
        const ssize_t N = ::write(Fd, Text.data(), Text.size());
        if (N < 0 && errno == EINTR)
            continue;
        // Zero counts as failure as well; going on without progress could loop for ever.
        if (N <= 0)
            return false;
        Text.remove_prefix(static_cast<std::size_t>(N));
    }
    return true;
}

} // namespace

// The lines are views into Text and must not outlive it.
std::vector<std::string_view> TIniText::Lines(std::string_view Text) {
    if (Text.starts_with("\xEF\xBB\xBF"))
        Text.remove_prefix(3);
    std::vector<std::string_view> Out;
    // The test stands before each line, so a break at the very end adds nothing: "a" with one LF
    // gives one line, with two LFs it gives "a" and an empty line.
    while (!Text.empty()) {
        const std::size_t End = Text.find_first_of("\r\n");
        Out.push_back(Text.substr(0, End));
        if (End == std::string_view::npos)
            break;
        // The length is checked before the next byte is read, so a CR as the last byte counts as a
        // lone line end.
        const bool CrLf = Text[End] == '\r' && End + 1 < Text.size() && Text[End + 1] == '\n';
        Text.remove_prefix(End + (CrLf ? 2 : 1));
    }
    return Out;
}

TIniText TIniText::Parse(std::string_view Text, const TIniRules& Rules) {
    TIniText Ini;
    Ini.FRules = Rules;
    TSection* Current = nullptr;
    bool FirstBlock = false; // whether Current's entries so far are all in its first block
    const auto Lines = TIniText::Lines(Text);
    Ini.FLines.assign(Lines.begin(), Lines.end());
    for (std::size_t I = 0; I < Lines.size(); ++I) {
        const std::string_view Line = Trimmed(Lines[I]);
        if (Line.empty() || Line[0] == ';' || Line[0] == '#')
            continue;
        if (auto Name = HeaderName(Line, Rules)) {
            // Cleared before the test for a broken header, so that the entries after one belong to
            // no section and are skipped.
            Current = nullptr;
            if (Rules.StrictHeaders && Name->empty())
                continue;
            // The size before the append is the index the new section will get. For a name already
            // known try_emplace changes nothing, so the index stays with the first section.
            auto [It, Added] = Ini.FIndex.try_emplace(Folded(*Name), Ini.FSections.size());
            FirstBlock = Added || !Rules.MergeSections;
            if (FirstBlock) {
                Current = &Ini.FSections.emplace_back();
                Current->Name = *Name;
                Current->FirstBlockEnd = I + 1;
            } else {
                // Merging adds to the earlier section, but FirstBlock is false now, so
                // FirstBlockEnd stays where the first block ended. The pointer is taken anew at
                // each header because appending a section may move the others.
                Current = &Ini.FSections[It->second];
            }
            continue;
        }
        if (!Current)
            continue;
        const std::size_t Eq = Line.find('=');
        if (Eq == std::string_view::npos && !Rules.KeysWithoutValue)
            continue;
        const std::string_view Name = Eq == std::string_view::npos ? Line : Trimmed(Line.substr(0, Eq));
        if (Rules.StrictHeaders && Name.empty())
            continue;
        const std::string_view Value = Eq == std::string_view::npos ? std::string_view() : Trimmed(Line.substr(Eq + 1));
        // Again the size before the append is the entry's index, and a repeated name leaves the
        // first one in place.
        Current->FIndex.try_emplace(Folded(Name), Current->Lines.size());
        Current->Lines.emplace_back(Name, Value);
        Current->LineNumbers.push_back(I);
        if (FirstBlock)
            Current->FirstBlockEnd = I + 1;
    }
    return Ini;
}

TIniText TIniText::Load(const std::string& FileName, const TIniRules& Rules) {
    std::ifstream In(FileName, std::ios::binary);
    if (!In)
        return {};
    try {
        return Parse(std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()), Rules);
    } catch (const std::ios_base::failure&) { // a read error, or a folder of that name
        return {};
    }
}

std::optional<std::string> TIniText::TSection::Read(std::string_view Name) const {
    const auto It = FIndex.find(Folded(Name));
    if (It == FIndex.end())
        return std::nullopt;
    return Lines[It->second].second;
}

const TIniText::TSection* TIniText::FindSection(std::string_view Name) const {
    const auto It = FIndex.find(Folded(Name));
    return It == FIndex.end() ? nullptr : &FSections[It->second];
}

const TIniText::TLines& TIniText::Section(std::string_view Name) const {
    // Static, so that the reference handed out for an absent section stays valid after the call.
    static const TLines Empty;
    const TSection* Found = FindSection(Name);
    return Found ? Found->Lines : Empty;
}

std::optional<std::string> TIniText::Read(std::string_view SectionName, std::string_view Name) const {
    const TSection* Found = FindSection(SectionName);
    return Found ? Found->Read(Name) : std::nullopt;
}

std::string TIniText::ReadString(std::string_view SectionName, std::string_view Name, std::string_view Default) const {
    auto Value = Read(SectionName, Name);
    // The default stands in for an absent name only; an entry with an empty value gives an empty
    // string.
    return Value ? *Value : std::string(Default);
}

// Parse builds a complete new object before the assignment, so the old lines and rules are still
// intact while they are read.
void TIniText::Reindex() { *this = Parse(ToText(), FRules); }

void TIniText::WriteString(std::string_view SectionName, std::string_view Name, std::string_view Value) {
    // The checks come before any change, so a refused write leaves the text as it was.
    CheckSection(SectionName);
    CheckName(Name);
    CheckValue(Value);
    SectionName = Trimmed(SectionName);
    const TSection* Found = FindSection(SectionName);
    if (!Found) {
        // A new section is set off by one blank line, unless the text is empty or already ends in
        // a blank line.
        if (!FLines.empty() && !Trimmed(FLines.back()).empty())
            FLines.emplace_back();
        FLines.push_back("[" + std::string(SectionName) + "]");
        FLines.push_back(std::string(Name) + "=" + std::string(Value));
    } else if (const auto It = Found->FIndex.find(Folded(Name)); It != Found->FIndex.end()) {
        // The whole line is rewritten, so blanks around "=" go: "X = 1" set to 10 becomes "X=10".
        FLines[Found->LineNumbers[It->second]] = Found->Lines[It->second].first + "=" + std::string(Value);
    } else {
        FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(Found->FirstBlockEnd),
                      std::string(Name) + "=" + std::string(Value));
    }
    Reindex();
}

void TIniText::EraseSection(std::string_view SectionName) {
    const std::string Wanted = Folded(SectionName);
    std::vector<std::string> Kept;
    bool Erasing = false;
    for (std::string& Line : FLines) {
        const std::string_view Content = Trimmed(Line);
        // Each header decides afresh; the lines between keep the last decision. The second
        // condition keeps a broken header, whose name is empty, from matching an empty Wanted.
        if (!Content.empty() && Content[0] != ';' && Content[0] != '#')
            if (auto Name = HeaderName(Content, FRules))
                Erasing = Folded(*Name) == Wanted && !(FRules.StrictHeaders && Name->empty());
        if (!Erasing)
            Kept.push_back(std::move(Line));
    }
    FLines = std::move(Kept);
    Reindex();
}

std::string TIniText::ToText() const {
    std::string Out;
    for (const std::string& Line : FLines)
        Out.append(Line).push_back('\n');
    return Out;
}

void TIniText::Save(const std::string& FileName, std::filesystem::perms Mode) const {
    static std::atomic<unsigned> Serial{0};
    // The process id keeps processes apart and the counter keeps threads and repeated saves apart.
    // The name lies in the same folder because rename cannot cross file systems.
    const std::string Temp = FileName + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(++Serial);
    const auto Fail = [&](const char* What) {
        // errno is read first, since unlink may overwrite it.
        const int Error = errno;
        ::unlink(Temp.c_str());
        throw std::runtime_error(std::string("Cannot ") + What + " \"" + FileName + "\": " + std::strerror(Error));
    };
    const auto Bits = static_cast<mode_t>(Mode) & 07777;
    const int Fd = ::open(Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, Bits);
    // Fail is not used here: with O_EXCL the open also fails when the name exists, and that file
    // is not this call's to remove.
    if (Fd < 0) {
        const int Error = errno;
        throw std::runtime_error("Cannot write \"" + FileName + "\": " + std::strerror(Error));
    }
    // The mode is set again because open applied the umask. The chain stops at its first failure,
    // so errno belongs to that step, and the data is on disk before the rename can expose it.
    bool Written = ::fchmod(Fd, Bits) == 0 && WriteAll(Fd, ToText()) && ::fsync(Fd) == 0;
    int Error = errno;
    // The descriptor is closed in either case, but the error of close is reported only when no
    // earlier step failed.
    if (::close(Fd) != 0 && Written) {
        Written = false;
        Error = errno;
    }
    if (!Written) {
        // Fail takes its message from errno, which close may have changed in the meantime.
        errno = Error;
        Fail("write");
    }
    if (::rename(Temp.c_str(), FileName.c_str()) != 0)
        Fail("replace");
}

} // namespace ombrel
