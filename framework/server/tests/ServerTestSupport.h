// Test support for the server core: temporary application roots with archives built from
// records, a log capture, and a clean application object and catalogue per test.
#pragma once

#include <ombrel/server/Catalog.h>
#include <ombrel/server/CatalogRecords.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/server/ResourceArchive.h>
#include <ombrel/server/XApp.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace ombrel::testing {

// Keeps every log message (level name and text) while it is registered.
class TCaptureAppender : public TLogAppender {
public:
    TCaptureAppender() : TLogAppender("TestCapture", llAll) {}
    void AppendEvent(const TLogEvent& Event) override {
        std::lock_guard Lock(FLock);
        FLines.push_back(std::string(cLogLevelNames[Event.Level]) + " " + Event.Message + " " +
                         Event.Exception.ExceptionMessage);
    }
    std::vector<std::string> Lines() const {
        std::lock_guard Lock(FLock);
        return FLines;
    }
    std::string Text() const {
        std::string All;
        for (const auto& l : Lines())
            All += l + "\n";
        return All;
    }

private:
    mutable std::mutex FLock;
    std::vector<std::string> FLines;
};

// A fresh temporary root named by OMBREL_ROOT_DIRECTORY, a fresh catalogue and application
// object, and a log capture, for the length of a test.
class TTestRoot {
public:
    TTestRoot() {
        static int Counter = 0;
        Dir = std::filesystem::temp_directory_path() /
              ("ombrel-root-" + std::to_string(getpid()) + "-" + std::to_string(++Counter));
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
        setenv("OMBREL_ROOT_DIRECTORY", Dir.c_str(), 1);
        unsetenv("OMBREL_BASE_URL");
        FreeXApp();
        FreeCatalog();
        Capture = std::make_shared<TCaptureAppender>();
        Logger().Appenders().RegisterAppender(Capture);
    }
    ~TTestRoot() {
        Logger().Appenders().UnRegisterAppender("TestCapture");
        FreeXApp();
        FreeCatalog();
        std::filesystem::remove_all(Dir);
    }

    // Writes Ombrel.Ypk from the entries added so far.
    void WriteArchive() const { WriteFile("Ombrel.Ypk", Archive.Bytes()); }
    void WriteFile(const std::string& Name, const std::string& Bytes) const {
        std::filesystem::create_directories((Dir / Name).parent_path());
        std::ofstream(Dir / Name, std::ios::binary) << Bytes;
    }
    void AddRecord(const char* Name, const std::string& Bytes) { Archive.Add(CatalogRecordEntryName(Name), "", Bytes); }
    // A global record for a plug-in without a database.
    static TGlobalCatalogRecord PlugInGlobal() {
        TGlobalCatalogRecord r;
        r.Title = "Test";
        r.BrowserCharSet = "utf-8";
        r.AppType = 1;
        r.RequiresDatabase = false;
        return r;
    }
    // Writes the archive with a plug-in catalogue of Tables and starts the application.
    void StartApplication(const TTableCatalogRecord& Tables, const std::string& Guid = "G1") {
        AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(PlugInGlobal()));
        AddRecord(cXAppGUIDName, WriteXAppGUIDRecord(Guid));
        AddRecord(cTableCatalogName, WriteTableCatalogRecord(Tables));
        WriteArchive();
        WriteFile("Ombrel.ini", "[General]\n");
        XApp().Run();
    }

    std::filesystem::path Dir;
    TArchiveWriter Archive;
    std::shared_ptr<TCaptureAppender> Capture;
};

} // namespace ombrel::testing
