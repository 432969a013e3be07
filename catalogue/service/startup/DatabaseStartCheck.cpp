#include "DatabaseStartCheck.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <string>

#include <ombrel/api/_jrv_DataSource_Firebird.h>
#include <ombrel/data/_Config.h>
#include <ombrel/firebird/FirebirdStartCheck.h>
#include <ombrel/firebird/SystemConnectorsIBO.h>
#include <ombrel/ini/IniText.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/server/XApp.h>

namespace ombrel {

namespace {

namespace fs = std::filesystem;

// The marker this process holds: its path and its descriptor, which keeps the marker's lock
// until the process ends (a killed process's lock goes with it). Made on first use: the start
// runs from the library's constructor, before the library's own globals may have been
// constructed.
struct TOwnMarker {
    std::string Path;
    int Descriptor = -1;
};

TOwnMarker& OwnMarker() {
    static TOwnMarker Marker;
    return Marker;
}

// The first line of the marker's text.
std::string ReadMarker(int Descriptor) {
    std::string Text(64, '\0');
    const ssize_t Read = ::pread(Descriptor, Text.data(), Text.size(), 0);
    Text.resize(Read > 0 ? static_cast<std::size_t>(Read) : 0);
    return Text.substr(0, Text.find('\n'));
}

// Whether the descriptor is still the file named Path (a clean stop removes its marker while
// holding its lock, so a process that opened it before may lock a file no longer named).
bool StillNamed(int Descriptor, const std::string& Path) {
    struct stat Held, Named;
    return ::fstat(Descriptor, &Held) == 0 && ::stat(Path.c_str(), &Named) == 0 && Held.st_dev == Named.st_dev &&
           Held.st_ino == Named.st_ino;
}

// Opens and locks the marker: its descriptor, -1 (errno set) when it cannot be had. Existed
// tells whether the marker was there before; Holder is the text of one another process holds
// (errno EWOULDBLOCK).
int LockMarker(const std::string& Marker, bool& Existed, std::string& Holder) {
    for (;;) {
        Existed = true;
        int Descriptor = ::open(Marker.c_str(), O_RDWR | O_CLOEXEC);
        if (Descriptor < 0 && errno == ENOENT) {
            Existed = false;
            Descriptor = ::open(Marker.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (Descriptor < 0 && errno == EEXIST)
                continue;
        }
        if (Descriptor < 0)
            return -1;
        if (::flock(Descriptor, LOCK_EX | LOCK_NB) != 0) {
            const int Error = errno;
            Holder = ReadMarker(Descriptor);
            ::close(Descriptor);
            errno = Error;
            return -1;
        }
        if (StillNamed(Descriptor, Marker))
            return Descriptor;
        ::close(Descriptor);
    }
}

} // namespace

void CheckDatabaseAfterUncleanStop() {
    const TIniText Ini = TIniText::Load(ConfigFileName());
    if (!StringsEqual(Ini.ReadString("DataSource", "DataSourceType", ""), "Firebird"))
        return;
    TDataSource_Firebird Source;
    Source.ImportFromIni(Ini, "DataSource");
    const std::string& Database = Source.DatabasePath();
    std::error_code Error;
    if (!Source.Server().empty() || !fs::is_regular_file(Database, Error))
        return;
    // Hidden, so that a database below the served root never serves its marker.
    const fs::path File(Database);
    const std::string Marker = (File.parent_path() / ("." + File.filename().string() + ".serving")).string();
    const std::string Named = "the Firebird database \"" + EscapeLogText(Database) + "\"";
    bool Existed = false;
    std::string Holder;
    const int Descriptor = LockMarker(Marker, Existed, Holder);
    if (Descriptor < 0) {
        if (errno == EWOULDBLOCK)
            XApp().FailStartup("The process " + EscapeLogText(Holder) + " serves " + Named + " (it holds \"" +
                               EscapeLogText(Marker) +
                               "\"): the embedded engine serves one process; stop that one first, or share the "
                               "database through a Firebird server");
        Logger().Warn("Could not write the marker \"" + EscapeLogText(Marker) + "\" of " + Named + " (" +
                      std::strerror(errno) +
                      "): an unclean stop of this process will not be noticed at the next start");
        return;
    }
    if (Existed) {
        // No living process holds it: the last one serving the file ended without its shut-down.
        Logger().Warn("The last process serving " + Named + " (" + EscapeLogText(ReadMarker(Descriptor)) +
                      ") did not stop cleanly: it is validated before it is served");
        const TFirebirdCheck Check =
            CheckFirebirdDatabase(Database, Source.Connector().DBUserID, Source.Connector().DBPassword);
        if (!Check.Failure.empty()) {
            // The marker stays as it was, so the next start checks again.
            ::close(Descriptor);
            XApp().FailStartup(Check.Failure);
        }
    }
    OwnMarker() = {Marker, Descriptor};
    const std::string Text = std::to_string(::getpid()) + "\n";
    if (::ftruncate(Descriptor, 0) != 0 ||
        ::pwrite(Descriptor, Text.data(), Text.size(), 0) != static_cast<ssize_t>(Text.size()))
        Logger().Warn("Could not write the process id into the marker \"" + EscapeLogText(Marker) + "\" of " + Named +
                      " (" + std::strerror(errno) + ")");
}

void MarkDatabaseStoppedCleanly() {
    TOwnMarker& Marker = OwnMarker();
    if (Marker.Descriptor < 0)
        return;
    ReleaseFirebirdAttachments();
    // Removed while still locked, so no other process takes this marker for a left one.
    ::unlink(Marker.Path.c_str());
    ::close(Marker.Descriptor);
    Marker = {};
}

} // namespace ombrel
