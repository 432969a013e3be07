#pragma once
// Where the service keeps files: a store of repository paths (texts with "/" between folders)
// that hands out download addresses which expire. The connection manager makes the configured
// kind from its INI section, owns it and tests it at start-up. Operations never raise: each
// reports through the result it is given (Success, Message). One thread uses a storage at a
// time.

#include <string>
#include <string_view>

#include <ombrel/ini/IniText.h>
#include <ombrel/api/_jrv_API_AbstractObjects.h>

namespace ombrel {

// The expiry of a download address made now: Unix seconds (UTC) ten minutes ahead, as decimal
// text.
std::string DownloadURLExpires();

class TFileStorage_Abstract {
public:
    virtual ~TFileStorage_Abstract() = default;

    // Writes the kind ("FileStorageType") and its settings into Section.
    virtual void ExportToIni(TIniText& Ini, std::string_view Section) = 0;
    // Reads the settings of Section; missing values are empty.
    virtual void ImportFromIni(const TIniText& Ini, std::string_view Section) = 0;
    // Whether the storage is configured and reachable.
    virtual void TestConnection(JRV_Result& Result) = 0;
    // Prepares the storage for use (makes its folder where it has one).
    virtual void Initialize(JRV_Result& Result) = 0;
    // A download address of the file at Path, valid for ten minutes.
    virtual void GetFileDownloadURL(std::string_view Path, std::string_view RequestDomain, JRV_URLResult& Result) = 0;
    // Removes the folder at Path and everything under it.
    virtual void ClearFolder(std::string_view Path, JRV_Result& Result) = 0;
    // Copies the local folder tree SourceFolder under Path, keeping its sub-folders.
    virtual void UploadFolder(std::string_view Path, std::string_view SourceFolder, JRV_Result& Result) = 0;
    // Copies the local file SourceFile to Path.
    virtual void UploadFile(std::string_view Path, std::string_view SourceFile, JRV_Result& Result) = 0;
};

} // namespace ombrel
