/*
 * Holds the application's catalogue: settings, tables, documents, pages and resources, read from a
 * mapped archive and ini files and then looked up by name. Catalog() makes the one instance on
 * first use, and Initialize fills it, archive first, because later steps walk what the archive
 * gave. The indexes hold raw pointers to objects the catalogue owns in separate lists. The base
 * URL may differ per request: DetectCurrentBaseURL chooses it for the calling thread and
 * EndRequestBaseURL drops it.
 */
#include <ombrel/server/Catalog.h>

#include <ombrel/server/DocumentServices.h>
#include <ombrel/runtime/Facade.h>
#include <ombrel/runtime/FrameworkUtils.h>
#include <ombrel/server/HttpClient.h>
#include <ombrel/server/Languages.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/runtime/Processes.h>
#include <ombrel/server/ResourceArchive.h>
#include <ombrel/server/ScriptManager.h>
#include <ombrel/runtime/SystemExt.h>
#include <ombrel/runtime/Voziz.h>
#include <ombrel/server/ServerSettings.h>

#include "DataCatalog.h"
#include "XAppPlugins.h"

#include <dlfcn.h>
#include <algorithm>
#include <atomic>
#include <filesystem>

namespace ombrel {

namespace {

// Not a TLibraryInstance: the catalogue is destroyed at exit too, and its connectors then close
// their database attachments; one left alive at exit left an embedded Firebird database open to
// the process that served it next.
std::mutex gvCatalogLock;
std::unique_ptr<TCatalog> gvCatalog;
std::atomic<TCatalog*> gvCatalogMade{nullptr}; // gvCatalog once made, for the unlocked read

// The base URL chosen for the request this thread serves, when there is one.
thread_local std::string tvRequestBaseURL;
// Only this flag tells whether a base was chosen; while it is false, GetProperty_BaseURL answers
// the catalogue's FBaseURL.
thread_local bool tvHasRequestBaseURL = false;

constexpr const char* cEtcFolder = "/etc/";

// "/" becomes "\", then one leading "\" goes.
std::string NormalizeName(std::string_view Name) {
    // "/css/a.css" becomes "css\a.css". Just one leading backslash goes, so "//a" keeps its
    // second.
    std::string Result = ReplaceString(Name, "/", "\\");
    if (!Result.empty() && Result[0] == '\\')
        Result.erase(0, 1);
    return Result;
}

template <class T>
T* Find(const TCatalogIndex<T>& Index, std::string_view Name) {
    auto Found = Index.find(std::string(Name));
    // Null stands for an unknown name, and the lookups built on this pass it on to their callers.
    return Found == Index.end() ? nullptr : Found->second;
}

// Find under the name NormalizeName gives; only names holding a "/" are copied.
template <class T>
T* FindNormalized(const TCatalogIndex<T>& Index, std::string_view Name) {
    if (Name.find('/') != std::string_view::npos)
        return Find(Index, NormalizeName(Name));
    // Without a "/" in the name, dropping one leading backslash is all that NormalizeName would
    // do.
    if (!Name.empty() && Name[0] == '\\')
        Name.remove_prefix(1);
    return Find(Index, Name);
}

// The hooks ask the catalogue anew at each call, so the answer follows the base URL chosen for the
// calling thread.
std::string BaseURLHook() { return Catalog().GetProperty_BaseURL(); }
std::string BrowserCharSetHook() { return Catalog().XAppBrowserCharSet; }

std::string EtcIniFileName() { return cEtcFolder + TCatalog::GetProperty_ApplicationName() + ".ini"; }

std::string LibraryFolder() {
    // dladdr names the binary that holds the given address. A function of this code therefore
    // leads to the library's own folder, even when another program has loaded it.
    Dl_info Info{};
    if (dladdr(reinterpret_cast<void*>(&EtcIniFileName), &Info) && Info.dli_fname)
        return ExtractFileDir(std::filesystem::absolute(Info.dli_fname).string());
    return {};
}

std::string ExecutableFolder() {
    // With the error code given, a link that cannot be read yields an empty text instead of an
    // exception.
    std::error_code Error;
    auto Self = std::filesystem::read_symlink("/proc/self/exe", Error);
    return Error ? std::string() : Self.parent_path().string();
}

std::string Pair(const std::pair<std::string, std::string>& p) { return p.first + "=" + p.second; }

// Records of an archive entry, read within the entry's bytes; errors name the record.
template <class F>
auto ReadRecord(const TArchiveEntry& Entry, F Read) {
    TRecordCursor Cursor(Entry.Data, Entry.Size);
    try {
        return Read(Cursor);
    } catch (const EArchiveFormatError& E) {
        // Raised again as the same type, so that LoadResourcesFromYPKFile still reports a corrupt
        // archive, now with the record named.
        throw EArchiveFormatError("record " + Entry.Name.substr(1) + ": " + E.Message());
    }
}

} // namespace

// The first differing byte decides after folding, compared unsigned so that bytes above 127 sort
// after ASCII. If one name begins the other, the shorter goes first: "AB" comes before "abc".
// Names that differ only in the case of A to Z are neither less than the other, so an ordered
// container sees one key.
bool TCatalogCaseLess::operator()(std::string_view a, std::string_view b) const {
    // Only A to Z fold, as every case-insensitive comparison of the framework.
    auto Fold = [](char c) { return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char ca = Fold(a[i]), cb = Fold(b[i]);
        if (ca != cb)
            return ca < cb;
    }
    return a.size() < b.size();
}

// Read many times per request: once made, the catalogue is found without the lock.
TCatalog& Catalog() {
    // The acquire pairs with the release below: a thread that sees the pointer also sees the
    // finished object behind it.
    if (TCatalog* Made = gvCatalogMade.load(std::memory_order_acquire))
        return *Made;
    std::lock_guard Lock(gvCatalogLock);
    // Checked again under the lock, as another thread may have made the catalogue while this one
    // waited.
    if (!gvCatalog) {
        // Nothing run from here until the pointer is stored may call Catalog(): it would still
        // find null and then wait for the lock its own thread holds.
        gvCatalog = std::make_unique<TCatalog>();
        SetDataCatalog(&CatalogForData()); // the data layer asks the catalogue from now on
    }
    // Stored last, so that callers without the lock get the catalogue only after the data layer
    // has been given it.
    gvCatalogMade.store(gvCatalog.get(), std::memory_order_release);
    return *gvCatalog;
}

void FreeCatalog() {
    // Declared outside the locked block, so the old catalogue is destroyed after the lock is
    // released. References that Catalog() gave out earlier dangle from then on, so their users
    // must have finished.
    std::unique_ptr<TCatalog> Old;
    {
        std::lock_guard Lock(gvCatalogLock);
        gvCatalogMade.store(nullptr, std::memory_order_release);
        Old.swap(gvCatalog);
    }
}

TCatalog::TCatalog() : DefaultDBConnector(CreateDefaultDBConnector()) {
    // Both hooks go through Catalog(), so they must not be called before this constructor has
    // returned.
    SetBaseURLHook(BaseURLHook);
    SetBrowserCharSetHook(BrowserCharSetHook);
}

TCatalog::~TCatalog() { UnmapArchive(); }

void TCatalog::UnmapArchive() {
    UnmapFileFromMemory(FYPKFileHandle, FYPKMappedSize, FYPKFileBuf);
    // Back to the state without a mapping, so that the destructor does not unmap the same range a
    // second time.
    FYPKFileHandle = -1;
    FYPKMappedSize = 0;
    FYPKFileBuf = nullptr;
}

// ---------------------------------------------------------------- where the application lives

void TCatalog::LoadRoot() {
    // The first source with an answer wins: the ini file under /etc, the environment, the
    // library's folder, then the executable's. For an application named Shop the variable is
    // SHOP_ROOT_DIRECTORY.
    std::string Root = TIniText::Load(EtcIniFileName()).ReadString("Configuration", "RootDirectory", "");
    if (Root.empty())
        Root = GetEnvironmentVariable(UpperCase(GetProperty_ApplicationName()) + "_ROOT_DIRECTORY");
    if (Root.empty())
        Root = LibraryFolder();
    if (Root.empty())
        Root = ExecutableFolder();
    // Paths are made by adding a delimiter and a name to the root, so a trailing one goes; the
    // size test keeps a root of "/" whole.
    if (Root.size() > 1 && Root.back() == PathDelim)
        Root.pop_back();
    fRootDirectory = Root;
    fModuleFileName = XAppType != xtStandAlone ? Root + "/lib" + GetProperty_ApplicationName() + ".so"
                                               : Root + "/" + GetProperty_ApplicationName();
    std::string Lower = LowerCase(Root);
    // Either sign is enough: a system.node file beside the root folder, or a root path holding
    // yarquen/agent with either slash, in upper or lower case.
    FIsSystemApp = FileExists(SystemNodeFileName(Root)) || Lower.find("yarquen\\agent") != std::string::npos ||
                   Lower.find("yarquen/agent") != std::string::npos;
}

const std::string& TCatalog::GetProperty_RootDirectory() {
    // Threads arriving together wait until the one LoadRoot is done. LoadRoot itself must not call
    // this getter, which would wait on the same flag; it works on its local Root instead.
    std::call_once(FRootOnce, [this] { LoadRoot(); });
    return fRootDirectory;
}

const std::string& TCatalog::GetProperty_ModuleFileName() {
    // Called for its effect: LoadRoot sets the module file name along with the root.
    GetProperty_RootDirectory();
    return fModuleFileName;
}

bool TCatalog::GetIsSystemApp() {
    // As above, the flag is only set once LoadRoot has run.
    GetProperty_RootDirectory();
    return FIsSystemApp;
}

std::string TCatalog::GetProperty_LogDirectory() {
    // Fetched before the lock is taken, so the root's loading never runs under FLazyLock.
    std::string Root = GetProperty_RootDirectory();
    std::lock_guard Lock(FLazyLock);
    // A system application logs beside its root folder, others inside it: the root "/srv/app"
    // gives "/srv/Log/" or "/srv/app/Log/".
    if (fLogDirectory.empty())
        fLogDirectory =
            IncludeTrailingPathDelimiter(GetIsSystemApp() ? ExtractFileDir(Root) : Root) + "Log" + PathDelim;
    return fLogDirectory;
}

void TCatalog::SetProperty_LogDirectory(std::string_view Path) {
    std::lock_guard Lock(FLazyLock);
    // A path set before the first read stays, as the default is only made while the field is
    // empty. Setting an empty path brings the default back.
    fLogDirectory = std::string(Path);
}

std::string TCatalog::GetProperty_LanguagesDirectory() {
    return GetProperty_RootDirectory() + PathDelim + "_" + GetProperty_ApplicationName() + "Languages" + PathDelim;
}

std::string TCatalog::GetProperty_NodeID() {
    std::string Root = GetProperty_RootDirectory();
    std::lock_guard Lock(FLazyLock);
    // Only an ID that was found is kept. While there is none, each call reads the node file again,
    // so one written later is picked up.
    if (fNodeID.empty())
        fNodeID = TIniText::Load(SystemNodeFileName(Root)).ReadString("General", "NodeID", "");
    return fNodeID;
}

const std::vector<std::string>& TCatalog::GetProperty_BaseURLs() {
    // Runs once, and the result is final: PublishedBaseURL has to be loaded before the first call
    // to count. The environment and the published URL are asked only when the ini file names no
    // base.
    std::call_once(FBaseURLsOnce, [this] {
        std::string IniName = EtcIniFileName();
        if (FileExists(IniName)) {
            TIniText Ini = TIniText::Load(IniName);
            std::string One = Ini.ReadString("Configuration", "BaseURL", "");
            if (!One.empty())
                fBaseURLs.push_back(One);
            // The numbered entries start at 0 and add to the plain BaseURL: a count of 2 reads
            // BaseURL0 and BaseURL1. A missing count, or one that is no number, reads as 0.
            int32_t Count = StrToIntDef(Ini.ReadString("Configuration", "BaseURLCount", ""), 0);
            for (int32_t i = 0; i < Count; ++i) {
                std::string Url = Ini.ReadString("Configuration", "BaseURL" + std::to_string(i), "");
                if (!Url.empty())
                    fBaseURLs.push_back(Url);
            }
        }
        if (fBaseURLs.empty()) {
            std::string Env = GetEnvironmentVariable(UpperCase(GetProperty_ApplicationName()) + "_BASE_URL");
            if (!Env.empty())
                fBaseURLs.push_back(Env);
            else if (!PublishedBaseURL.empty())
                fBaseURLs.push_back(PublishedBaseURL);
        }
    });
    return fBaseURLs;
}

std::string TCatalog::GetProperty_BaseURL() const { return tvHasRequestBaseURL ? tvRequestBaseURL : FBaseURL; }

void TCatalog::DetectCurrentBaseURL(std::string_view Url) {
    const auto& Bases = GetProperty_BaseURLs();
    // With no base configured the thread gets no choice of its own and keeps using FBaseURL.
    if (Bases.empty())
        return;
    // Only the path takes part in the match; without a "?" the whole URL is taken.
    std::string_view Path = Url.substr(0, Url.find('?'));
    if (!Path.empty() && Path[0] == '/')
        Path.remove_prefix(1);
    tvHasRequestBaseURL = true;
    // This stays the answer when none of the bases matches.
    tvRequestBaseURL = "/";
    for (const auto& Base : Bases) {
        std::string_view Folder = Base;
        if (!Folder.empty() && Folder[0] == '/')
            Folder.remove_prefix(1);
        // A base must match whole path segments: "/shop" fits "/shop" and "/shop/a" but not
        // "/shopping". The first fit wins, so with "/shop" listed before "/shop/eu" the longer
        // base is never chosen.
        if (Path.size() >= Folder.size() && StringsEqual(Path.substr(0, Folder.size()), Folder) &&
            (Path.size() == Folder.size() || Path[Folder.size()] == '/' || Path[Folder.size()] == '?')) {
            // Calling back() is allowed because GetProperty_BaseURLs adds no empty text.
            tvRequestBaseURL = Base.back() == '/' ? Base : Base + "/";
            return;
        }
    }
}

void TCatalog::EndRequestBaseURL() {
    // The choice is kept per thread and outlives the request. Without this, later work on the same
    // thread would still read the old base.
    tvHasRequestBaseURL = false;
    tvRequestBaseURL.clear();
}

std::string TCatalog::ResourceArchiveFileName() {
    return GetProperty_RootDirectory() + PathDelim + GetProperty_ApplicationName() + ".Ypk";
}

std::string TCatalog::ResolveURL(std::string_view Url) const {
    // The order does no harm to the second name: "$servicedomain" does not contain "$domain", as
    // its "$" is followed by "service".
    std::string Result = ReplaceString(Url, "$domain", WebsiteDomainName);
    return ReplaceString(Result, "$servicedomain", WebServiceDomainName);
}

std::string SystemNodeFileName(std::string_view Path) {
    // The file lies beside the given folder, not in it. The trailing delimiter goes first, so
    // "/srv/app/" and "/srv/app" both give "/srv/system.node".
    return ExtractFileDir(ExcludeTrailingPathDelimiter(Path)) + PathDelim + "system.node";
}

void GetSysNodeAcc(std::string_view Path, std::string& UserName, std::string& Password) {
    std::string Node = SystemNodeFileName(Path);
    if (!FileExists(Node))
        return;
    TIniText Ini = TIniText::Load(Node);
    // The present value serves as the default, so a missing key leaves the caller's value as it
    // was, just as a missing file does.
    UserName = Ini.ReadString("General", "WindowsUserName", UserName);
    Password = Ini.ReadString("General", "WindowsPassword", Password);
}

// ---------------------------------------------------------------- start-up

void TCatalog::Initialize() {
    auto& Log = Logger();
    Log.Info("Loading Application Resources (YPK)...");
    // First of all steps: the templates loaded further down need the documents and resources that
    // come from the archive.
    LoadResourcesFromYPKFile();
    Log.Info("Loading Documents catalog data...");
    Log.Info("Loading Service Connectors catalog data...");
    LoadConnectorsCatlogData(ServiceConnectorTypes, ServiceConnectors);
    Log.Info("Loading locales...");
    LoadLocales();
    Log.Info("Loading image bundles...");
    LoadImageBundles();
    Log.Info("Loading localized data...");
    LoadScriptsAndLanguages();
    Log.Info("Scanning resource files...");
    LoadResourceFiles();
    Log.Info("Loading document templates...");
    LoadDocumentTemplates();
    // In other run modes the application's own ini file is not read, so its forwarding, plug-in,
    // limit and upload settings are not applied.
    TRunMode Mode = ServerSettings().GetProperty_ServerMode();
    if (Mode == TRunMode::rmMaster || Mode == TRunMode::rmWorker || Mode == TRunMode::rmDebug ||
        Mode == TRunMode::rmPlugIn) {
        Log.Info("Loading configuration from ini file...");
        LoadConfigFromIniFile();
    }
    Log.Info("Catalog initialization complete");
}

void TCatalog::LoadResourcesFromYPKFile() {
    std::string FileName = ResourceArchiveFileName();
    if (!FileExists(FileName))
        ServerSettings().FailStartup(Format("YPK file \"%s\" not found! The XApp will now terminate", {FileName}));
    // The old mapping goes before the fields are overwritten; afterwards its handle and address
    // would be lost.
    UnmapArchive();
    MapFileIntoMemory(FileName, FYPKFileHandle, FYPKMappedSize, FYPKFileBuf);
    // No address but a size means that the mapping failed. An empty file has size 0 and goes on to
    // the entry reader, which decides about it.
    if (!FYPKFileBuf && FYPKMappedSize != 0)
        ServerSettings().FailStartup(Format("YPK file \"%s\" cannot be read! The XApp will now terminate", {FileName}));
    try {
        LoadArchiveEntries(FYPKFileBuf, FYPKFileBuf ? FYPKMappedSize : 0, FileName);
    } catch (const EArchiveFormatError& E) {
        ServerSettings().FailStartup(
            Format("YPK file \"%s\" is corrupt (%s)! The XApp will now terminate", {FileName, E.Message()}));
    }
}

void TCatalog::LoadArchiveEntries(const void* Data, std::size_t Size, std::string_view) {
    std::vector<TArchiveEntry> Entries = ReadArchiveEntries(Data, Size);
    // One time for the whole load: each resource gets it as its modification time, so the times do
    // not come from the archive.
    TDateTime LoadStart = Now();
    // This mode needs the global record alone: entries before it are skipped and the loop ends
    // right after it.
    bool ApacheCmd = GetServerMode() == TRunMode::rmApacheCmd;
    for (const auto& Entry : Entries) {
        const std::string& Name = Entry.Name;
        auto IsRecord = [&](const char* RecordName) { return Name == CatalogRecordEntryName(RecordName); };
        if (IsRecord(cGlobalCatalogName)) {
            ApplyGlobalRecord(ReadRecord(Entry, ReadGlobalCatalogRecord));
            if (ApacheCmd)
                break;
            // Tried as soon as the connector has its settings, so an unreachable database stops
            // the start-up before the remaining entries are read.
            if (RequiresYPD)
                CheckConnectionToDatabase();
        } else if (ApacheCmd) {
            continue;
        } else if (IsRecord(cModuleCatalogName)) {
            Logger().Info("Loading Modules catalog data...");
            for (const auto& m : ReadRecord(Entry, ReadModuleCatalogRecord)) {
                auto& Module = AddModule(m.Name);
                Module.ServiceConnectorID = m.ServiceConnectorID;
                Module.IsStatic = m.IsStatic;
                Module.ModuleKind = m.ModuleKind;
                Module.UserDefined = m.UserDefined;
            }
        } else if (IsRecord(cTableCatalogName)) {
            Logger().Info("Loading Table/Query catalog data...");
            ApplyTableCatalog(ReadRecord(Entry, ReadTableCatalogRecord));
        } else if (IsRecord(cDocumentCatalogName)) {
            auto Documents = ReadRecord(Entry, ReadDocumentCatalogRecord);
            // Forms and reports share one record layout; the flag decides which index a document
            // enters.
            ApplyDocuments(Documents.Forms, true);
            ApplyDocuments(Documents.Reports, false);
        } else if (IsRecord(cPageCatalogName)) {
            for (const auto& p : ReadRecord(Entry, ReadPageCatalogRecord)) {
                auto Page = std::make_unique<TPageData>();
                Page->Name = p.Name;
                Page->State = p.State;
                Page->Params = p.Params;
                Page->WebDocName = p.WebDocName;
                Page->Title = p.Title;
                Page->Description = p.Description;
                Page->Width = p.Width;
                Page->SEOIndexURL = p.SEOIndexURL;
                Page->SEOIndexLinks = p.SEOIndexLinks;
                Page->SEOAllowArchive = p.SEOAllowArchive;
                Page->SEOAllowODP = p.SEOAllowODP;
                Page->URLs = p.URLs;
                Page->URLMasks = p.URLMasks;
                Page->BuildUrlMask();
                Page->BuildSubformsList();
                // The raw pointers are taken before the move below, which leaves Page null. The
                // object itself stays at its address, now held by FOwnedItems.
                PageList.emplace(Page->Name, Page.get());
                PageDataList.push_back(Page.get());
                FOwnedItems.push_back(std::move(Page));
            }
        } else if (IsRecord(cXAppGUIDName)) {
            XAppGUID = ReadRecord(Entry, ReadXAppGUIDRecord);
        } else if (IsRecord(cThemeDataName)) {
            for (auto& t : ReadRecord(Entry, ReadThemeDataRecord))
                AvailableThemes.push_back(std::make_unique<TTheme>(TTheme{t.Name, t.Lines}));
        } else if (IsRecord(cJavaScriptFilesInfoName)) {
            ScriptFiles = ReadRecord(Entry, ReadScriptFilesRecord);
        } else if (IsRecord(cPackagesConfigName)) {
            for (const auto& p : ReadRecord(Entry, ReadPackagesConfigRecord)) {
                // A package without pairs gets no entry, so PackageConfig can answer null for it.
                if (p.Pairs.empty())
                    continue;
                // Several records with the same package ID add up, in archive order.
                auto& Lines = FPackageConfigs[p.PackageID];
                for (const auto& Line : p.Pairs)
                    Lines.push_back(Pair(Line));
            }
        } else if (IsRecord(cLocalesName)) {
            // Replaces the whole list, unlike the themes above, which are appended.
            Locales = ReadRecord(Entry, ReadLocalesRecord);
        } else if (Name.rfind(CatalogRecordEntryName(cLocalConstsBrowserPrefix), 0) == 0) {
            LocalConstsBrowser.push_back(ReadRecord(Entry, ReadLocalConstsRecord));
        } else {
            // Whatever no branch above has claimed counts as a resource, so a new kind of record
            // needs its own test before this point.
            AddResource(Name, Entry.Extension, Entry.Data, Entry.Size, LoadStart);
        }
    }
}

void TCatalog::ApplyGlobalRecord(const TGlobalCatalogRecord& r) {
    // Bound to the stored root, which LoadRoot sets once, so the reference stays good for the
    // whole method.
    const std::string& Root = GetProperty_RootDirectory();
    XAppTitle = r.Title;
    XAppBrowserCharSet = r.BrowserCharSet;
    PDFTextCharset() = r.BrowserCharSet;
    // A stored number outside the enumeration reads as stand-alone instead of becoming a value
    // without a name.
    XAppType =
        r.AppType >= xtStandAlone && r.AppType <= xtApachePlugin ? static_cast<TXAppType>(r.AppType) : xtStandAlone;
    auto& Db = *DefaultDBConnector;
    Db.DBName = r.DBName;
    // Host and root folder in one text: the root "/srv/app" gives "localhost:/srv/app".
    Db.DBLocation = "localhost:" + Root;
    // Without these details the connector keeps the values that CreateDefaultDBConnector gave it.
    if (r.HasDBDetails) {
        Db.DBDriverID = r.DBDriverID;
        Db.DBUserID = r.DBUserID;
        Db.DBPassword = r.DBPassword;
        Db.DBConnectionString = r.DBConnectionString;
        Db.DBNeedToSetDir = r.DBNeedToSetDir;
        Db.DBIdentifierLeftQuote = r.DBIdentifierLeftQuote;
        Db.DBIdentifierRightQuote = r.DBIdentifierRightQuote;
        Db.DBParameterLeftQuote = r.DBParameterLeftQuote;
        Db.DBParameterRightQuote = r.DBParameterRightQuote;
        Db.DBCharSet = r.DBCharSet;
    }
    DefaultPageName = r.DefaultPageName;
    DefaultiPhonePage = r.DefaultiPhonePage;
    DefaultiPadPage = r.DefaultiPadPage;
    DefaultMobilePage = r.DefaultMobilePage;
    UseFormAsDefaultPage = r.UseFormAsDefaultPage;
    UseIPhonePage = r.UseIPhonePage;
    UseIPadPage = r.UseIPadPage;
    UseMobilePage = r.UseMobilePage;
    EncryptDataInTransit = r.EncryptDataInTransit;
    LogoutIfIdle = r.LogoutIfIdle;
    UseCompression = r.UseCompression;
    ResourcesPackaged = r.ResourcesPackaged;
    CertificateFile = r.CertificateFile;
    CertificateKeyFile = r.CertificateKeyFile;
    IdleTimeBeforeLogout = r.IdleTimeBeforeLogout;
    HttpPort = r.HttpPort;
    HttpsPort = r.HttpsPort;
    Background = r.Background;
    // The range starts at paRight because paLeft is the fallback anyway, for its own number as for
    // an unknown one.
    WebPageAlignment = r.PageAlignment >= paRight && r.PageAlignment <= paHStretched
                           ? static_cast<TWebPageAlignment>(r.PageAlignment)
                           : paLeft;
    LogStartupSteps = r.LogStartupSteps;
    PageMargins = r.PageMargins;
    IE6Support = r.IE6Support;
    for (const auto& [MimeType, Extension] : r.MIMETypes)
        AddMIMEType(MimeType, Extension);
    PublishedBaseURL = r.PublishedBaseURL;
    DefaultTheme = r.DefaultTheme;
    // Added one at a time, because AddHTMLHeader drops a line that is already in the list.
    for (const auto& Line : r.HTMLHeaders)
        AddHTMLHeader(Line);
    CompilerVersion = r.CompilerVersion;
    RequiresYPD = r.RequiresDatabase;
    XAppVersionAvailable = r.VersionAvailable;
    if (r.VersionAvailable)
        XAppVersion = {r.Version[0], r.Version[1], r.Version[2], r.Version[3]};
    EnableAnimations = r.EnableAnimations;
    EnableScreenDimming = r.EnableScreenDimming;
    SharedFrameworkURL = r.SharedFrameworkURL;

    // Runs after the record's own database details, so an account in system.node replaces them.
    GetSysNodeAcc(Root, Db.DBUserID, Db.DBPassword);
    URLRoot = Root;
    DefaultLanguage = "en";
    FBaseURL = "/";
    // Reads the application type and the published URL, so both must be set by now. "shop",
    // "/shop" and "/shop/" all give "/shop/"; a stand-alone or system application stays at "/".
    if ((XAppType == xtIISPlugin || XAppType == xtApachePlugin) && !GetIsSystemApp() && !PublishedBaseURL.empty()) {
        std::string Url = PublishedBaseURL[0] == '/' ? PublishedBaseURL.substr(1) : PublishedBaseURL;
        FBaseURL += Url;
        if (FBaseURL.back() != '/')
            FBaseURL += '/';
    }
}

// Turns the archive's table and query records into catalogue objects. Each one is filled
// completely before it enters an index, so an unknown data type that raises midway leaves no
// half-read table behind.
void TCatalog::ApplyTableCatalog(const TTableCatalogRecord& Record) {
    auto AddFields = [](TTableData& Table, const std::vector<TFieldRecord>& Fields) {
        for (const auto& f : Fields) {
            // Checked before the cast, against the number of known type names. The error reaches
            // LoadResourcesFromYPKFile, which reports the archive as corrupt.
            if (f.DataType < 0 || f.DataType >= static_cast<int32_t>(cGenericDBDataTypeStrings.size()))
                throw EArchiveFormatError(
                    Format("field %s of %s has the unknown data type %d", {f.Name, Table.Name, f.DataType}));
            auto& Field = Table.AddField();
            Field.Name = f.Name;
            Field.SysName = f.SysName;
            Field.OriginalName = f.OriginalName;
            Field.IsKeyField = f.IsKeyField;
            Field.DataType = static_cast<TGenericDBDataType>(f.DataType);
            Field.Format = f.Format;
            Field.DefaultValue = f.DefaultValue;
            // A number that is neither a relationship nor a lookup reads as no relationship.
            Field.FieldRelationshipKind = f.RelationshipKind == frkRelationship || f.RelationshipKind == frkLookup
                                              ? static_cast<TFieldRelationshipKind>(f.RelationshipKind)
                                              : frkNone;
            Field.RelatedTable = f.RelatedTable;
            Field.RelatedKeyField = f.RelatedKeyField;
            Field.RelatedLabelField = f.RelatedLabelField;
            // The prefix counts in any case: "yrq$id" marks a system field as "YRQ$ID" does.
            Field.SystemField = UpperCase(f.Name).rfind("YRQ$", 0) == 0;
            // Fields without these details keep the defaults of a new field.
            if (f.HasBlobDetails) {
                Field.BlobIsEmbedded = f.BlobIsEmbedded;
                Field.BlobPath = f.BlobPath;
                Field.BrowserCachingStyle = BrowserCachingFromStored(f.BrowserCaching);
                Field.AllowProxyCaching = f.AllowProxyCaching;
                Field.LifeTimeInServerCache = f.LifeTimeInServerCache;
            }
        }
    };
    for (const auto& t : Record.Tables) {
        auto Table = std::make_unique<TTableData>();
        Table->Name = t.Name;
        Table->SysName = t.SysName;
        Table->OriginalName = t.OriginalName;
        Table->ServiceConnectorID = t.ServiceConnectorID;
        AddFields(*Table, t.Fields);
        for (const auto& p : t.ParamDefaults)
            Table->ParamDefaults.push_back(Pair(p));
        // Not stored in the archive but derived: a table with at least one parameter default is
        // parametric.
        Table->IsParametric = !t.ParamDefaults.empty();
        TableList.emplace(Table->Name, Table.get());
        // A second index over the same objects, used by GetTableBySysName.
        SysNameTableList.emplace(Table->SysName, Table.get());
        TableDataList.push_back(Table.get());
        FOwnedItems.push_back(std::move(Table));
    }
    for (const auto& q : Record.Queries) {
        auto Query = std::make_unique<TQueryData>();
        Query->Name = q.Name;
        Query->SysName = q.SysName;
        Query->ServiceConnectorID = q.ServiceConnectorID;
        // Queries take the same path as tables here, since a TQueryData is also a TTableData.
        AddFields(*Query, q.Fields);
        Query->BaseTables = q.BaseTables;
        Query->BaseFields = q.BaseFields;
        for (const auto& p : q.ParamDefaults)
            Query->ParamDefaults.push_back(Pair(p));
        Query->IsParametric = !q.ParamDefaults.empty();
        Query->IsPassThrough = q.IsPassThrough;
        Query->QEB = q.QEB;
        Query->KeyFields = q.KeyFields;
        Query->InterpretQEB();
        // Queries enter the index by name only, so GetTableBySysName does not find them.
        QueryList.emplace(Query->Name, Query.get());
        QueryDataList.push_back(Query.get());
        FOwnedItems.push_back(std::move(Query));
    }
}

void TCatalog::ApplyDocuments(const std::vector<TDocumentRecord>& Records, bool Forms) {
    for (const auto& d : Records) {
        // AddForm and AddReport register the document and give back a reference, through which the
        // rest is filled in.
        TWebDocumentData& Doc =
            Forms ? static_cast<TWebDocumentData&>(AddForm(d.Name)) : static_cast<TWebDocumentData&>(AddReport(d.Name));
        Doc.ServiceConnectorID = d.ServiceConnectorID;
        Doc.DataSourceConnectorID = d.DataSourceConnectorID;
        Doc.TemplateName = d.TemplateName;
        Doc.AllowProxyCaching = d.AllowProxyCaching;
        Doc.LifeTimeInServerCache = d.LifeTimeInServerCache;
        Doc.BrowserCachingStyle = BrowserCachingFromStored(d.BrowserCaching);
        // Every level is assigned, and one the record leaves out is reset to an empty group, so a
        // group's index always equals its level.
        for (std::size_t Level = 0; Level < cDocumentGroupLevels; ++Level) {
            const auto& g = d.Groups[Level];
            Doc.DocGroups[Level] =
                g.Present ? TDocumentGroup{g.DataField, g.SortType, g.ShowHeaderFooter, g.KeepTogether, g.Expression}
                          : TDocumentGroup{};
        }
        Doc.AggregateCtrls = d.AggregateCtrls;
        Doc.ComplexCtrls = d.ComplexCtrls;
        for (const auto& p : d.Parameters) {
            auto Parameter = std::make_unique<TWebParameter>();
            // A stored kind outside the known range reads as a user parameter.
            Parameter->ParamKind =
                p.Kind >= pkSystem && p.Kind <= pkQuery ? static_cast<TParameterKind>(p.Kind) : pkUser;
            Parameter->Name = p.Name;
            Parameter->DataType = p.DataType;
            Parameter->InOut = p.InOut;
            Parameter->Value = p.Value;
            Doc.Parameters.push_back(std::move(Parameter));
        }
    }
}

void TCatalog::AddResource(const std::string& Name, const std::string& Extension, const uint8_t* Data, std::size_t Size,
                           TDateTime LastModified) {
    // A leading mark sets a module's browser debug copy apart from the normal one.
    bool Debug = !Name.empty() && Name[0] == cDebugModuleMark;
    // The mark is cut from the key, so both copies go by the same name, each in its own index.
    // That is why GetProperty_BrowserDebugModule and GetProperty_ResourceData take the same text.
    std::string Key = Debug ? Name.substr(1) : Name;
    auto Resource = std::make_unique<TResourceData>(Key, Extension, Data, Size, true, LastModified);
    if (Debug) {
        BrowserDebugModuleList.emplace(Key, Resource.get());
    } else {
        // Only normal resources enter the list of all resources; debug copies are reached through
        // their own index.
        ResourceList.emplace(Key, Resource.get());
        ResourceDataList.push_back(Resource.get());
    }
    FOwnedItems.push_back(std::move(Resource));
}

void TCatalog::AddMIMEType(std::string_view MimeType, std::string_view Extension) {
    // The extension comes first in TMIMEType, the reverse of this method's parameters.
    auto Type = std::make_unique<TMIMEType>(TMIMEType{std::string(Extension), std::string(MimeType)});
    MIMETypeList.emplace(Type->Extension, Type.get());
    MIMETypes.push_back(Type.get());
    FOwnedMIMETypes.push_back(std::move(Type));
}

void TCatalog::CheckConnectionToDatabase() {
    try {
        auto Connection = DefaultDBConnector->CreateConnection();
        // A trial only: the connection is opened, asked whether it is up, and closed again.
        Connection->SetProperty_Connected(true);
        if (!Connection->GetProperty_Connected())
            ServerSettings().FailStartup(
                "Unable to connect to the Firebird database server; the XApp will now terminate");
        Connection->SetProperty_Connected(false);
    } catch (const EXAppStartupFailure&) {
        // A start-up failure from inside the block goes on unchanged; the general handler below
        // would wrap its message in a second one.
        throw;
    } catch (const std::exception& E) {
        ServerSettings().FailStartup(
            Format("Unable to connect to the Firebird database server; the XApp will now terminate. %s - %s",
                   {ExceptionClassName(E), ExceptionMessage(E)}));
    }
}

void TCatalog::LoadResourceFiles() {
    namespace fs = std::filesystem;
    fs::path Folder = ServerSettings().GetYarquenResourceFolder();
    std::error_code Error;
    // With the error code given, a missing folder raises nothing and adds no files.
    if (!fs::is_directory(Folder, Error))
        return;
    // An error while stepping ends the scan quietly, and the files found so far stay listed.
    for (auto It = fs::recursive_directory_iterator(Folder, Error); !Error && It != fs::recursive_directory_iterator();
         It.increment(Error)) {
        if (!It->is_regular_file(Error))
            continue;
        std::string Relative;
        // The parts are joined with backslashes, the form resource names have in the catalogue:
        // "css/site/a.css" is stored as "css\site\a.css".
        for (const auto& Part : fs::relative(It->path(), Folder, Error)) {
            if (!Relative.empty())
                Relative += '\\';
            Relative += Part.string();
        }
        ResourceFiles[Relative] = true;
    }
}

void TCatalog::LoadDocumentTemplates() {
    TDocumentTemplateLoader Loader = DocumentTemplateLoader();
    // Without a registered loader the documents stay without templates, which is no error here.
    if (!Loader)
        return;
    for (auto* Doc : WebDocs) {
        // A document whose template is not among the resources is passed over.
        auto* Resource = GetProperty_ResourceData(Doc->TemplateName);
        // The loader gets the name without its extension: "Invoice.htm" is passed as "Invoice".
        if (Resource)
            Doc->Template = Loader(*Doc, ChangeFileExt(Doc->TemplateName, ""), Resource->Bytes());
    }
}

void TCatalog::LoadConfigFromIniFile() {
    // Reset before the file test, so that a missing ini file leaves no plug-ins switched on.
    HasPlugins = false;
    std::string FileName = GetProperty_RootDirectory() + PathDelim + GetProperty_ApplicationName() + ".ini";
    if (!FileExists(FileName))
        return;
    TIniText Ini = TIniText::Load(FileName);
    // Emptied first, so that reading the file again does not double the entries; the same holds
    // for ProxyTargets.
    WebForwardingTable.clear();
    for (const auto& Line : Ini.Section("WebForwarding"))
        WebForwardingTable.push_back(Pair(Line));
    XAppPlugIns = std::make_unique<TXAppPlugins>();
    HasPlugins = XAppPlugIns->AddFromIni(Ini) > 0;
    for (const auto& [Kind, Limit] : Ini.Section("PostLimits"))
        PostLimits.AddLimit(Kind, StrToIntDef(Limit, 0));
    ProxyTargets.clear();
    // Only the values count here; the keys are dropped, while WebForwarding keeps both.
    for (const auto& Line : Ini.Section("ProxyTargets"))
        ProxyTargets.push_back(Line.second);
    UploadFolder = Ini.ReadString("Uploads", "Folder", "");
    DebugConsole = StringsEqual(Trim(Ini.ReadString("Debug", "Console", "false")), "true");
    // A fresh object supplies the defaults: a missing number, or a text that is none, leaves its
    // value in place.
    THttpClientSettings Client;
    Client.ReadTimeout = StrToIntDef(Ini.ReadString("HttpClient", "ReadTimeout", ""), Client.ReadTimeout);
    Client.ConnectTimeout = StrToIntDef(Ini.ReadString("HttpClient", "ConnectTimeout", ""), Client.ConnectTimeout);
    Client.CAFile = Ini.ReadString("HttpClient", "CAFile", "");
    Client.MaxReplySize =
        StrToIntDef(Ini.ReadString("HttpClient", "MaxReplySize", ""), static_cast<int32_t>(Client.MaxReplySize));
    // A negative number is raised to 0.
    Client.MaxIdleConnections =
        std::max(StrToIntDef(Ini.ReadString("HttpClient", "MaxIdleConnections", ""), Client.MaxIdleConnections), 0);
    // Handed over once all values are read, so no half-filled settings are ever passed on.
    SetHttpClientSettings(Client);
}

// ---------------------------------------------------------------- lookups

TResourceData* TCatalog::GetProperty_ResourceData(std::string_view Name) const {
    // Takes either slash and an optional leading one: "/css/a.css" and "css\a.css" find the same
    // resource.
    return FindNormalized(ResourceList, Name);
}
TResourceData* TCatalog::GetProperty_BrowserDebugModule(std::string_view Name) const {
    return FindNormalized(BrowserDebugModuleList, Name);
}
TReportData* TCatalog::GetProperty_ReportData(std::string_view Name) const { return FindNormalized(ReportList, Name); }
TFormData* TCatalog::GetProperty_FormData(std::string_view Name) const { return FindNormalized(FormList, Name); }
TWebDocumentData* TCatalog::GetProperty_DocumentData(std::string_view Name) const {
    // A report hides a form of the same name.
    if (auto* Report = GetProperty_ReportData(Name))
        return Report;
    return GetProperty_FormData(Name);
}
TTableData* TCatalog::GetProperty_TableData(std::string_view Name) const { return FindNormalized(TableList, Name); }
TQueryData* TCatalog::GetProperty_QueryData(std::string_view Name) const { return FindNormalized(QueryList, Name); }
TTableData* TCatalog::GetProperty_DatasetData(std::string_view Name) const {
    // Tables are asked before queries, so a table hides a query of the same name.
    if (auto* Table = GetProperty_TableData(Name))
        return Table;
    return GetProperty_QueryData(Name);
}
// Module names are looked up as given, with no change of slashes.
TModuleData* TCatalog::GetProperty_ModuleData(std::string_view Name) const { return Find(ModuleList, Name); }

TPageData* TCatalog::GetProperty_PageData(std::string_view Name) const {
    // Unlike the other names, a page name keeps its "/", and only one leading backslash is
    // dropped.
    if (!Name.empty() && Name[0] == '\\')
        Name.remove_prefix(1);
    return Find(PageList, Name);
}

TTheme* TCatalog::GetProperty_Theme(std::string_view Name) const {
    std::string Normal = NormalizeName(Name);
    // The themes have no index, so the list is walked and the first match wins.
    for (const auto& Theme : AvailableThemes)
        if (StringsEqual(Theme->Name, Normal))
            return Theme.get();
    return nullptr;
}

TTableData* TCatalog::GetTableBySysName(std::string_view SysName) const { return Find(SysNameTableList, SysName); }

TDBFieldInfo* TCatalog::GetTableFieldByName(std::string_view Table, std::string_view Field) const {
    auto* t = GetProperty_TableData(Table);
    return t ? t->GetFieldByName(Field) : nullptr;
}

TDBFieldInfo* TCatalog::GetTableFieldBySysName(std::string_view TableSysName, std::string_view FieldSysName) const {
    auto* t = GetTableBySysName(TableSysName);
    return t ? t->GetFieldBysysName(FieldSysName) : nullptr;
}

std::string TCatalog::GetMIMEType(std::string_view Extension) const {
    auto* Type = Find(MIMETypeList, Extension);
    // An unknown extension gives an empty text; the file server then sends no Content-Type, as
    // Compose leaves out an empty one.
    return Type ? Type->MimeType : std::string();
}

TServiceConnector* TCatalog::GetServiceConnectorByGUID(std::string_view ID) const {
    for (int32_t i = 0; i < ServiceConnectors.GetProperty_Count(); ++i)
        if (TServiceConnector* Connector = ServiceConnectors.GetItems(i); Connector->ConnectorID == ID)
            return Connector;
    return nullptr;
}

TPageData* TCatalog::DefaultPage() const {
    // Null has two meanings here: a form serves as the default page, or no page has the configured
    // name.
    return UseFormAsDefaultPage ? nullptr : GetProperty_PageData(DefaultPageName);
}

bool TCatalog::ResourceFileExists(std::string_view RelativePath) const {
    // The path is not normalised, so it must be relative and written with backslashes, as
    // LoadResourceFiles stores it.
    return ResourceFiles.count(std::string(RelativePath)) > 0;
}

const std::vector<std::string>* TCatalog::PackageConfig(std::string_view PackageID) const {
    auto Found = FPackageConfigs.find(std::string(PackageID));
    // The pointer leads into the catalogue's own map, so the caller must not free it.
    return Found == FPackageConfigs.end() ? nullptr : &Found->second;
}

TModuleData& TCatalog::AddModule(std::string_view Name) {
    auto Module = std::make_unique<TModuleData>();
    // The name is set before the index entry is made, because the entry's key is copied from it.
    Module->Name = std::string(Name);
    // The reference stays valid after the move at the end, which hands over ownership but does not
    // move the object.
    auto& Ref = *Module;
    ModuleList.emplace(Ref.Name, &Ref);
    ModuleDataList.push_back(&Ref);
    FOwnedItems.push_back(std::move(Module));
    return Ref;
}

TFormData& TCatalog::AddForm(std::string_view Name) {
    auto Form = std::make_unique<TFormData>();
    Form->Name = std::string(Name);
    auto& Ref = *Form;
    FormList.emplace(Ref.Name, &Ref);
    // WebDocs holds forms and reports together, which lets LoadDocumentTemplates walk both in one
    // pass.
    WebDocs.push_back(&Ref);
    FOwnedItems.push_back(std::move(Form));
    return Ref;
}

TReportData& TCatalog::AddReport(std::string_view Name) {
    auto Report = std::make_unique<TReportData>();
    Report->Name = std::string(Name);
    auto& Ref = *Report;
    ReportList.emplace(Ref.Name, &Ref);
    WebDocs.push_back(&Ref);
    FOwnedItems.push_back(std::move(Report));
    return Ref;
}

void TCatalog::AddHTMLHeader(std::string_view Line) {
    // A repeated line is dropped and the first keeps its place. The comparison is exact, so lines
    // that differ in case or spacing both stay.
    for (const auto& Header : HTMLHeaders)
        if (Header == Line)
            return;
    HTMLHeaders.emplace_back(Line);
}

} // namespace ombrel
