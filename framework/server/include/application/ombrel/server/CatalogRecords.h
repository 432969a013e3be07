// The catalogue records of the resource archive as they are stored: one structure per record
// kind, field for field in the stored order, and the functions that read a record from its
// entry's bytes and write it back. The catalogue applies what it reads; the packer writes them.
#pragma once

#include <ombrel/server/RecordBuffer.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ombrel {

// Names of the record entries (each stored after the byte 0x01).
inline constexpr const char* cGlobalCatalogName = "GlobalCatalog";
inline constexpr const char* cModuleCatalogName = "ModuleCatalog";
inline constexpr const char* cTableCatalogName = "TableCatalog";
inline constexpr const char* cDocumentCatalogName = "DocumentCatalog";
inline constexpr const char* cPageCatalogName = "PageCatalog";
inline constexpr const char* cXAppGUIDName = "XAPPGUID";
inline constexpr const char* cThemeDataName = "ThemeData";
inline constexpr const char* cJavaScriptFilesInfoName = "JavaScriptFilesInfo";
inline constexpr const char* cPackagesConfigName = "PackagesConfig";
inline constexpr const char* cLocalesName = "Locales";
// A prefix, not a whole name: TLocalConstsRecord holds the constants of one script, and
// TJScriptManager::Load takes a list of such records.
inline constexpr const char* cLocalConstsBrowserPrefix = "LocalConstsBrowser";

using TNameValuePairs = std::vector<std::pair<std::string, std::string>>;

// The archive's integers, flags and texts carry no field names, so a field inserted or moved here
// needs the same change in both the read and the write function, or every later field is read from
// the wrong bytes.
struct TBackgroundImageRecord {
    std::string FileName, RepeatStyle, XPosition, YPosition;
    int32_t Transparency = 0; // texture and glare images only
    bool operator==(const TBackgroundImageRecord&) const = default;
};

struct TBackgroundRecord {
    std::string Color;
    int32_t ImageEffectHeight = 0;
    // Custom shares the image type although Transparency has no meaning for it; the defaulted
    // comparison still includes that field, so leave it 0 there.
    TBackgroundImageRecord Custom, Texture, Glare;
    bool operator==(const TBackgroundRecord&) const = default;
};

struct TGlobalCatalogRecord {
    std::string Title;
    std::string BrowserCharSet;
    // Held as a plain integer, so a value outside TXAppType's 0 to 3 is kept as it is. The default
    // 0 equals xtStandAlone; with a type other than stand-alone the server mode becomes rmPlugIn.
    int32_t AppType = 0;
    std::string DBName;
    bool HasDBDetails = false;
    std::string DBDriverID, DBUserID, DBPassword, DBConnectionString;
    bool DBNeedToSetDir = false;
    std::string DBIdentifierLeftQuote, DBIdentifierRightQuote, DBParameterLeftQuote, DBParameterRightQuote, DBCharSet;
    std::string DefaultPageName, DefaultiPhonePage, DefaultiPadPage, DefaultMobilePage;
    // In the archive a flag is a 32-bit integer, so these eight take 32 bytes. Any non-zero value
    // reads as true and is written as 1: a stored 2 comes back as 1, and the bytes then differ
    // although the records compare equal.
    bool UseFormAsDefaultPage = false, UseIPhonePage = false, UseIPadPage = false, UseMobilePage = false,
         EncryptDataInTransit = false, LogoutIfIdle = false, UseCompression = false, ResourcesPackaged = false;
    std::string CertificateFile, CertificateKeyFile;
    int32_t IdleTimeBeforeLogout = 0, HttpPort = 80, HttpsPort = 443;
    TBackgroundRecord Background;
    int32_t PageAlignment = 0;
    bool LogStartupSteps = false;
    std::array<int32_t, 4> PageMargins{}; // left, top, right, bottom
    bool IE6Support = false;
    // Both halves are plain strings, so the compiler does not notice a swapped pair. The vector
    // keeps order and duplicates.
    TNameValuePairs MIMETypes; // MIME type, extension
    std::string PublishedBaseURL;
    std::string DefaultTheme;
    std::vector<std::string> HTMLHeaders;
    std::string CompilerVersion;
    bool RequiresDatabase = false;
    bool VersionAvailable = false;
    // Starts as four zeros, so the numbers alone do not tell an unset version from a stored
    // 0.0.0.0.
    std::array<int32_t, 4> Version{}; // major, minor, release, build
    bool EnableAnimations = false, EnableScreenDimming = false;
    std::string SharedFrameworkURL;
    bool operator==(const TGlobalCatalogRecord&) const = default;
};

