/*
 * Exercises INI reading under the three rule sets, then editing, erasing and saving. The reading
 * and editing tests work on texts in memory and compare looked-up values or the exact result of
 * ToText. The saving tests use a folder of their own and inspect the bytes, the mode and the
 * folder's contents directly, so that a leftover temporary file shows up.
 */
#include <gtest/gtest.h>

#include <ombrel/ini/IniText.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace ombrel {
namespace {

using std::nullopt;
using namespace std::string_literals;

// One text read by the three rule sets; the expected value of one name under each.
struct Case {
    // Names the row in a failure message, as the three checks share one loop.
    const char* What;
    std::string Text;
    std::string Section;
    std::string Name;
    // nullopt means the name must not be found; an empty string means it is found with an empty
    // value.
    std::optional<std::string> Configuration, Preferences, OptionsText;
};

// The rule sets part mostly over odd headers. With "[T" inside [S], the default skips the line and
// leaves B in S, the strict rules end S so that B is lost, and the options rules read "[T" as a
// name without a value. Rows with NUL bytes need the s suffix, since a plain literal would be cut
// at the first NUL.
TEST(IniText, RulesTable) {
    const Case Cases[] = {
        {"plain entry", "[S]\nA=1", "S", "A", "1", "1", "1"},
        {"ASCII case ignored", "[Sec]\nKey=v", "sEC", "kEY", "v", "v", "v"},
        {"other case exact", "[\xC3\x84]\nA=1", "\xC3\xA4", "A", nullopt, nullopt, nullopt},
        {"blanks trimmed", "  [ S ]  \n  A  =  x y \t", "S", "A", "x y", "x y", "x y"},
        {"value keeps later =", "[S]\nA= b = c", "S", "A", "b = c", "b = c", "b = c"},
        {"quotes kept", "[S]\nA=\"q\"", "S", "A", "\"q\"", "\"q\"", "\"q\""},
        {"CR LF", "[S]\r\nA=1\r\nB=2\r\n", "S", "B", "2", "2", "2"},
        {"lone CR", "[S]\rA=1\rB=2", "S", "B", "2", "2", "2"},
        {"UTF-8 BOM skipped", "\xEF\xBB\xBF[S]\nA=1", "S", "A", "1", "1", "1"},
        {"UTF-16 BOM is no header", "\xFF\xFE[S]\nA=1", "S", "A", nullopt, nullopt, nullopt},
        {"; comment", "[S]\n;A=1\nA=2", "S", "A", "2", "2", "2"},
        {"# comment", "[S]\n#A=1\nA=2", "S", "#A", nullopt, nullopt, nullopt},
        {"entry before any section", "A=1\n[S]\nB=2", "S", "A", nullopt, nullopt, nullopt},
        {"line without =", "[S]\nA\nA=2", "S", "A", "2", "2", ""},
        {"empty name", "[S]\n=1", "S", "", "1", nullopt, "1"},
        {"first value counts", "[S]\nA=1\nA=2", "S", "A", "1", "1", "1"},
        {"repeated section", "[S]\nA=1\n[T]\n[s]\nB=2", "S", "B", "2", "2", nullopt},
        {"repeated section, first value", "[S]\nA=1\n[S]\nA=2", "S", "A", "1", "1", "1"},
        {"no closing ]", "[S]\nA=1\n[T\nB=2", "S", "B", "2", nullopt, "2"},
        {"no closing ] as a name", "[S]\nA=1\n[T\nB=2", "S", "[T", nullopt, nullopt, ""},
        {"lone [", "[S]\n[\nA=1", "S", "A", "1", nullopt, "1"},
        {"text after ]", "[S] ; note\nA=1", "S", "A", nullopt, "1", nullopt},
        {"empty section name", "[]\nA=1", "", "A", "1", nullopt, "1"},
        {"header with =", "[S]\n[a=b\nC=1", "S", "[a", "b", nullopt, "b"},
        {"after header with =", "[S]\n[a=b\nC=1", "S", "C", "1", nullopt, "1"},
        {"NUL bytes at the ends trimmed", "[S]\n\0A\0=\0x\0\n"s, "S", "A", "x", "x", "x"},
        {"NUL bytes inside kept", "[S\0T]\nA=x\0y"s, "S\0T"s, "A", "x\0y"s, "x\0y"s, "x\0y"s},
        {"control characters trimmed", "[S]\nA=\x01v\x1F", "S", "A", "v", "v", "v"},
        {"invalid UTF-8 kept", "[S\xFF]\nA=\xC3\x28", "S\xFF", "A", "\xC3\x28", "\xC3\x28", "\xC3\x28"},
        {"empty text", "", "S", "A", nullopt, nullopt, nullopt},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(TIniText::Parse(C.Text).Read(C.Section, C.Name), C.Configuration) << C.What;
        EXPECT_EQ(TIniText::Parse(C.Text, IniPreferencesRules).Read(C.Section, C.Name), C.Preferences) << C.What;
        EXPECT_EQ(TIniText::Parse(C.Text, IniOptionsTextRules).Read(C.Section, C.Name), C.OptionsText) << C.What;
    }
}

TEST(IniText, OptionsTextKeepsRepeatedSectionsApart) {
    // Mixes CR LF, LF and lone CR on purpose. "[ First ]" and "[first]" differ only in blanks and
    // case, so they are one name to a lookup but two sections in the list.
    const auto Ini = TIniText::Parse("ignored=before\r\n [ First ] \n; comment\n\n key = value = more "
                                     "\rNoEquals\r\n[first]\nkey=second\n[Other]\nKEY=x",
                                     IniOptionsTextRules);
    // ASSERT rather than EXPECT, because the lines below index into the list and must not run when
    // it is shorter.
    ASSERT_EQ(Ini.Sections().size(), 3u);
    EXPECT_EQ(Ini.Sections()[0].Name, "First");
    // The repeated section can be reached through the list alone; the lookups by name below find
    // the first one.
    EXPECT_EQ(Ini.Sections()[1].Read("KEY"), "second");
    EXPECT_EQ(Ini.ReadString("FIRST", "Key", "-"), "value = more");
    EXPECT_EQ(Ini.ReadString("first", "NoEquals", "-"), "");
    EXPECT_EQ(Ini.ReadString("other", "key", "-"), "x");
    EXPECT_EQ(Ini.ReadString("missing", "key", "-"), "-");
}

TEST(IniText, SectionsKeepEveryLineWithItsPlace) {
    const auto Ini = TIniText::Parse("\xEF\xBB\xBF; top\r\n[A]\r\nX=1\r\nx=2\r\n\r\n[B]\nY=3\n[a]\nZ=4\n");
    ASSERT_EQ(Ini.Sections().size(), 2u);
    const auto& A = Ini.Sections()[0];
    // Both spellings of x are listed although a lookup finds just the first, and Z from the later
    // block is merged in behind them.
    EXPECT_EQ(A.Lines, (TIniText::TLines{{"X", "1"}, {"x", "2"}, {"Z", "4"}}));
    EXPECT_EQ(A.LineNumbers, (std::vector<std::size_t>{2, 3, 8}));
    EXPECT_EQ(A.FirstBlockEnd, 4u); // after "x=2", before the blank line and [B]
    EXPECT_EQ(Ini.Section("b"), (TIniText::TLines{{"Y", "3"}}));
    EXPECT_TRUE(Ini.Section("C").empty());
    EXPECT_EQ(TIniText::Parse("[E]\n[F]\n").Sections()[0].FirstBlockEnd, 1u);
}

TEST(IniText, LinesEndAtCrLfLfOrCr) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(TIniText::Lines(""), V{});
    EXPECT_EQ(TIniText::Lines("a"), V{"a"});
    EXPECT_EQ(TIniText::Lines("a\n"), V{"a"});
    // CR LF counts as one end and the LF after it ends an empty line. The last CR follows an LF,
    // so it is an end of its own and gives the closing empty line.
    EXPECT_EQ(TIniText::Lines("a\r\n\nb\rc\n\r"), (V{"a", "", "b", "c", ""}));
    EXPECT_EQ(TIniText::Lines("\xEF\xBB\xBF\r\n"), V{""});
    // Two of the three bytes of the mark are not a mark and stay as content.
    EXPECT_EQ(TIniText::Lines("\xEF\xBB"), V{"\xEF\xBB"});
}

