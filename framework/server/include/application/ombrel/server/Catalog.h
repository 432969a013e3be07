// The application catalogue: where the application lives (root directory, module file, log
// folder, base URLs), what it consists of (the records and resources of its resource archive),
// how it is configured (the global record and the application INI file), its database
// connectors, and the lookups every handler uses. One instance, reached through Catalog().
// Threads: Catalog() may be called from any thread; Initialize, its steps, the Add functions and
// the public settings are written on the loading thread before requests run and only read after,
// the lookups may run on any thread, the log directory, node identifier, base URLs and
// navigator images are made once under the catalogue's own lock, and a request's base URL is
// its thread's own.
// Ownership: the catalogue owns its records, connectors, themes, languages and hosted
// applications, and the pointers its lookups return stay valid until FreeCatalog, which only
// library shut-down and tests call.
#pragma once

#include <ombrel/server/CatalogData.h>
#include <ombrel/server/CatalogTypes.h>
#include <ombrel/ini/IniText.h>
#include <ombrel/runtime/Locales.h>
#include <ombrel/server/PostSubmitLimits.h>
#include <ombrel/server/ServiceConnector.h>

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

// A name index compared without regard to case.
template <class T>
using TCatalogIndex = std::map<std::string, T*, TCatalogCaseLess>;

class THTMLHeaderLink;
class THttpRequest;
class TImageBundle;
class TJScriptManager;
class TDataCatalog;
class TXAppPlugIn;
class TXAppPlugins;
class TYarquenLanguages;

struct TVersion {
    int32_t Major = 0, Minor = 0, Release = 0, Build = 0;
};

class TCatalog {
public:
    TCatalog();
    ~TCatalog();
    TCatalog(const TCatalog&) = delete;
    TCatalog& operator=(const TCatalog&) = delete;

    // Start-up: the archive, connectors, resource files, templates and the INI file, in order.
    // A missing or unreadable archive and a failed database check end start-up (logged Fatal).
    void Initialize();

    // --- where the application lives
    static std::string GetProperty_ApplicationName() { return "Ombrel"; }
    const std::string& GetProperty_RootDirectory();
    const std::string& GetProperty_ModuleFileName();
    bool GetIsSystemApp();
    std::string GetProperty_LogDirectory();
    void SetProperty_LogDirectory(std::string_view Path);
    std::string GetProperty_LanguagesDirectory();
    std::string GetProperty_NodeID();
    const std::vector<std::string>& GetProperty_BaseURLs();
    // The base URL for the request on this thread, else the one set when the archive was read.
    std::string GetProperty_BaseURL() const;
    // Chooses this thread's base URL for a request URL; EndRequestBaseURL drops it again.
    void DetectCurrentBaseURL(std::string_view Url);
    static void EndRequestBaseURL();
    std::string ResourceArchiveFileName();
    // Url with "$domain" and "$servicedomain" replaced by the website's and the web service's
    // domain names.
    std::string ResolveURL(std::string_view Url) const;

    // --- lookups (names compared without regard to case; never raise)
    TResourceData* GetProperty_ResourceData(std::string_view Name) const;
    TResourceData* GetProperty_BrowserDebugModule(std::string_view Name) const;
    TReportData* GetProperty_ReportData(std::string_view Name) const;
    TFormData* GetProperty_FormData(std::string_view Name) const;
    TWebDocumentData* GetProperty_DocumentData(std::string_view Name) const;
    TTableData* GetProperty_TableData(std::string_view Name) const;
    TQueryData* GetProperty_QueryData(std::string_view Name) const;
    TTableData* GetProperty_DatasetData(std::string_view Name) const;
    TModuleData* GetProperty_ModuleData(std::string_view Name) const;
    TPageData* GetProperty_PageData(std::string_view Name) const;
    TTheme* GetProperty_Theme(std::string_view Name) const;
    // The locale of that name; the default locale for an empty name.
    TLocaleInfo* GetProperty_LocaleInfo(std::string_view Name) const;
    TImageBundle* GetProperty_ImageBundle(std::string_view Name) const;
    // The image bundle "Navigator_Styles", made from its resource on first use; null while the
    // archive has no such resource.
    TImageBundle* GetProperty_NavigatorImages();
    TTableData* GetTableBySysName(std::string_view SysName) const;
    TDBFieldInfo* GetTableFieldByName(std::string_view Table, std::string_view Field) const;
    TDBFieldInfo* GetTableFieldBySysName(std::string_view TableSysName, std::string_view FieldSysName) const;
    std::string GetMIMEType(std::string_view Extension) const;
    TServiceConnector* GetServiceConnectorByGUID(std::string_view ID) const;
    TPageData* DefaultPage() const;
    bool ResourceFileExists(std::string_view RelativePath) const;
    // The name=value lines stored for a package, or null.
    const std::vector<std::string>* PackageConfig(std::string_view PackageID) const;

