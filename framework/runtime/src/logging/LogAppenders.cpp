// The daily log file, the development host appender and the log folder's housekeeping.

#include <ombrel/runtime/DebugChannel.h>
#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/LogAppenders.h>
#include <ombrel/runtime/LogApplication.h>
#include <ombrel/runtime/SystemExt.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ombrel {

namespace {

constexpr auto cLogFileMaxAge = std::chrono::hours(24 * 30);

bool EndsWithLog(std::string_view Name) {
    // The length is tested first because for a shorter name, such as "a.b", size() - 4 would wrap
    // round and substr would throw.
    return Name.size() >= 4 && AnsiCompareText(Name.substr(Name.size() - 4), ".log") == 0;
}

} // namespace

void TYarquenDebugAppender::AppendEvent(const TLogEvent& AEvent) { DebugOut(GetEventString(AEvent)); }

namespace {

// No separator is added between path and name, so a non-empty GetLogFilesPath has to end with one.
std::string LogFileName(TDateTime LocalTime) {
    return GetLogFilesPath() + LogApplicationName() + "_" + FormatDateTime("yyyy-mm-dd", LocalTime) + ".log";
}

void CreateLogFolder() {
    std::string Folder = GetLogFilesPath();
    if (!Folder.empty() && !FolderExists(Folder))
        CreateFolder(Folder);
}

} // namespace

TYarquenLogFileAppender::~TYarquenLogFileAppender() {
    if (FFile >= 0)
        close(FFile);
}

// Asking for the name also creates the log folder if it is missing.
std::string TYarquenLogFileAppender::GetLogFileNameFor(TDateTime LocalTime) {
    CreateLogFolder();
    return LogFileName(LocalTime);
}

std::string TYarquenLogFileAppender::GetLogFileName() { return GetLogFileNameFor(Now()); }

void TYarquenLogFileAppender::AppendEvent(const TLogEvent& AEvent) {
    std::string Text = GetEventString(AEvent);
    Text += "\r\n";
    // The event's own local date picks the file, so the file changes at local midnight.
    std::string FileName = LogFileName(AEvent.StartTimeLocal());
    std::lock_guard Lock(FFileLock);
    // The file stays open between events and is changed only when the name differs. The new file
    // is opened before the old one is closed, so a failed open leaves FFile and FOpenName as they
    // were and the next event tries again.
    if (FFile < 0 || FileName != FOpenName) {
        CreateLogFolder();
        // O_APPEND puts each write at the current end of the file, even if another process also
        // writes to it.
        int Fd = open(FileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (Fd < 0)
            throw EInOutError(std::strerror(errno), errno);
        if (FFile >= 0)
            close(FFile);
        FFile = Fd;
        FOpenName = FileName;
    }
    ssize_t Written;
    while ((Written = write(FFile, Text.data(), Text.size())) < 0 && errno == EINTR) {
    }
    if (Written < 0)
        throw EInOutError(std::strerror(errno), errno);
    // The event goes out in a single write. A partial one is reported and not continued;
    // TLogger::DoLog catches the exception and goes on to the next appender.
    if (Written != static_cast<ssize_t>(Text.size()))
        throw EInOutError("Short write", EIO);
}

std::string GetLogFilesPath() { return LogApplicationDirectory(); }

void RemoveOldLogFiles() { RemoveOldLogFiles(std::chrono::system_clock::now()); }

void RemoveOldLogFiles(std::chrono::system_clock::time_point Now) {
    std::string Folder = GetLogFilesPath();
    // An empty folder stands for the current directory, and the paths built below are then plain
    // file names.
    DIR* Dir = opendir(Folder.empty() ? "." : Folder.c_str());
    if (!Dir)
        return;
    while (dirent* Entry = readdir(Dir)) {
        if (!EndsWithLog(Entry->d_name))
            continue;
        std::string Path = Folder + Entry->d_name;
        struct stat St {};
        // lstat looks at a link itself and not at its target. Folders with a matching name are
        // left alone, as are entries that cannot be examined.
        if (lstat(Path.c_str(), &St) != 0 || S_ISDIR(St.st_mode))
            continue;
        auto Written =
            std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(St.st_mtim.tv_sec) + std::chrono::nanoseconds(St.st_mtim.tv_nsec)));
        // The age comes from the last write and not from the date in the name. A file exactly 30
        // days old stays.
        if (Now - Written > cLogFileMaxAge)
            unlink(Path.c_str());
    }
    closedir(Dir);
}

void WriteToXAppLog(std::string_view S, bool ShutdownXAppNow) {
    // _Exit ends the process at once, without destructors or exit handlers, and S is not logged in
    // this case.
    if (ShutdownXAppNow)
        std::_Exit(0);
    if (LogApplicationIsRunning())
        Logger().DoLog(llInfo, S, "");
}

} // namespace ombrel