struct TModuleRecord {
    std::string ServiceConnectorID, Name;
    bool IsStatic = false;
    int32_t ModuleKind = 0;
    bool UserDefined = false;
    bool operator==(const TModuleRecord&) const = default;
};

struct TFieldRecord {
    std::string Name, SysName, OriginalName;
    bool IsKeyField = false;
    int32_t DataType = 0;
    std::string Format, DefaultValue;
    int32_t RelationshipKind = 0;
    std::string RelatedTable, RelatedKeyField, RelatedLabelField;
    bool HasBlobDetails = false;
    bool BlobIsEmbedded = false;
    std::string BlobPath;
    // Do not cast this to TBrowserCacheStyle: there 0 is ccNoStore, while here 0 allows caching.
    int32_t BrowserCaching = 0; // stored value: 0 allowed, 1 forbidden, other auto
    bool AllowProxyCaching = false;
    int32_t LifeTimeInServerCache = 0;
    bool operator==(const TFieldRecord&) const = default;
};

struct TTableRecord {
    std::string Name, SysName, OriginalName, ServiceConnectorID;
    std::vector<TFieldRecord> Fields;
    TNameValuePairs ParamDefaults;
    bool operator==(const TTableRecord&) const = default;
};

struct TQueryRecord {
    std::string Name, SysName, ServiceConnectorID;
    std::vector<TFieldRecord> Fields;
    // Each entry is one text to be split at "=", unlike ParamDefaults, whose names and values are
    // already apart. The field name inside the entry ties it to its field, not its position in
    // Fields.
    std::vector<std::string> BaseTables; // field name=base table
    std::vector<std::string> BaseFields; // field name=base field
    TNameValuePairs ParamDefaults;
    bool IsPassThrough = false;
    std::vector<std::string> QEB;
    std::vector<std::string> KeyFields;
    bool operator==(const TQueryRecord&) const = default;
};

struct TTableCatalogRecord {
    std::vector<TTableRecord> Tables;
    std::vector<TQueryRecord> Queries;
    bool operator==(const TTableCatalogRecord&) const = default;
};

// One grouping level of a document. A level that is not in use still has its slot in
// TDocumentRecord::Groups, with Present false.
struct TDocumentGroupRecord {
    bool Present = false;
    std::string DataField;
    int32_t SortType = 0;
    bool ShowHeaderFooter = false;
    int32_t KeepTogether = 0;
    std::string Expression;
    bool operator==(const TDocumentGroupRecord&) const = default;
};

struct TWebParameterRecord {
    int32_t Kind = 1;
    // DataType is a text here but an integer in TFieldRecord, so the two cannot be compared
    // directly.
    std::string Name, DataType, InOut, Value;
    bool operator==(const TWebParameterRecord&) const = default;
};

constexpr std::size_t cDocumentGroupLevels = 10;

struct TDocumentRecord {
    std::string ServiceConnectorID, DataSourceConnectorID, Name, TemplateName;
    bool AllowProxyCaching = false;
    int32_t LifeTimeInServerCache = 0;
    // Starts as 1, where the field of the same name in TFieldRecord starts as 0; a record built in
    // code gets a different setting depending on its type.
    int32_t BrowserCaching = 1;
    // The index is the group level, so unused levels must not be closed up. A document with three
    // groups has three slots present and seven left at their defaults.
    std::array<TDocumentGroupRecord, cDocumentGroupLevels> Groups{};
    std::vector<std::string> AggregateCtrls, ComplexCtrls;
    std::vector<TWebParameterRecord> Parameters;
    bool operator==(const TDocumentRecord&) const = default;
};

struct TDocumentCatalogRecord {
    // A document record does not say whether it is a form or a report; only the list that holds it
    // does.
    std::vector<TDocumentRecord> Forms, Reports;
    bool operator==(const TDocumentCatalogRecord&) const = default;
};

struct TPageRecord {
    // State is the URL-encoded text that ParsePageSubforms takes apart, so it must not be decoded
    // beforehand. An empty one still yields one subform, with empty fields.
    std::string Name, State, Params, WebDocName, Title, Description;
    int32_t Width = 0;
    bool SEOIndexURL = false, SEOIndexLinks = false, SEOAllowArchive = false, SEOAllowODP = false;
    std::vector<std::string> URLs, URLMasks;
    bool operator==(const TPageRecord&) const = default;
};