    TModuleData& AddModule(std::string_view Name);
    TFormData& AddForm(std::string_view Name);
    TReportData& AddReport(std::string_view Name);
    void AddHTMLHeader(std::string_view Line);

    // --- steps of Initialize, callable on their own
    void LoadResourcesFromYPKFile();
    // The locale files and image bundles among the archive's resources.
    void LoadLocales();
    void LoadImageBundles();
    void LoadResourceFiles();
    void LoadDocumentTemplates();
    void LoadConfigFromIniFile();
    void CheckConnectionToDatabase();
    // The browser script files and the language files (run mode decides which script
    // constants stay).
    void LoadScriptsAndLanguages();
    // The records and resources of archive bytes (the archive is named in errors).
    void LoadArchiveEntries(const void* Data, std::size_t Size, std::string_view ArchiveName);

    // --- hosted applications (from the INI file)
    // The hosted application of the request's host (port removed) or URL folder, or null.
    TXAppPlugIn* GetPluginXApp(THttpRequest& Request) const; // defined with the request (http)
    // The hosted application of a Host header value (its port removed) or URL folder, or null.
    TXAppPlugIn* GetPluginXApp(std::string_view HostHeader, std::string_view Url) const;
    void LoadPlugInXApps();
    void UnloadPlugInXApps();
    std::unique_ptr<TXAppPlugins> XAppPlugIns;

    // --- settings from the global record and the INI file
    std::string DefaultPageName, DefaultiPhonePage, DefaultiPadPage, DefaultMobilePage;
    bool UseFormAsDefaultPage = false, UseIPhonePage = false, UseIPadPage = false, UseMobilePage = false;
    std::string XAppTitle;
    std::string XAppGUID;
    std::string XAppBrowserCharSet = "utf-8";
    std::unique_ptr<TDatabaseServiceConnector> DefaultDBConnector;
    std::string URLRoot;
    bool EncryptDataInTransit = false;
    int32_t IdleTimeBeforeLogout = 0;
    bool LogoutIfIdle = false;
    bool UseCompression = false;
    std::string CertificateFile, CertificateKeyFile;
    int32_t HttpPort = 80, HttpsPort = 443;
    std::vector<std::string> WebForwardingTable; // host=target
    // URL prefixes the proxy handlers may forward to (values of the INI section ProxyTargets).
    std::vector<std::string> ProxyTargets;
    // Where uploaded files are written (INI section Uploads, key Folder); empty: the default.
    std::string UploadFolder;
    // Whether "cls=dbg" hands posted texts to the debug channel (INI section Debug, key Console,
    // "true"); off, it answers 404 and writes nothing.
    bool DebugConsole = false;
    bool LogStartupSteps = false;
    TXAppType XAppType = xtStandAlone;
    // Both lists own and free their items.
    _TServiceConnectorTypeList ServiceConnectorTypes{TServiceConnectorType::StaticClass()};
    _TServiceConnectorList ServiceConnectors{TServiceConnector::StaticClass()};
    std::vector<std::string> HTMLHeaders;
    // The link elements every page's head carries, owned.
    std::vector<std::unique_ptr<THTMLHeaderLink>> HTMLHeaderLinks;
    std::vector<std::unique_ptr<TTheme>> AvailableThemes;
    TPostSubmitLimits PostLimits;
    bool ResourcesPackaged = true;
    std::string DefaultTheme, DefaultLanguage;
    bool IE6Support = true;
    std::string CompilerVersion;
    bool XAppVersionAvailable = false;
    TVersion XAppVersion;
    TBackgroundRecord Background;
    bool EnableAnimations = false, EnableScreenDimming = false;
    std::string SharedFrameworkURL;
    bool HasPlugins = false;
    std::string WebsiteDomainName, WebServiceDomainName;
    TWebPageAlignment WebPageAlignment = paLeft;
    std::array<int32_t, 4> PageMargins{50, 0, 50, 0}; // left, top, right, bottom
    bool RequiresYPD = true;
    std::string PublishedBaseURL;
    std::vector<std::string> Locales;
    std::vector<TLocalConstsRecord> LocalConstsBrowser;
    TScriptFilesRecord ScriptFiles;
    std::unique_ptr<TJScriptManager> JScriptManager;
    std::unique_ptr<TYarquenLanguages> Languages;

