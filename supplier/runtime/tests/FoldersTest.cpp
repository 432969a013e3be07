/*
 * Tests where the runtime looks for its program, preference, user and language folders. Layouts
 * are built from made-up program and library paths inside a temporary folder, and files written
 * there switch between the installed and the portable arrangement. The preference root name is
 * taken from the registry, then from PrefFolder.ini, then from a default. The user registry is
 * redirected to a file in the same temporary folder, so a test neither reads nor changes real
 * settings. The language tests need no folder and work on LANG values and mapping text.
 */
#include <gtest/gtest.h>

#include "FolderLayout.h"
#include "PreferencesDetail.h"
#include "TempFolder.h"
#include "tessaly/Preferences.h"
#include "tessaly/Registry.h"
#include "tessaly/RuntimeFolders.h"

namespace tessaly {
namespace {

using detail::TFolderLayout;
using testing::ScopedEnv;
using testing::TempFolder;

class FoldersTest : public ::testing::Test {
protected:
    // Ends in a slash, like most folder results compared with it.
    std::string Root() const { return FTemp.Path().string() + "/"; }
    TempFolder FTemp;
    // Must be declared after FTemp, whose path it uses. Destruction runs in reverse, so the
    // variable is restored before the folder goes.
    ScopedEnv FUser{"TESSALY_USER_REGISTRY", (FTemp.Path() / "user.ini").string()};
};

TEST_F(FoldersTest, InstalledLayoutKeepsTheCaseOfNames) {
    const TFolderLayout layout(FTemp.Path() / "MyApp/Bin/Designer", FTemp.Path() / "MyApp/Bin/Tessaly.so");
    EXPECT_EQ(layout.ExeFolder(), Root() + "MyApp/Bin/");
    EXPECT_FALSE(layout.PrefFolderIniAboveExe());
    EXPECT_EQ(layout.SystemFolder(), Root() + "MyApp/Bin/System/");
    EXPECT_EQ(layout.ResourcesFolder(), Root() + "MyApp/Bin/System/Resources/");
    EXPECT_EQ(layout.PrefFolderIniFile(), "");
    // The same layout object finds files created after it, so the lookup happens at each call and
    // is not cached in the constructor. A file in System then takes precedence over the one beside
    // the program.
    FTemp.Write("MyApp/Bin/PrefFolder.ini", "");
    EXPECT_EQ(layout.PrefFolderIniFile(), Root() + "MyApp/Bin/PrefFolder.ini");
    FTemp.Write("MyApp/Bin/System/PrefFolder.ini", "");
    EXPECT_EQ(layout.PrefFolderIniFile(), Root() + "MyApp/Bin/System/PrefFolder.ini");
}

TEST_F(FoldersTest, PortableLayoutUsesTheLibrarysFolder) {
    // A System/PrefFolder.ini next to the program's own folder, here beside Portable/Bin, marks
    // the portable layout. The system folder is then derived from the library's location instead
    // of the program's.
    FTemp.Write("Portable/System/PrefFolder.ini", "");
    const TFolderLayout beside(FTemp.Path() / "Portable/Bin/Designer", FTemp.Path() / "Portable/Lib/Tessaly.so");
    EXPECT_TRUE(beside.PrefFolderIniAboveExe());
    EXPECT_EQ(beside.SystemFolder(), Root() + "Portable/Lib/System/");
    EXPECT_EQ(beside.PrefFolderIniFile(), Root() + "Portable/System/PrefFolder.ini");
    // A library that already lies in a folder named System uses that folder; no second "System/"
    // is appended.
    const TFolderLayout inside(FTemp.Path() / "Portable/Bin/Designer", FTemp.Path() / "Portable/System/Tessaly.so");
    EXPECT_EQ(inside.SystemFolder(), Root() + "Portable/System/");
    // Names differ by case on this system: "system" is not "System".
    const TFolderLayout lower(FTemp.Path() / "Portable/Bin/Designer", FTemp.Path() / "Portable/system/Tessaly.so");
    EXPECT_EQ(lower.SystemFolder(), Root() + "Portable/system/System/");
}

TEST_F(FoldersTest, ApplicationRootNameFromRegistryThenPrefFolderIniThenDefault) {
    const TFolderLayout layout(FTemp.Path() / "App/Designer", FTemp.Path() / "App/Tessaly.so");
    EXPECT_EQ(detail::ComputeApplicationRootName(layout), "\\Vormex2004");
    FTemp.Write("App/System/PrefFolder.ini", "[Preference Location]\nApplication=Portable Prefs\n");
    EXPECT_EQ(detail::ComputeApplicationRootName(layout), "\\Portable Prefs");
    // The fixture sends this write to its user.ini. The entry is looked up under the default name
    // Vormex2004, since the name it supplies is not known before it is read, and it overrides the
    // PrefFolder.ini written above.
    RegistryWriteString(TRegistryRoot::CurrentUser, "Software\\Vormex2004\\Preference Location", "Application",
                        "FromRegistry");
    EXPECT_EQ(detail::ComputeApplicationRootName(layout), "\\FromRegistry");
}

TEST_F(FoldersTest, PreferenceKeysWithoutRegistryOrPrefFolderIni) {
    // The process-wide root name is computed once; this process has neither source.
    EXPECT_EQ(GetApplicationRootName(), "\\Vormex2004");
    // Each key extends the one before it. The root name already starts with a backslash, so
    // "Software" + "\\Vormex2004" needs no separator.
    EXPECT_EQ(GetPreferenceRootKey(), "Software\\Vormex2004");
    EXPECT_EQ(GetPreferenceRegistryKey(), "Software\\Vormex2004\\Lumbrook");
    EXPECT_EQ(GetFormsRegistryKey(), "Software\\Vormex2004\\Lumbrook\\Forms");
}

TEST_F(FoldersTest, ProgramFoldersComeFromTheRunningProgram) {
    // On Linux this link leads to the running executable, which gives an expected value
    // independent of the code under test.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(GetExeFolder(), exe.parent_path().string() + "/");
    EXPECT_EQ(GetOwnModuleFileName(), exe.string()); // this code is linked into the test program
    EXPECT_EQ(GetSystemFolder(), GetExeFolder() + "System/");
    EXPECT_EQ(GetLanguageFolder(), GetSystemFolder()); // no host: the system-locale preference is off
    EXPECT_EQ(GetExeHelpFolder(), GetExeFolder() + "Help/");
    // An absolute path is returned unchanged; a bare name is placed in the program's Help folder.
    EXPECT_EQ(GetHelpFilePath("/usr/share/doc/Guide.pdf"), "/usr/share/doc/Guide.pdf");
    EXPECT_EQ(GetHelpFilePath("Guide.pdf"), GetExeFolder() + "Help/Guide.pdf");
}

TEST_F(FoldersTest, UserFoldersFollowTheEnvironment) {
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", (FTemp.Path() / "Config").string());
        EXPECT_EQ(GetAppDataFolder(), Root() + "Config");
        EXPECT_EQ(GetUserApplicationDataFolder(), Root() + "Config/Vormex2004");
        // The test never creates this folder, so its presence shows that
        // GetUserApplicationDataFolder does.
        EXPECT_TRUE(std::filesystem::is_directory(FTemp.Path() / "Config/Vormex2004"));
    }
    ScopedEnv relative("XDG_CONFIG_HOME", "relative/path"); // not absolute: ignored
    // With the relative setting ignored, the folder falls back to .config under HOME.
    ScopedEnv home("HOME", (FTemp.Path() / "Home").string());
    EXPECT_EQ(GetAppDataFolder(), Root() + "Home/.config");
}

TEST(Language, SystemDefaultFromLang) {
    struct Case {
        const char* lang;
        int lcid;
    };
    // Only the language before the underscore counts, in either case: "fr_CA" gives 1036, the
    // identifier of French in France, and "DE" gives 1031. Codeset and modifier are ignored. An
    // unset, empty or unlisted language such as Japanese falls back to 1033, US English.
    const Case cases[] = {{nullptr, 1033},       {"C", 1033},          {"POSIX", 1033},       {"de_DE.UTF-8", 1031},
                          {"fr_CA", 1036},       {"es_ES@euro", 3082}, {"pt_BR.UTF-8", 2070}, {"cs_CZ", 1029},
                          {"ja_JP.UTF-8", 1033}, {"", 1033},           {"DE", 1031}};
    for (const auto& c : cases)
        EXPECT_EQ(detail::LCIDFromLang(c.lang), c.lcid) << (c.lang ? c.lang : "(unset)");
    ScopedEnv lang("LANG", "sv_SE.UTF-8");
    EXPECT_EQ(GetSystemDefaultLCID(), 1053);
}

TEST(Language, MappingFileSkipsBadLinesAndTheFirstLineWins) {
    // "1036=abc" is skipped as invalid, so the later "1036=1031" is the first usable line for
    // 1036. "1031=2057" comes second for 1031 and is dropped. Blanks and the carriage return
    // around "1040 = 1031" do no harm, and the oversized number at the end is skipped without
    // raising.
    const auto mappings = detail::TLanguageMappings::Parse(
        "1031=1033\n1036=abc\nxyz=1040\n1036=1031\n1031=2057\n\n=5\n 1040 = 1031 \r\n99999999999=1\n");
    EXPECT_EQ(mappings.Map(1031), 1033);
    EXPECT_EQ(mappings.Map(1036), 1031);
    EXPECT_EQ(mappings.Map(1040), 1031);
    // 1033 appears only as a target, and mappings are not applied backwards.
    EXPECT_FALSE(mappings.Map(1033));
    // A file that cannot be opened yields an empty mapping, not an error.
    EXPECT_FALSE(detail::TLanguageMappings::Load("/nonexistent/LanguageMappings.dat").Map(1031));
}

} // namespace
} // namespace tessaly
