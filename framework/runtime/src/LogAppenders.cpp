// The daily log file, the development host appender and the log folder's housekeeping.

#include <ombrel/DebugChannel.h>
#include <ombrel/FacadeDates.h>
#include <ombrel/FacadeText.h>
#include <ombrel/LogAppenders.h>
#include <ombrel/LogApplication.h>
#include <ombrel/SystemExt.h>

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
    return Name.size() >= 4 && AnsiCompareText(Name.substr(Name.size() - 4), ".log") == 0;
}

} // namespace

void TYarquenDebugAppender::AppendEvent(const TLogEvent& AEvent) { DebugOut(GetEventString(AEvent)); }

// Creates the folder on first use. The name is joined without a separator, so a non-empty folder
// path must end with one.
std::string TYarquenLogFileAppender::GetLogFileNameFor(TDateTime LocalTime) {
    std::string Folder = GetLogFilesPath();
    if (!Folder.empty() && !FolderExists(Folder))
        CreateFolder(Folder);
    return Folder + LogApplicationName() + "_" + FormatDateTime("yyyy-mm-dd", LocalTime) + ".log";
}

// Goes by the present time, so around midnight it can differ from the file AppendEvent picks for
// an event.
std::string TYarquenLogFileAppender::GetLogFileName() { return GetLogFileNameFor(Now()); }

void TYarquenLogFileAppender::AppendEvent(const TLogEvent& AEvent) {
    // The event's own local date picks the file, so the file changes at local midnight.
    std::string FileName = GetLogFileNameFor(AEvent.StartTimeLocal());
    std::string Text = GetEventString(AEvent);
    Text += "\r\n";
    // The file is opened for each event, and O_APPEND puts each write at the current end even when
    // others append too.
    int Fd = open(FileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (Fd < 0)
        throw EInOutError(std::strerror(errno), errno);
    ssize_t Written;
    // A write interrupted before it wrote anything is repeated; a partial write is not continued
    // but raised below as EIO.
    while ((Written = write(Fd, Text.data(), Text.size())) < 0 && errno == EINTR) {
    }
    // Saved first because close may change errno.
    int Error = errno;
    close(Fd);
    if (Written != static_cast<ssize_t>(Text.size()))
        throw EInOutError(Written < 0 ? std::strerror(Error) : "Short write", Written < 0 ? Error : EIO);
}

std::string GetLogFilesPath() { return LogApplicationDirectory(); }

void RemoveOldLogFiles() { RemoveOldLogFiles(std::chrono::system_clock::now()); }

// Age is taken from the modification time, not from the date in the name, and the rule covers each
// non-directory entry ending in .log, whoever wrote it.
void RemoveOldLogFiles(std::chrono::system_clock::time_point Now) {
    std::string Folder = GetLogFilesPath();
    DIR* Dir = opendir(Folder.empty() ? "." : Folder.c_str());
    if (!Dir)
        return;
    while (dirent* Entry = readdir(Dir)) {
        if (!EndsWithLog(Entry->d_name))
            continue;
        std::string Path = Folder + Entry->d_name;
        struct stat St {};
        // lstat does not follow links: a symbolic link is judged by its own age, and unlink
        // removes the link, not its target.
        if (lstat(Path.c_str(), &St) != 0 || S_ISDIR(St.st_mode))
            continue;
        auto Written = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(St.st_mtim.tv_sec) + std::chrono::nanoseconds(St.st_mtim.tv_nsec)));
        if (Now - Written > cLogFileMaxAge)
            unlink(Path.c_str());
    }
    closedir(Dir);
}

// With ShutdownXAppNow the process ends at once with status 0: S is not logged, and neither
// destructors nor exit handlers run. Otherwise S is dropped silently unless the log application is
// running.
void WriteToXAppLog(std::string_view S, bool ShutdownXAppNow) {
    if (ShutdownXAppNow)
        std::_Exit(0);
    if (LogApplicationIsRunning())
        Logger().DoLog(llInfo, S, "");
}

} // namespace ombrel