    // Records in load order (forms and reports together in WebDocs).
    std::vector<TMIMEType*> MIMETypes;
    std::vector<TModuleData*> ModuleDataList;
    std::vector<TPageData*> PageDataList;
    std::vector<TResourceData*> ResourceDataList;
    std::vector<TWebDocumentData*> WebDocs;
    std::vector<TTableData*> TableDataList;
    std::vector<TQueryData*> QueryDataList;

private:
    void LoadRoot();
    void ApplyGlobalRecord(const TGlobalCatalogRecord& Record);
    void ApplyTableCatalog(const TTableCatalogRecord& Record);
    void ApplyDocuments(const std::vector<TDocumentRecord>& Records, bool Forms);
    void AddResource(const std::string& Name, const std::string& Extension, const uint8_t* Data, std::size_t Size,
                     TDateTime LastModified);
    void AddMIMEType(std::string_view MimeType, std::string_view Extension);
    void UnmapArchive();

    std::vector<std::unique_ptr<TItemData>> FOwnedItems;
    std::vector<std::unique_ptr<TMIMEType>> FOwnedMIMETypes;
    TCatalogIndex<TResourceData> ResourceList, BrowserDebugModuleList;
    TCatalogIndex<TModuleData> ModuleList;
    TCatalogIndex<TReportData> ReportList;
    TCatalogIndex<TFormData> FormList;
    TCatalogIndex<TPageData> PageList;
    TCatalogIndex<TTableData> TableList, SysNameTableList;
    TCatalogIndex<TQueryData> QueryList;
    TCatalogIndex<TMIMEType> MIMETypeList;
    std::map<std::string, bool, TCatalogCaseLess> ResourceFiles;
    std::map<std::string, std::vector<std::string>, TCatalogCaseLess> FPackageConfigs;
    TCatalogIndex<TLocaleInfo> LocaleList;
    TCatalogIndex<TImageBundle> ImageBundleList;
    std::vector<TOwned<TLocaleInfo>> FOwnedLocales;
    std::vector<std::shared_ptr<TImageBundle>> FOwnedImageBundles;
    TLocaleInfo* FDefaultLocale = nullptr;

    std::once_flag FRootOnce;
    std::string fRootDirectory, fModuleFileName;
    bool FIsSystemApp = false;
    std::once_flag FBaseURLsOnce;
    std::vector<std::string> fBaseURLs;
    mutable std::mutex FLazyLock; // log directory, node identifier, navigator images
    std::string fLogDirectory, fNodeID;
    std::shared_ptr<TImageBundle> FNavigatorImages;
    std::string FBaseURL = "/";

    int FYPKFileHandle = -1;
    std::size_t FYPKMappedSize = 0;
    const void* FYPKFileBuf = nullptr;
};

// The one catalogue, created on first use.
TCatalog& Catalog();
// The catalogue as the data layer asks it (DataCatalog.h); installed when the catalogue is made.
const TDataCatalog& CatalogForData();
// Frees the catalogue (library shut-down and tests); the next Catalog() makes a new one.
void FreeCatalog();

// The system node file of a path: "system.node" in the folder above it.
std::string SystemNodeFileName(std::string_view Path);
// Replaces UserName and Password by the system node's "WindowsUserName" and "WindowsPassword"
// (section "General") when the node file exists; a missing key keeps the given value.
void GetSysNodeAcc(std::string_view Path, std::string& UserName, std::string& Password);

} // namespace ombrel