TEST(IniText, HugeInputIsReadWhole) {
    const std::string Long(1 << 20, 'v');
    // The first line is a header that never closes, a megabyte long, and comes before any section,
    // so it leaves no trace under the three rule sets. The last line is all "=", an entry with an
    // empty name that must not disturb A.
    std::string Text = "[" + std::string(1 << 20, 'h') + "\n[S]\nA=" + Long + "\n" + std::string(1 << 20, '=') + "\n";
    for (int I = 0; I < 20000; ++I)
        Text += "[S" + std::to_string(I) + "]\nK" + std::to_string(I) + "=" + std::to_string(I) + "\n";
    for (const TIniRules& Rules : {IniConfigurationRules, IniPreferencesRules, IniOptionsTextRules}) {
        const auto Ini = TIniText::Parse(Text, Rules);
        EXPECT_EQ(Ini.Read("S", "A"), Long);
        EXPECT_EQ(Ini.Read("s19999", "k19999"), "19999");
        // The 20000 numbered sections and [S]; the unclosed header adds none.
        EXPECT_EQ(Ini.Sections().size(), 20001u);
    }
}

TEST(IniText, MissingOrUnreadableFileIsEmpty) {
    const auto Dir = std::filesystem::temp_directory_path();
    EXPECT_TRUE(TIniText::Load((Dir / "no-such-ini-file.ini").string()).Sections().empty());
    // The path names the folder itself, so it exists but cannot be read as a file.
    EXPECT_TRUE(TIniText::Load(Dir.string()).Sections().empty());
}

