// Paths, folders, files by name, memory-mapped reading, processes and the system layer.

#include <ombrel/runtime/Processes.h>
#include <ombrel/runtime/SystemExceptions.h>
#include <ombrel/runtime/SystemExt.h>
#include <ombrel/runtime/Voziz.h>
#include "system/WideFile.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace ombrel {
namespace {

using testing::TempFolder;

// The stream is a temporary, destroyed at the end of the statement, so the text is flushed and the
// file closed before the caller goes on. An existing file is overwritten; a failed open is not
// reported.
void WriteFile(const std::string& Name, const std::string& Text) { std::ofstream(Name, std::ios::binary) << Text; }

// Each leading "../" takes one segment off the base: "/a/b" with "../../x" goes to "/a", then to
// the root, then gives "/x". Backslashes count as separators in both arguments and come out as
// "/". A path that begins with a separator replaces the base altogether.
TEST(Paths, ConvertPathToAbsoluteTable) {
    struct Case {
        const char* Base;
        const char* Path;
        const char* Expected;
    };
    const Case Cases[] = {
        {"/a/b", "../../x", "/x"},
        {"/a/b", "../../../../x", "/x"}, // never above the root
        {"/a/b/", "../x", "/a/x"},
        {"/a/b", "./y", "/a/b/y"},
        {"/a/b/", "y", "/a/b/y"},
        {"/a/b", "/z", "/z"},
        {"/a/b", "\\z", "/z"},
        {"/a/b", "..\\..\\x", "/x"},
        {"/a/b", ".\\c\\d", "/a/b/c/d"},
        {"/a/b", "", "/a/b"},
        {"a/b", "../../../x", "x"},
        {"", "y", "y"},
        {"/", "../x", "/x"},
        {"/a/b", "..", "/a/b/.."}, // only "../" walks up
        {"/a/b", "...\\x", "/a/b/.../x"},
        {"/a/b", "\\\\host\\share", "//host/share"},
        {"/a\\b", "../c", "/a/c"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(ConvertPathToAbsolute(C.Base, C.Path), C.Expected) << C.Base << " + " << C.Path;
}

// The first character decides: a slash or backslash there makes the path absolute, while a
// backslash further on, as in "a\b", does not.
TEST(Paths, PathIsRelativeTable) {
    EXPECT_FALSE(PathIsRelative("\\\\server\\share"));
    EXPECT_FALSE(PathIsRelative("/a"));
    EXPECT_FALSE(PathIsRelative("\\a"));
    EXPECT_TRUE(PathIsRelative("a\\b"));
    EXPECT_TRUE(PathIsRelative("a/b"));
    EXPECT_TRUE(PathIsRelative("../a"));
}

TEST(Paths, NamePartsTable) {
    // Only the last extension goes, so ".tar" stays. In the next check the dot belongs to the
    // folder "/d.x" and must not be taken for an extension.
    EXPECT_EQ(ExtractFileNameWithoutExt("/d/archive.tar.gz"), "archive.tar");
    EXPECT_EQ(ExtractFileNameWithoutExt("/d.x/readme"), "readme");
    EXPECT_EQ(ExtractFileName("/d/archive.tar.gz"), "archive.tar.gz");
    EXPECT_EQ(ExtractFileExt("/d/archive.tar.gz"), ".gz");
    EXPECT_EQ(ExtractFileExt("/d.x/readme"), "");
    EXPECT_EQ(ChangeFileExt("/d/a.txt", ".log"), "/d/a.log");
    EXPECT_EQ(ChangeFileExt("/d.x/a", ".log"), "/d.x/a.log");
    EXPECT_EQ(ExtractFileDir("/d/e/f.txt"), "/d/e");
    // The root keeps its slash, whereas "/d/e" above loses the trailing one; a bare name gives an
    // empty folder.
    EXPECT_EQ(ExtractFileDir("/f.txt"), "/");
    EXPECT_EQ(ExtractFileDir("f.txt"), "");
    EXPECT_EQ(ExtractFilePath("/d/e/f.txt"), "/d/e/");
    EXPECT_EQ(ExtractFileDrive("/d/e"), "");
    // The base's last part, "c.txt", counts as a file, not a folder. From "/a/b/" it takes one
    // step up to reach "/a/", which gives "../x/y.txt".
    EXPECT_EQ(ExtractRelativePath("/a/b/c.txt", "/a/x/y.txt"), "../x/y.txt");
    EXPECT_EQ(ExtractRelativePath("/a/b/c.txt", "/a/b/d/y.txt"), "d/y.txt");
    // Both pairs are safe to repeat: a delimiter already there is not doubled, and a missing one
    // is not an error.
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
    EXPECT_EQ(IncludeTrailingBackslash("/a/"), "/a/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
    EXPECT_EQ(ExcludeTrailingBackslash("/a"), "/a");
}

TEST(Folders, ForceDirectoriesWithAndWithoutTrailingSeparator) {
    TempFolder Tmp;
    EXPECT_TRUE(ForceDirectories(Tmp.Path() + "a/b/c/"));
    EXPECT_TRUE(FolderExists(Tmp.Path() + "a/b/c"));
    EXPECT_TRUE(ForceDirectories(Tmp.Path() + "x/y"));
    EXPECT_TRUE(FolderExists(Tmp.Path() + "x/y"));
    // Second call for the same folder: an existing folder counts as success, unlike with
    // CreateFolder.
    EXPECT_TRUE(ForceDirectories(Tmp.Path() + "x/y"));
    EXPECT_TRUE(ForceDirectories("/"));
}

TEST(Folders, ForceDirectoriesFailures) {
    try {
        // An empty name raises instead of returning false; FAIL ends the test if it does not.
        ForceDirectories("");
        FAIL() << "no exception";
    } catch (const EInOutError& E) {
        EXPECT_EQ(E.Message(), "Cannot create empty directory");
        EXPECT_EQ(E.ErrorCode(), 3);
        EXPECT_STREQ(E.ClassName(), "EInOutError");
    }
    TempFolder Tmp;
    WriteFile(Tmp.Path() + "file", "x");
    // A plain file stands where a parent folder is needed. That is reported by the result, not by
    // an exception.
    EXPECT_FALSE(ForceDirectories(Tmp.Path() + "file/sub"));
}

TEST(Folders, CreateDeleteAndExistence) {
    TempFolder Tmp;
    std::string Dir = Tmp.Path() + "d";
    EXPECT_TRUE(CreateFolder(Dir));
    // Creating a folder that exists fails, so a caller can tell whether it made the folder itself.
    EXPECT_FALSE(CreateFolder(Dir));
    EXPECT_FALSE(FileExists(Dir));
    WriteFile(Dir + "/f", "x");
    EXPECT_TRUE(FileExists(Dir + "/f"));
    // A folder with contents is not deleted, so the file inside has to go first.
    EXPECT_FALSE(DeleteFolder(Dir));
    EXPECT_TRUE(DeleteFile(Dir + "/f"));
    EXPECT_FALSE(DeleteFile(Dir + "/f"));
    EXPECT_TRUE(DeleteFolder(Dir));
    EXPECT_FALSE(FolderExists(Dir));
}

TEST(Files, ModificationTimestampIsUtcToTheMillisecond) {
    TempFolder Tmp;
    std::string Name = Tmp.Path() + "f";
    WriteFile(Name, "x");
    // 2020-01-02 03:04:05.678 UTC.
    timeval Times[2] = {{1577934245, 678000}, {1577934245, 678000}};
    ASSERT_EQ(utimes(Name.c_str(), Times), 0);
    // The result counts days, with the time of day as a fraction. 1577934245 seconds are 18263
    // whole days after the start of 1970 plus 11045 seconds, which is 03:04:05; 43832 is the
    // number of that same day when counted from 1899-12-30.
    double Expected = 43832.0 + (3 * 3600 + 4 * 60 + 5.678) / 86400.0;
    // The tolerance is half a millisecond, written as a fraction of a day, so a result cut to
    // whole seconds would fail.
    EXPECT_NEAR(GetFileModificationTimestamp(Name), Expected, 0.0005 / 86400.0);
    // A folder and a missing name both give 0 rather than an exception.
    EXPECT_EQ(GetFileModificationTimestamp(Tmp.Path()), 0);
    EXPECT_EQ(GetFileModificationTimestamp(Tmp.Path() + "missing"), 0);
}

TEST(Files, MapFileIntoMemory) {
    TempFolder Tmp;
    WriteFile(Tmp.Path() + "f", "archive");
    int Handle;
    std::size_t Size;
    const void* Buf;
    MapFileIntoMemory(Tmp.Path() + "f", Handle, Size, Buf);
    // Stops the test on null, because the next line reads through the pointer.
    ASSERT_NE(Buf, nullptr);
    // Size has to bound the text, as the mapped bytes are not promised to end with a zero.
    EXPECT_EQ(std::string(static_cast<const char*>(Buf), Size), "archive");
    UnmapFileFromMemory(Handle, Size, Buf);

    MapFileIntoMemory(Tmp.Path() + "missing", Handle, Size, Buf);
    // A failed mapping is told by the null buffer and the handle -1, with no exception. The
    // unmapping call must accept these values, so callers can clean up without a check.
    EXPECT_EQ(Buf, nullptr);
    EXPECT_EQ(Handle, -1);
    UnmapFileFromMemory(Handle, Size, Buf);
}

TEST(Files, WideFileOpenRefusesUnknownModesWithoutTouchingTheFile) {
    TempFolder Tmp;
    std::string Name = Tmp.Path() + "f";
    // The file does not exist yet, so the FileExists check below also shows that neither refused
    // mode created it. Opening for reading with a known mode does not create it either.
    EXPECT_EQ(WideFileOpen(Name, fmOpenRead | 0x50), INVALID_HANDLE_VALUE);
    EXPECT_EQ(WideFileOpen(Name, 3), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(FileExists(Name));
    EXPECT_EQ(WideFileOpen(Name, fmOpenRead), INVALID_HANDLE_VALUE);
}

TEST(Files, WideFileStreamWritesAndReadsByUtf8Name) {
    TempFolder Tmp;
    std::string Name = Tmp.Path() + "gr\xC3\xBC\xC3\x9F e \xE2\x82\xAC.txt";
    // The text comes first and the name second; both are strings, so swapping them would still
    // compile.
    SaveToWideFile("payload", Name);
    TWideFileStream In(Name, fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(In.FileName(), Name);
    EXPECT_EQ(In.Size(), 7);
    char Buf[16] = {};
    // 16 bytes are asked for and 7 delivered: reaching the end of the file is not an error. The
    // zeros Buf starts with end the text for the comparison that follows.
    EXPECT_EQ(In.Read(Buf, sizeof Buf), 7);
    EXPECT_STREQ(Buf, "payload");
}

// Opening and creating raise different classes, but both messages hold the whole path and the
// system's error text. Creating fails here because the parent folders are missing; they are not
// made on the way.
TEST(Files, WideFileStreamFailuresNameTheFullFile) {
    TempFolder Tmp;
    try {
        TWideFileStream S(Tmp.Path() + "missing", fmOpenRead);
        FAIL();
    } catch (const EFOpenError& E) {
        EXPECT_EQ(E.Message(), "Cannot open file \"" + Tmp.Path() + "missing\". No such file or directory");
    }
    try {
        TWideFileStream S(Tmp.Path() + "no/such/f", fmCreate);
        FAIL();
    } catch (const EFCreateError& E) {
        EXPECT_EQ(E.Message(), "Cannot create file \"" + Tmp.Path() + "no/such/f\". No such file or directory");
    }
    EXPECT_THROW(TWideFileStream(Tmp.Path() + "f", 0x0060), EFOpenError);
}

// Switches count in upper or lower case and at any position, but must match as a whole: "-xx" and
// a bare "x" leave the default, rmMaster. With both "-x" and "-Z" present, the result is rmDebug.
TEST(Processes, ServerModeTable) {
    using Args = std::vector<std::string>;
    EXPECT_EQ(GetServerMode(Args{"-x", "-Z"}), TRunMode::rmDebug);
    EXPECT_EQ(GetServerMode(Args{"a", "-z"}), TRunMode::rmWorker);
    EXPECT_EQ(GetServerMode(Args{"--NTSERVICE"}), TRunMode::rmService);
    EXPECT_EQ(GetServerMode(Args{"-X"}), TRunMode::rmDebug);
    EXPECT_EQ(GetServerMode(Args{"-xx", "x"}), TRunMode::rmMaster);
    EXPECT_EQ(GetServerMode(Args{}), TRunMode::rmMaster);
}

TEST(Processes, OwnCommandLine) {
    // The test program runs with at least its filter or no arguments; never with "-Z".
    EXPECT_EQ(GetServerMode(), TRunMode::rmMaster);
    EXPECT_GT(GetParentProcessID(), 0);
}

TEST(Processes, LaunchWaitAndTerminate) {
    TempFolder Tmp;
    std::string Marker = Tmp.Path() + "ran";
    // For "sh -c", the argument after the script becomes $0 and the next one $1. The script
    // therefore writes "a b" into the marker file.
    std::vector<std::string> Args{"-c", "echo \"$1\" > \"$0\"", Marker, "a b"};
    // With false the child must have ended when the call returns, because the marker is read
    // straight away. The result 0 also stands for a refused launch, so it is the marker's text
    // that proves the run.
    EXPECT_EQ(LaunchProcess("/bin/sh", Args, false), 0);
    std::ifstream In(Marker);
    std::string Line;
    std::getline(In, Line);
    EXPECT_EQ(Line, "a b"); // arguments reach the child whole, blanks and all

    std::vector<std::string> Sleep{"30"};
    std::int32_t Child = LaunchProcess("/bin/sleep", Sleep, true);
    // The calls below need the id of a real child, so the test stops here without one.
    ASSERT_GT(Child, 0);
    // The wait runs out long before the 30-second sleep, and the child must still be running
    // afterwards, since the next line ends it.
    EXPECT_EQ(WaitForProcessExit(Child, 20), WAIT_TIMEOUT);
    EXPECT_TRUE(TerminateProcess(Child, 1));
    EXPECT_EQ(WaitForProcessExit(Child, 10000), WAIT_OBJECT_0);
    // The successful wait has used up the child's exit, so there is nothing left to wait for and
    // the same id now fails.
    EXPECT_EQ(WaitForProcessExit(Child, 0), WAIT_FAILED);
}

TEST(Processes, LaunchRefusesWhatItCannotStartOrWhatIsTooLong) {
    std::vector<std::string> None;
    EXPECT_EQ(LaunchProcess("/no/such/program", None, true), 0);
    EXPECT_EQ(LaunchProcess("", None, true), 0);
    // The slash and MaxExePathLength letters make a path one character over the limit.
    EXPECT_EQ(LaunchProcess("/" + std::string(MaxExePathLength, 'a'), None, true), 0);
    std::vector<std::string> Long{std::string(MaxCommandLineLength, 'x')};
    EXPECT_EQ(LaunchProcess("/bin/true", Long, false), 0);
    // Id 0 must be refused: on POSIX systems a signal sent to 0 goes to the caller's whole process
    // group, here the test program included.
    EXPECT_FALSE(TerminateProcess(0, 0));
}

TEST(SystemLayer, RectanglesCountersAndEnvironment) {
    TRect R{0, 0, 10, 10};
    // Negative amounts shrink the rectangle: left and top move from 0 to 1, right and bottom from
    // 10 to 9.
    EXPECT_TRUE(InflateRect(R, -1, -1));
    EXPECT_EQ(R, (TRect{1, 1, 9, 9}));
    std::atomic<std::int32_t> Counter{0};
    // Both calls return the value after the change, not the one before it.
    EXPECT_EQ(InterlockedIncrement(Counter), 1);
    EXPECT_EQ(InterlockedDecrement(Counter), 0);
    std::int64_t A, B, F;
    EXPECT_TRUE(QueryPerformanceCounter(A));
    EXPECT_TRUE(QueryPerformanceCounter(B));
    EXPECT_TRUE(QueryPerformanceFrequency(F));
    // Equality is allowed, because two readings in a row may fall on the same tick.
    EXPECT_LE(A, B);
    EXPECT_GT(F, 0);
    setenv("OMBREL_TEST_VAR", "v", 1);
    EXPECT_EQ(GetEnvironmentVariable("OMBREL_TEST_VAR"), "v");
    // An unset variable gives an empty text, the same as one set to nothing, and no exception.
    EXPECT_EQ(GetEnvironmentVariable("OMBREL_TEST_UNSET_VAR"), "");
    EXPECT_EQ(GetActiveUserName(), "");
    EXPECT_NE(GetCurrentThreadId(), 0u);
}

TEST(SystemLayer, Libraries) {
    void* Lib = LoadLibrary("libm.so.6");
    ASSERT_NE(Lib, nullptr);
    EXPECT_NE(GetProcAddress(Lib, "cos"), nullptr);
    // A missing symbol or library is reported by null, so callers have to check before they use
    // the result.
    EXPECT_EQ(GetProcAddress(Lib, "no_such_symbol"), nullptr);
    EXPECT_TRUE(FreeLibrary(Lib));
    EXPECT_EQ(LoadLibrary("/no/such/lib.so"), nullptr);
}

} // namespace
TEST(SystemLayer, GuidTexts) {
    // Lower-case digits are read, but the text form is written in upper case, so a round trip need
    // not return the same characters. The braces are required: the same digits without them raise
    // EConvertError.
    GUID G = StringToGUID("{42851483-f361-48b1-94e7-e206cc672f66}");
    EXPECT_EQ(GUIDToString(G), "{42851483-F361-48B1-94E7-E206CC672F66}");
    EXPECT_THROW(StringToGUID("42851483-F361-48B1-94E7-E206CC672F66"), EConvertError);
    EXPECT_THROW(StringToGUID(""), EConvertError);
    EXPECT_NE(GUIDToString(GenerateGUID()), GUIDToString(GenerateGUID()));
}

} // namespace ombrel
