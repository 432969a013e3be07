// The template database: the build's copy opens with isql-fb as an empty dialect-3 UTF8
// database; the program replaces an existing output and fails cleanly on a bad one.

#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FbTemplate.h"
#include "FirebirdTestSupport.h"

using namespace ombrel;
using ::testing::HasSubstr;

namespace {

// isql-fb's output for Script run on Database, and its exit code.
std::pair<int, std::string> Isql(const std::string& Database, const std::string& Script,
                                 const test::TempFolder& Folder) {
    const std::string In = Folder.File("script.sql"), Out = Folder.File("isql.out");
    // The unnamed stream closes at the end of this statement, so the script is complete on disk
    // before isql-fb reads it.
    std::ofstream(In) << Script;
    // Both output streams land in one file, so an error message shows up in the returned text. The
    // paths stand in single quotes and must not contain one.
    const std::string Command =
        std::string(ISQL_PROGRAM) + " -q -user SYSDBA -i '" + In + "' '" + Database + "' > '" + Out + "' 2>&1";
    const int Rc = std::system(Command.c_str());
    std::ifstream Result(Out);
    // system() returns a wait status, not the exit code: an exit with 1 comes back as 256 on
    // Linux, and WEXITSTATUS makes it 1 again.
    return {WEXITSTATUS(Rc), std::string((std::istreambuf_iterator<char>(Result)), std::istreambuf_iterator<char>())};
}

TEST(FbTemplateTest, TheBuildsTemplateIsAnEmptyUtf8Dialect3Database) {
    test::UseTestLockFolder();
    test::TempFolder Folder;
    const std::string Copy = Folder.File("copy.fdb");
    // isql-fb opens a copy, so the template the build made is not touched by the test.
    std::filesystem::copy_file(FB_TEMPLATE, Copy);
    const auto [Rc, Text] = Isql(Copy,
                                 "set list on;\n"
                                 "select mon$sql_dialect as dialect from mon$database;\n"
                                 "select trim(rdb$character_set_name) as cs from rdb$database;\n"
                                 "select count(*) as user_tables from rdb$relations where rdb$system_flag = 0;\n",
                                 Folder);
    EXPECT_EQ(Rc, 0) << Text;
    // List mode prints the column name, padding and then the value; the blanks are part of the
    // match.
    EXPECT_THAT(Text, HasSubstr("DIALECT                         3"));
    EXPECT_THAT(Text, HasSubstr("UTF8"));
    EXPECT_THAT(Text, HasSubstr("USER_TABLES                     0"));
}

TEST(FbTemplateTest, ReplacesAnExistingOutputAndFailsCleanlyOnABadOne) {
    test::UseTestLockFolder();
    test::TempFolder Folder;
    // Neither sub nor sub/dir exists yet, so the first run succeeds only if the program makes the
    // folders itself.
    const std::string Output = Folder.File("sub/dir/FirebirdDbTemplate.fdb");
    const char* Args[] = {"ombrel-fbtemplate", Output.c_str()};
    ASSERT_EQ(FbTemplateMain(2, Args), 0);
    // With plain text in place of the database, the query below can only work if the second run
    // really replaced the file.
    std::ofstream(Output, std::ios::trunc) << "not a database";
    ASSERT_EQ(FbTemplateMain(2, Args), 0);
    EXPECT_EQ(Isql(Output, "select 1 from rdb$database;\n", Folder).first, 0);

    // "file" is a regular file, so no folder of that name can be made for x.fdb. That is a failure
    // with code 1, while a missing argument gives 2.
    const std::string Blocked = Folder.File("file/x.fdb");
    std::ofstream(Folder.File("file")) << "a file where a folder should be";
    const char* Bad[] = {"ombrel-fbtemplate", Blocked.c_str()};
    EXPECT_EQ(FbTemplateMain(2, Bad), 1);
    const char* Usage[] = {"ombrel-fbtemplate"};
    EXPECT_EQ(FbTemplateMain(1, Usage), 2);
    for (const auto& Entry : std::filesystem::directory_iterator(Folder.File("sub/dir")))
        EXPECT_EQ(Entry.path().filename(), "FirebirdDbTemplate.fdb") << "no partial file stays";
}

} // namespace