TEST(IniText, WritingChangesOnlyItsOwnLines) {
    auto Ini =
        TIniText::Parse("; top\r\n[A]\r\nX = 1\r\nnot an entry\r\n\r\n# about B\r\n[B]\r\nY=2\r\n[a]\r\nZ=3\r\n");
    // Each call relies on line numbers renewed by the one before: adding New moves the second [a]
    // block down a line, and z must still hit its own line.
    Ini.WriteString("a", "x", "10");  // in place, keeping the name as written
    Ini.WriteString("A", "New", "n"); // after the first [A] block's last entry
    Ini.WriteString("a", "z", "30");  // in the second block, where it stands
    Ini.WriteString(" C ", "W", "w"); // a new section at the end, its name trimmed
    // New stands before "not an entry" because a line without "=" does not extend the block. The
    // CR LF ends have become LF, and the blank line before [C] was added because the text ended in
    // an entry.
    EXPECT_EQ(Ini.ToText(), "; top\n[A]\nX=10\nNew=n\nnot an entry\n\n# about B\n[B]\nY=2\n[a]\nZ=30\n\n[C]\nW=w\n");
    // These look up in the edited object itself, so they fail if its index was not rebuilt.
    EXPECT_EQ(Ini.Read("A", "new"), "n");
    EXPECT_EQ(Ini.Read("c", "w"), "w");
    // What was written reads back the same after a parse of the text.
    const auto Back = TIniText::Parse(Ini.ToText());
    for (const auto& [Section, Name, Value] :
         {std::tuple{"A", "X", "10"}, {"A", "Z", "30"}, {"B", "Y", "2"}, {"C", "W", "w"}})
        EXPECT_EQ(Back.Read(Section, Name), Value) << Section << "/" << Name;
}

TEST(IniText, WritingRefusesWhatTheTextFormCannotHold) {
    // Each row holds something that would read back differently: "A=B" with value x would come
    // back as name A with value "B=x", and " padded " would lose its blanks.
    const struct {
        const char *Section, *Name, *Value;
    } Cases[] = {
        {"S", "A", "line\nbreak"}, {"S", "A", "cr\rbreak"}, {"S", "A=B", "x"}, {"S", "", "x"},
        {"S", "[A", "x"},          {"S", ";A", "x"},        {"S", "#A", "x"},  {"S]", "A", "x"},
        {" ", "A", "x"},           {"S\nT", "A", "x"},      {"S", " A", "x"},  {"S", "A", " padded "},
    };
    for (const auto& C : Cases) {
        // A new text for each row, so that one wrongly accepted write cannot spoil the rows after
        // it.
        auto Ini = TIniText::Parse("[S]\nA=1\n");
        EXPECT_THROW(Ini.WriteString(C.Section, C.Name, C.Value), std::invalid_argument) << C.Section << "/" << C.Name;
        // Shows that the refusal came before any line was touched.
        EXPECT_EQ(Ini.ToText(), "[S]\nA=1\n");
    }
}

TEST(IniText, ErasingASectionRemovesEveryBlockOfIt) {
    // "; note" lies between the header and the next one, so it goes with the block, while "; top"
    // precedes every header and stays.
    auto Ini = TIniText::Parse("; top\n[DataSource]\nUser=u\nPassword=p\n; note\n[Other]\nK=v\n[datasource]\nX=1\n");
    Ini.EraseSection("DATASOURCE");
    EXPECT_EQ(Ini.ToText(), "; top\n[Other]\nK=v\n");
    EXPECT_EQ(Ini.FindSection("DataSource"), nullptr);
    Ini.EraseSection("Missing");
    EXPECT_EQ(Ini.ToText(), "; top\n[Other]\nK=v\n");
    // The section has to be created anew here; a stale index would lead to lines that are gone.
    Ini.WriteString("DataSource", "User", "again");
    EXPECT_EQ(Ini.Read("datasource", "user"), "again");
    // A broken header under strict rules ends the erased block and survives.
    auto Strict = TIniText::Parse("[A]\nX=1\n[B\nY=2\n[C]\nZ=3\n", IniPreferencesRules);
    // The line "[B" cannot be read as a section, yet it ends [A], so Y=2 under it must not be
    // erased.
    Strict.EraseSection("A");
    EXPECT_EQ(Strict.ToText(), "[B\nY=2\n[C]\nZ=3\n");
}