struct TThemeRecord {
    std::string Name;
    // Theme_GetThemedValue looks for property names at even positions and returns the line after
    // the match. Dropping a single line, even an empty one, moves every later name to an odd
    // position, where it is no longer found.
    std::vector<std::string> Lines;
    bool operator==(const TThemeRecord&) const = default;
};

struct TLocalConstsRecord {
    // In debug mode the script manager keeps records with Debug set, otherwise those with Release
    // set. A record with both serves either mode; one with neither is never kept.
    bool Debug = false, Release = false;
    std::string ScriptName;
    // The byte span of the constants declaration in the script's text. It fits only the exact
    // script it was measured on, so a changed script needs a new span.
    int32_t Start = 0, Length = 0;
    // Original names are the ones language files use, used names the ones in the script text. The
    // type does not force equal lengths, so check both sizes before pairing by position.
    std::vector<std::string> OriginalNames, UsedNames;
    bool operator==(const TLocalConstsRecord&) const = default;
};

struct TScriptFileRecord {
    std::string Name;
    bool Generic = false, Dynamic = false;
    std::string ServiceProvider;
    // When several files list the same module, a lookup by module name returns the first of them,
    // so file order matters.
    std::vector<std::string> ModuleNames;
    bool operator==(const TScriptFileRecord&) const = default;
};

struct TScriptFilesRecord {
    // Both groups are registered in load order, and Second holds the framework and application
    // scripts; moving a file between the lists changes when it loads.
    std::vector<TScriptFileRecord> First, Second;
    bool operator==(const TScriptFilesRecord&) const = default;
};

struct TPackageRecord {
    std::string PackageID;
    TNameValuePairs Pairs;
    bool operator==(const TPackageRecord&) const = default;
};

// Each Read raises EArchiveFormatError when the record ends early; bytes after a record are ignored.
TGlobalCatalogRecord ReadGlobalCatalogRecord(TRecordCursor& Cursor);
// ReadCountFromBuf assumes only 4 bytes per item, but a module has two texts, two flags and an
// integer, at least 20 bytes. A count of 5 with 20 bytes left passes that check, and the shortage
// shows up only when the second module is read.
std::vector<TModuleRecord> ReadModuleCatalogRecord(TRecordCursor& Cursor);
TTableCatalogRecord ReadTableCatalogRecord(TRecordCursor& Cursor);
TDocumentCatalogRecord ReadDocumentCatalogRecord(TRecordCursor& Cursor);
std::vector<TPageRecord> ReadPageCatalogRecord(TRecordCursor& Cursor);
std::string ReadXAppGUIDRecord(TRecordCursor& Cursor);
std::vector<TThemeRecord> ReadThemeDataRecord(TRecordCursor& Cursor);
TLocalConstsRecord ReadLocalConstsRecord(TRecordCursor& Cursor);
TScriptFilesRecord ReadScriptFilesRecord(TRecordCursor& Cursor);
std::vector<TPackageRecord> ReadPackagesConfigRecord(TRecordCursor& Cursor);
std::vector<std::string> ReadLocalesRecord(TRecordCursor& Cursor);

// The writers return only the record's data. For the archive, pass it to TArchiveWriter::Add with
// the name from CatalogRecordEntryName, which puts the mark byte in front.
std::string WriteGlobalCatalogRecord(const TGlobalCatalogRecord& Record);
std::string WriteModuleCatalogRecord(const std::vector<TModuleRecord>& Record);
std::string WriteTableCatalogRecord(const TTableCatalogRecord& Record);
std::string WriteDocumentCatalogRecord(const TDocumentCatalogRecord& Record);
std::string WritePageCatalogRecord(const std::vector<TPageRecord>& Record);
// A text is stored with its length, so a three-character identifier takes 7 bytes, not 3.
std::string WriteXAppGUIDRecord(const std::string& Record);
std::string WriteThemeDataRecord(const std::vector<TThemeRecord>& Record);
std::string WriteLocalConstsRecord(const TLocalConstsRecord& Record);
std::string WriteScriptFilesRecord(const TScriptFilesRecord& Record);
std::string WritePackagesConfigRecord(const std::vector<TPackageRecord>& Record);
// A text list is a count followed by its texts: "en" and "de" take 4 + 6 + 6 = 16 bytes.
std::string WriteLocalesRecord(const std::vector<std::string>& Record);

// The entry name of a record: the byte 0x01 followed by the record name.
std::string CatalogRecordEntryName(std::string_view RecordName);

} // namespace ombrel
