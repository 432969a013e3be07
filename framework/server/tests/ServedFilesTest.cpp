/*
 * Pins down which requested names the server turns into a file path and which it answers with an
 * empty string, and how text is quoted for a script. The fixture builds a small tree in a
 * temporary root before each of its tests, and Served passes a name to the one-argument
 * ResolveServedFileName. The tests outside the fixture hand root and protected folders to the
 * longer overload directly, or call ScriptStringLiteral, so they need no files.
 */
#include "ServerTestSupport.h"

#include <ombrel/server/ScriptCallback.h>

#include "ServedFiles.h"

#include <gtest/gtest.h>

namespace ombrel {
namespace {

using namespace ombrel::testing;
namespace fs = std::filesystem;

// The folders come first because an output stream does not create them. The stream is a temporary,
// closed at the end of its statement, so the file is complete when the function returns.
void Touch(const fs::path& Path) {
    fs::create_directories(Path.parent_path());
    std::ofstream(Path) << "x";
}

class ServedFiles : public ::testing::Test {
protected:
    void SetUp() override {
        Touch(Root.Dir / "docs" / "guide.txt");
        Touch(Root.Dir / "a b.txt");
        Touch(Root.Dir.string() + "2" + "/secret.txt"); // sibling folder whose name begins like the root
        // As text, "etc-link/passwd" lies below the root and holds no dots; only following the
        // link shows that it leads out.
        fs::create_symlink("/etc", Root.Dir / "etc-link");
    }
    // The sibling folder stands beside Root.Dir, so the destructor of TTestRoot, which removes Dir
    // alone, would leave it behind.
    void TearDown() override { fs::remove_all(Root.Dir.string() + "2"); }
    std::string Served(std::string_view Name) { return ResolveServedFileName(Name); }
    TTestRoot Root;
};

TEST_F(ServedFiles, FilesBelowTheRootInEitherDelimiter) {
    std::string Expected = (Root.Dir / "docs" / "guide.txt").string();
    EXPECT_EQ(Served("docs/guide.txt"), Expected);
    EXPECT_EQ(Served("docs\\guide.txt"), Expected);
    EXPECT_EQ(Served("docs/./../docs/guide.txt"), Expected); // climbs back inside: still inside
    EXPECT_EQ(Served("a b.txt"), (Root.Dir / "a b.txt").string());
    // A missing file below the root resolves; the handler answers it as not found.
    EXPECT_EQ(Served("docs/none.txt"), (Root.Dir / "docs" / "none.txt").string());
    // Percent escapes arrive decoded from the host: a literal escape is part of a plain name.
    EXPECT_EQ(Served("%2e%2e%2fetc%2fpasswd"), (Root.Dir / "%2e%2e%2fetc%2fpasswd").string());
}

TEST_F(ServedFiles, NamesLeadingOutsideTheRootAreRefused) {
    // For a root folder ombrel-root-5-1 this gives "../ombrel-root-5-12/secret.txt". Its full path
    // starts with the root's full path as text, so a prefix comparison that ignores the delimiter
    // would accept it.
    std::string Sibling = "../" + Root.Dir.filename().string() + "2/secret.txt";
    for (std::string Name :
         {"../etc/passwd", "..\\..\\etc\\passwd", "docs/../../x", "docs\\..\\..\\x", "..", "/etc/passwd",
          "\\etc\\passwd", "C:\\Windows\\win.ini", "c:/x.txt", "etc-link/passwd", "", ".", "docs/..", Sibling.c_str()})
        EXPECT_EQ(Served(Name), "") << Name;
    // The length is explicit because a string built from the bare literal would end at the NUL and
    // be the valid name docs/guide.txt. 14 characters, the NUL, 16 more and the literal's own
    // terminator make 32.
    EXPECT_EQ(Served(std::string("docs/guide.txt\0../../etc/passwd", 32)), "");
}

// Some of these names exist and some do not. As a missing name below the root still resolves, an
// empty answer comes from the rule for the name in both cases.
TEST_F(ServedFiles, FilesThatAreNeverSent) {
    Touch(Root.Dir / "Ombrel.Ypk");
    Touch(Root.Dir / "Ombrel.ini");
    Touch(Root.Dir / "libOmbrel.so");
    Touch(Root.Dir / "Log" / "2026-12-13.log");
    Touch(Root.Dir / "_OmbrelCache" / "key.pem");
    Touch(Root.Dir / "_OmbrelResources" / "Private" / "Init" / "Firebird_CreateTables.sql");
    Touch(Root.Dir / "_OmbrelResources" / "Suppliers" / "readme.txt");
    Touch(Root.Dir / "_OmbrelResources" / "public.txt");
    Touch(Root.Dir / "data" / "ombrel.fdb");
    for (const char* Name : {"Ombrel.Ypk",
                             "ombrel.YPK",
                             "sub/Other.ypk",
                             "Ombrel.ini",
                             "OMBREL.INI",
                             "libOmbrel.so",
                             "libx.so.1",
                             "lib/libx.SO",
                             "system.node",
                             "sub/System.Node",
                             "Log/2026-12-13.log",
                             "Log",
                             "Log\\2026-12-13.log",
                             "docs/../Log/x.log",
                             "_OmbrelCache/key.pem",
                             "_OmbrelCache\\key.pem",
                             "Ombrel.ini.bak",
                             "page.html~",
                             "docs/guide.txt.ORIG",
                             "docs/.guide.txt.swp",
                             "upload.tmp",
                             ".env",
                             ".git/config",
                             "docs/.hidden/a.txt",
                             "docs\\.hidden\\a.txt",
                             "data/ombrel.fdb",
                             "data/OMBREL.FDB",
                             "old.gdb",
                             "_OmbrelResources/Private/Init/Firebird_CreateTables.sql",
                             "_OmbrelResources\\Private\\Init\\Firebird_CreateTables.sql",
                             "_OmbrelResources/Private",
                             "_OmbrelResources/Suppliers/readme.txt",
                             "docs/../_OmbrelResources/Suppliers/readme.txt"})
        EXPECT_EQ(Served(Name), "") << Name;
    // The resource folder itself is open; the refusals above concern its Private and Suppliers
    // subfolders.
    EXPECT_NE(Served("_OmbrelResources/public.txt"), "");
    EXPECT_NE(Served("sound.solo.txt"), ""); // ".so" only as an extension or a versioned library
}

TEST(ServedFilesOutsideTheRoot, ProtectedFoldersElsewhereAndAnEmptyRoot) {
    EXPECT_EQ(ResolveServedFileName("", "x.txt", {}), "");
    // The protected folder ends in a delimiter, so "/srv/app/logs/a.txt" falls under it while
    // "/srv/app/logsa/a.txt" in the next check does not.
    EXPECT_EQ(ResolveServedFileName("/srv/app", "logs/a.txt", {"/srv/app/logs/"}), "");
    EXPECT_EQ(ResolveServedFileName("/srv/app", "logsa/a.txt", {"/srv/app/logs/"}), "/srv/app/logsa/a.txt");
}

TEST(ScriptCallback, StringLiteralsCannotEndTheStringOrTheScript) {
    // The literal with A8 is split before "b" because b is a hex digit and would extend the
    // escape. The last row holds only the first two bytes of such a separator: they pass
    // unchanged, and the third byte must not be looked for past the end.
    struct {
        std::string Text, Literal;
    } Cases[] = {{"", "\"\""},
                 {"plain/text: 1.5 \xC3\xA9", "\"plain/text: 1.5 \xC3\xA9\""},
                 {"a\"b\\c", "\"a\\\"b\\\\c\""},
                 {"</script>", "\"\\u003C/script\\u003E\""},
                 {"l1\r\nl2\t\x7F", "\"l1\\u000D\\u000Al2\\u0009\\u007F\""},
                 {"a\xE2\x80\xA8"
                  "b\xE2\x80\xA9",
                  "\"a\\u2028b\\u2029\""},
                 {"\xE2\x80", "\"\xE2\x80\""}};
    for (const auto& c : Cases)
        EXPECT_EQ(ScriptStringLiteral(c.Text), c.Literal) << c.Text;
}

} // namespace
} // namespace ombrel
