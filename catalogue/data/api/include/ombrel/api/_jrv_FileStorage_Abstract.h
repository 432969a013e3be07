#pragma once
// Where the service keeps files: a store of repository paths (texts with "/" between folders)
// that hands out download addresses which expire. The connection manager makes the configured
// kind from its INI section, owns it and tests it at start-up. An operation that fails raises
// EActionFailed with the text its caller answers. One thread uses a storage at a time.

#include <string>
#include <string_view>

#include <ombrel/ini/IniText.h>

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
    // Returns when the storage is configured and reachable; raises EActionFailed saying why not.
    virtual void TestConnection() = 0;
    // Prepares the storage for use (makes its folder where it has one); raises EActionFailed.
    virtual void Initialize() = 0;
    // A download address of the file at Path, valid for ten minutes; raises EActionFailed.
    virtual std::string GetFileDownloadURL(std::string_view Path, std::string_view RequestDomain) = 0;
    // Removes the folder at Path and everything under it; raises EActionFailed.
    virtual void ClearFolder(std::string_view Path) = 0;
    // Copies the local folder tree SourceFolder under Path, keeping its sub-folders; raises
    // EActionFailed.
    virtual void UploadFolder(std::string_view Path, std::string_view SourceFolder) = 0;
    // Copies the local file SourceFile to Path; raises EActionFailed.
    virtual void UploadFile(std::string_view Path, std::string_view SourceFile) = 0;
};

} // namespace ombrel
