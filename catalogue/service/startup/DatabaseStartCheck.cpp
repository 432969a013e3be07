#include "DatabaseStartCheck.h"

#include <unistd.h>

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

// The marker this process made; empty when it made none. Made on first use: the start runs from
// the library's constructor, before the library's own globals may have been constructed.
std::string& OwnMarker() {
    static std::string Marker;
    return Marker;
}

std::string ThisProcess() { return std::to_string(::getpid()); }

std::string ReadMarker(const std::string& Marker) {
    std::ifstream In(Marker);
    std::string Text;
    std::getline(In, Text);
    return Text;
}

// Whether another process of that id runs now; a zombie has ended, and so has this process's
// predecessor of the same id.
bool RunsElsewhere(const std::string& Pid) {
    if (Pid.empty() || Pid.find_first_not_of("0123456789") != std::string::npos || Pid == ThisProcess())
        return false;
    std::ifstream Stat("/proc/" + Pid + "/stat");
    std::string Line;
    if (!std::getline(Stat, Line))
        return false;
    const auto Name = Line.rfind(')');
    return Name != std::string::npos && Name + 2 < Line.size() && Line[Name + 2] != 'Z' && Line[Name + 2] != 'X';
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
    const std::string Holder = ReadMarker(Marker);
    if (RunsElsewhere(Holder)) {
        // Another process serves the file (a server's next child while the former one ends).
        Logger().Info("The process " + Holder + " serving " + Named + " still runs: the database is not checked");
    } else if (fs::exists(Marker, Error)) {
        Logger().Warn("The last process serving " + Named + " (" + EscapeLogText(Holder) +
                      ") did not stop cleanly: it is validated before it is served");
        const TFirebirdCheck Check =
            CheckFirebirdDatabase(Database, Source.Connector().DBUserID, Source.Connector().DBPassword);
        if (!Check.Failure.empty())
            XApp().FailStartup(Check.Failure);
    }
    std::ofstream Out(Marker, std::ios::trunc);
    if (!(Out << ThisProcess() << "\n" << std::flush)) {
        Logger().Warn("Could not write the marker \"" + EscapeLogText(Marker) + "\" of " + Named +
                      ": an unclean stop of this process will not be noticed at the next start");
        return;
    }
    OwnMarker() = Marker;
}

void MarkDatabaseStoppedCleanly() {
    std::string& Marker = OwnMarker();
    if (Marker.empty())
        return;
    ReleaseFirebirdAttachments();
    if (ReadMarker(Marker) == ThisProcess())
        ::unlink(Marker.c_str());
    Marker.clear();
}

} // namespace ombrel
