/*
 * Tests the INI text store and the registry functions that keep each key as a section of an INI
 * file. The first group parses, edits, saves and loads TIniFile objects directly. The second goes
 * through the registry functions, with both roots sent to files in a temporary folder by
 * environment variables, so the real registry files stay out of play. No object is carried between
 * registry calls: a test can put another file in place and the next read sees it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "TempFolder.h"
#include "tessaly/IniFile.h"
#include "tessaly/Registry.h"

namespace tessaly {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;

TEST(IniFile, ReadsSectionsAndValuesIgnoringCase) {
    // Mixes a UTF-8 byte order mark, a comment, both kinds of line end and padded names and
    // values.
    const auto ini = TIniFile::Parse("\xEF\xBB\xBF; comment\r\n[Preference Location]\r\n  Application = MyRoot \r\n"
                                     "application=second\r\n[Other]\nA=1\n[preference location]\nB=2\n");
    EXPECT_EQ(ini.ReadString("PREFERENCE LOCATION", "APPLICATION"), "MyRoot"); // first value counts
    EXPECT_EQ(ini.ReadString("Preference Location", "B"), "2");                // repeated section merges
    EXPECT_EQ(ini.ReadString("Other", "A"), "1");
    EXPECT_FALSE(ini.ReadString("Other", "Missing"));
    EXPECT_FALSE(ini.ReadString("Missing", "A"));
}

TEST(IniFile, SkipsMalformedLinesWithoutLosingTheRest) {
    struct Case {
        const char* text;
        const char* section;
        const char* name;
        // nullopt means the entry is not found; an empty string means it is there without a value.
        std::optional<std::string> value;
    };
    // A line is split at its first equals sign, so "B=x=y" gives "x=y". An entry without a name is
    // dropped, but "B=" is kept with an empty value. In the last row the bytes before [S] stop it
    // from being a header, which leaves A=1 outside any section.
    const Case cases[] = {
        {"A=1\n[S]\nB=2", "S", "A", std::nullopt}, // entry before any section
        {"[S]\nno equals sign\nB=2", "S", "B", "2"},
        {"[S\nA=1\n[T]\nB=2", "S", "A", std::nullopt}, // unterminated header: its entries are skipped
        {"[S\nA=1\n[T]\nB=2", "T", "B", "2"},
        {"[]\nA=1", "", "A", std::nullopt},
        {"[S]\n=1\nB=", "S", "B", ""},
        {"[S]\n# c=1\nB=x=y", "S", "B", "x=y"},
        {"\xff\xfe[S]\nA=1", "S", "A", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto ini = TIniFile::Parse(c.text);
        EXPECT_EQ(ini.ReadString(c.section, c.name), c.value) << c.text;
    }
}

TEST(IniFile, RefusesWhatTheTextFormCannotHold) {
    TIniFile ini;
    // Each refused text would read back as something else. "A=B" with value "x" would be the line
    // "A=B=x", read as A with "B=x"; a name starting with "[" would look like a header; padding
    // would be trimmed away.
    EXPECT_THROW(ini.WriteString("S", "A", "line\nbreak"), std::invalid_argument);
    EXPECT_THROW(ini.WriteString("S", "A=B", "x"), std::invalid_argument);
    EXPECT_THROW(ini.WriteString("S", "", "x"), std::invalid_argument);
    EXPECT_THROW(ini.WriteString("S", "[A", "x"), std::invalid_argument);
    EXPECT_THROW(ini.WriteString("S]", "A", "x"), std::invalid_argument);
    EXPECT_THROW(ini.WriteString("S", "A", " padded "), std::invalid_argument);
    // A refused write must not leave an empty section behind either.
    EXPECT_TRUE(ini.SectionNames().empty());
}

TEST(IniFile, SavesAndLoadsTheSameValues) {
    TempFolder temp;
    TIniFile ini;
    ini.WriteString("Software\\Vormex2004", "Application", "C:\\x = y");
    ini.WriteString("Other", "Empty", "");
    // The folder "sub" does not exist yet, so Save has to create it.
    const auto file = temp.Path() / "sub" / "prefs.ini";
    ini.Save(file);
    const auto back = TIniFile::Load(file);
    EXPECT_EQ(back.ReadString("software\\vormex2004", "application"), "C:\\x = y");
    EXPECT_EQ(back.ReadString("Other", "Empty"), "");
    // A file that does not exist loads as an empty store, unlike one that exists but cannot be
    // read.
    EXPECT_TRUE(TIniFile::Load(temp.Path() / "missing.ini").SectionNames().empty());
}

TEST(IniFile, WritingKeepsEveryOtherLine) {
    auto ini =
        TIniFile::Parse("; machine preferences\r\n[A]\r\nX = 1\r\nnot an entry\r\n\r\n# about B\r\n[B]\r\nY=2\r\n"
                        "[A]\r\nZ=3\r\n");
    ini.WriteString("a", "x", "10");  // in place, keeping the name as written
    ini.WriteString("A", "New", "n"); // after the last entry of the first [A] block
    ini.WriteString("C", "W", "w");   // a new section at the end
    // Line ends come out as LF, and a blank line is put before the new section. Only the rewritten
    // entry loses the spaces around its equals sign, and the line that is no entry stays.
    EXPECT_EQ(ini.ToText(),
              "; machine preferences\n[A]\nX=10\nNew=n\nnot an entry\n\n# about B\n[B]\nY=2\n[A]\nZ=3\n\n[C]\nW=w\n");
    EXPECT_EQ(ini.ReadString("A", "Z"), "3");
    EXPECT_EQ(ini.ReadString("A", "new"), "n");
}

TEST(IniFile, UnreadableFileIsAnError) {
    TempFolder temp;
    // A folder in the place of the file fails to load for every user, root included.
    std::filesystem::create_directories(temp.Path() / "folder.ini");
    EXPECT_THROW(TIniFile::Load(temp.Path() / "folder.ini"), std::runtime_error);
    if (::geteuid() == 0)
        return; // root reads every file
    const auto file = temp.Write("locked.ini", "[S]\nA=1\n");
    ::chmod(file.c_str(), 0);
    // Were this to load as empty, a later save could replace entries that nobody had seen.
    EXPECT_THROW(TIniFile::Load(file), std::runtime_error);
}

class RegistryTest : public ::testing::Test {
protected:
    // Must stay the first member: the two variables below take their values from its path.
    TempFolder FTemp;
    ScopedEnv FUser{"TESSALY_USER_REGISTRY", (FTemp.Path() / "user.ini").string()};
    ScopedEnv FMachine{"TESSALY_MACHINE_REGISTRY", (FTemp.Path() / "machine.ini").string()};
};

TEST_F(RegistryTest, RootFilesComeFromTheEnvironmentOrTheUsualPlaces) {
    EXPECT_EQ(RegistryFile(TRegistryRoot::CurrentUser), FTemp.Path() / "user.ini");
    EXPECT_EQ(RegistryFile(TRegistryRoot::LocalMachine), FTemp.Path() / "machine.ini");
    // These locals hide the fixture's settings and are undone in reverse order: noXdg first brings
    // back /home/Someone/.Config, then xdg restores what was there before the test.
    ScopedEnv noUser("TESSALY_USER_REGISTRY", std::nullopt);
    ScopedEnv noMachine("TESSALY_MACHINE_REGISTRY", std::nullopt);
    ScopedEnv xdg("XDG_CONFIG_HOME", "/home/Someone/.Config");
    EXPECT_EQ(RegistryFile(TRegistryRoot::CurrentUser), "/home/Someone/.Config/tessaly/registry.ini");
    // The machine root has a fixed place and does not follow XDG_CONFIG_HOME.
    EXPECT_EQ(RegistryFile(TRegistryRoot::LocalMachine), "/etc/tessaly/registry.ini");
    ScopedEnv noXdg("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv home("HOME", "/home/Other");
    EXPECT_EQ(RegistryFile(TRegistryRoot::CurrentUser), "/home/Other/.config/tessaly/registry.ini");
}

TEST_F(RegistryTest, KeysExistWithTheirSubkeys) {
    EXPECT_FALSE(RegistryKeyExists(TRegistryRoot::LocalMachine, "Software\\Vormex\\TestMode"));
    // Only the deepest key is written; the keys above it exist because it does.
    RegistryWriteString(TRegistryRoot::LocalMachine, "Software\\Vormex\\TestMode\\Deep", "A", "1");
    EXPECT_TRUE(RegistryKeyExists(TRegistryRoot::LocalMachine, "software\\vormex\\testmode"));
    EXPECT_TRUE(RegistryKeyExists(TRegistryRoot::LocalMachine, "\\Software\\Vormex\\"));
    // The start of a stored name is not enough: keys match by whole parts between backslashes.
    EXPECT_FALSE(RegistryKeyExists(TRegistryRoot::LocalMachine, "Software\\Vorm"));
    EXPECT_FALSE(RegistryKeyExists(TRegistryRoot::CurrentUser, "Software\\Vormex"));
    RegistryWriteString(TRegistryRoot::LocalMachine, "Software\\Adobe\\Acrobat Reader\\9.0", "X", "1");
    RegistryWriteString(TRegistryRoot::LocalMachine, "Software\\Adobe\\Acrobat Reader\\DC\\Installer", "X", "1");
    // Only the next part of each name is listed, so "DC\Installer" appears as "DC" although DC has
    // no values of its own.
    EXPECT_EQ(RegistrySubKeyNames(TRegistryRoot::LocalMachine, "Software\\Adobe\\Acrobat Reader"),
              (std::vector<std::string>{"9.0", "DC"}));
}

TEST_F(RegistryTest, TypedValuesRoundTrip) {
    const char* key = "Software\\Vormex2004\\Lumbrook\\Forms";
    RegistryWriteBool(TRegistryRoot::CurrentUser, key, "EnableAcrobatVersionPopup", false);
    RegistryWriteInteger(TRegistryRoot::CurrentUser, key, "Count", -42);
    RegistryWriteString(TRegistryRoot::CurrentUser, key, "Name", "Ünïcode text");
    // Compares with a present false; a missing value would not be equal to it.
    EXPECT_EQ(RegistryReadBool(TRegistryRoot::CurrentUser, key, "EnableAcrobatVersionPopup"), false);
    EXPECT_EQ(RegistryReadInteger(TRegistryRoot::CurrentUser, key, "count"), -42);
    EXPECT_EQ(RegistryReadString(TRegistryRoot::CurrentUser, key, "NAME"), "Ünïcode text");
    // Here the result itself must be empty: text that is no number gives no value, not false.
    EXPECT_FALSE(RegistryReadBool(TRegistryRoot::CurrentUser, key, "Name")); // not an integer
    EXPECT_FALSE(RegistryReadInteger(TRegistryRoot::CurrentUser, key, "Missing"));
}

TEST_F(RegistryTest, UnreadableRootReadsAsEmptyAndRefusesWrites) {
    // A folder named user.ini makes the root exist without being readable.
    std::filesystem::create_directories(FTemp.Path() / "user.ini");
    EXPECT_FALSE(RegistryKeyExists(TRegistryRoot::CurrentUser, "K"));
    EXPECT_THROW(RegistryWriteString(TRegistryRoot::CurrentUser, "K", "A", "1"), std::runtime_error);
    // The refused write must not have replaced what stands in the file's place.
    EXPECT_TRUE(std::filesystem::is_directory(FTemp.Path() / "user.ini"));
}

TEST_F(RegistryTest, BadValuesAreRefusedAndNothingIsLost) {
    RegistryWriteString(TRegistryRoot::CurrentUser, "K", "A", "kept");
    EXPECT_THROW(RegistryWriteString(TRegistryRoot::CurrentUser, "K", "B", "two\nlines"), std::invalid_argument);
    EXPECT_EQ(RegistryReadString(TRegistryRoot::CurrentUser, "K", "A"), "kept");
    // Replaces the whole file, so the "kept" entry is gone. A=1 follows a header without its
    // closing bracket and belongs to no section, while the proper [K] after it is still read.
    FTemp.Write("user.ini", "garbage\n[K\nA=1\n[K]\nB=2\n");
    EXPECT_EQ(RegistryReadString(TRegistryRoot::CurrentUser, "K", "B"), "2");
    EXPECT_FALSE(RegistryReadString(TRegistryRoot::CurrentUser, "K", "A"));
}

} // namespace
} // namespace tessaly