// A fresh folder under the temporary folder, removed with everything in it.
struct TempDir {
    std::filesystem::path Path;
    TempDir() {
        // mkdtemp writes the chosen name over the X characters, which is why the pattern is a
        // modifiable string.
        std::string Pattern = (std::filesystem::temp_directory_path() / "initext.XXXXXX").string();
        Path = ::mkdtemp(Pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(Path); }
    // The order of a directory listing is not defined, so a caller expecting several names has to
    // sort them.
    std::vector<std::string> Names() const {
        std::vector<std::string> Out;
        for (const auto& E : std::filesystem::directory_iterator(Path))
            Out.push_back(E.path().filename().string());
        return Out;
    }
};

// Reads the bytes without TIniText, so a fault in parsing cannot hide one in saving.
std::string FileText(const std::filesystem::path& P) {
    std::ifstream In(P, std::ios::binary);
    std::ostringstream Out;
    Out << In.rdbuf();
    return Out.str();
}

TEST(IniText, SaveReplacesTheFileWholeWithTheModeGiven) {
    TempDir Dir;
    const auto File = Dir.Path / "LocalOrrin.ini";
    // The unnamed stream is closed at the end of the statement, so the text is in the file before
    // Load opens it.
    std::ofstream(File) << "[Old]\nA=1\n";
    ::chmod(File.c_str(), 0644);
    auto Ini = TIniText::Load(File.string());
    // The value holds "=" and ";" to show that neither splits or shortens it: the first "=" on the
    // line is the separator, and ";" marks a comment only at the start of a line.
    Ini.WriteString("DataSource", "Password", "s=cret;x");
    // The umask belongs to the whole process, so the old one is kept and put back after the loop.
    const mode_t OldMask = ::umask(0);
    // A mask of 0777 strips every permission bit when a file is created, so 0600 can result only
    // if the mode is set again afterwards.
    for (const mode_t Mask : {mode_t(0), mode_t(077), mode_t(0777)}) {
        ::umask(Mask);
        Ini.Save(File.string(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        struct stat St {};
        ASSERT_EQ(::stat(File.c_str(), &St), 0);
        // The file began as 0644, so 0600 also shows that the mode comes from the argument and not
        // from the file replaced.
        EXPECT_EQ(St.st_mode & 07777, 0600u) << "umask " << Mask;
    }
    ::umask(OldMask);
    EXPECT_EQ(FileText(File), "[Old]\nA=1\n\n[DataSource]\nPassword=s=cret;x\n");
    EXPECT_EQ(TIniText::Load(File.string()).Read("datasource", "password"), "s=cret;x");
    EXPECT_EQ(Dir.Names(), std::vector<std::string>{"LocalOrrin.ini"}); // no temporary file left
    Ini.Save((Dir.Path / "other.ini").string());
    struct stat St {};
    ASSERT_EQ(::stat((Dir.Path / "other.ini").c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 07777, 0644u); // the default mode
}

TEST(IniText, AFailedSaveLeavesTheOldFile) {
    TempDir Dir;
    auto Ini = TIniText::Parse("[New]\nA=2\n");
    // A name whose temporary companion is too long for the file system.
    const auto Long = Dir.Path / std::string(250, 'n');
    // A name of 250 characters fits the usual limit of 255, but the temporary one adds at least 7,
    // as in ".tmp1.1", and reaches 257. The save fails when it creates that file.
    std::ofstream(Long) << "[Old]\nA=1\n";
    EXPECT_THROW(Ini.Save(Long.string()), std::runtime_error);
    EXPECT_EQ(FileText(Long), "[Old]\nA=1\n");
    // A folder of that name cannot be replaced by a file.
    const auto Folder = Dir.Path / "taken.ini";
    // Here the temporary file can be written and the failure comes at the rename, so this case
    // tests that it is removed again.
    std::filesystem::create_directory(Folder);
    std::ofstream(Folder / "inside") << "kept";
    try {
        Ini.Save(Folder.string());
        // Reached only when Save does not throw. The try block stands in for EXPECT_THROW because
        // the message is examined too.
        ADD_FAILURE() << "saved over a folder";
    } catch (const std::runtime_error& E) {
        EXPECT_NE(std::string(E.what()).find("taken.ini"), std::string::npos) << E.what();
    }
    EXPECT_EQ(FileText(Folder / "inside"), "kept");
    // A missing folder.
    EXPECT_THROW(Ini.Save((Dir.Path / "missing" / "x.ini").string()), std::runtime_error);
    auto Names = Dir.Names();
    std::sort(Names.begin(), Names.end());
    // The long file and the folder are all that may remain; a temporary file left by either
    // failure would add a name.
    EXPECT_EQ(Names, (std::vector<std::string>{std::string(250, 'n'), "taken.ini"}));
}

} // namespace
} // namespace ombrel
