// The plain-text description of an archive's catalogue records that ypkpack reads.
//
// Sections name a record (or one item of it); keys are "Key=Value" lines, the value trimmed;
// lines beginning with "#" or ";" are comments. A key marked * may repeat; every other key may
// appear once. Tuples are separated by "|" (the last part takes the rest of the line).
//
//   [GlobalCatalog]  Title, BrowserCharSet, AppType, DBName, DBDriverID, DBUserID, DBPassword,
//                    DBConnectionString, DBNeedToSetDir, DBIdentifierLeftQuote, DBIdentifierRightQuote,
//                    DBParameterLeftQuote, DBParameterRightQuote, DBCharSet (any DB* key but DBName
//                    stores the database details), DefaultPage, DefaultiPhonePage, DefaultiPadPage,
//                    DefaultMobilePage, UseFormAsDefaultPage, UseIPhonePage, UseIPadPage, UseMobilePage,
//                    EncryptDataInTransit, LogoutIfIdle, UseCompression, ResourcesPackaged,
//                    CertificateFile, CertificateKeyFile, IdleTimeBeforeLogout, HttpPort, HttpsPort,
//                    BackgroundColor, BackgroundEffectHeight, BackgroundCustomImage=file|repeat|x|y,
//                    BackgroundTextureImage=file|repeat|x|y|transparency, BackgroundGlareImage (same),
//                    PageAlignment, LogStartupSteps, PageMarginLeft, PageMarginTop, PageMarginRight,
//                    PageMarginBottom, IE6Support, MIME*=type|extension, PublishedBaseURL, DefaultTheme,
//                    HTMLHeader*, CompilerVersion, RequiresDatabase, Version=major.minor.release.build,
//                    EnableAnimations, EnableScreenDimming, SharedFrameworkURL
//   [Module]         ServiceConnectorID, Name, IsStatic, ModuleKind, UserDefined
//   [Table]          Name, SysName, OriginalName, ServiceConnectorID, ParamDefault*=name=value
//   [Query]          Name, SysName, ServiceConnectorID, BaseTable*=field=table, BaseField*=field=field,
//                    ParamDefault*, IsPassThrough, QEB* (one line of the query builder text), KeyField*
//   [Field]          a field of the table or query above: Name, SysName, OriginalName, IsKeyField,
//                    DataType (number or gdt name), Format, DefaultValue, RelationshipKind, RelatedTable,
//                    RelatedKeyField, RelatedLabelField; blob details (any of them stores all):
//                    BlobIsEmbedded, BlobPath, BrowserCaching, AllowProxyCaching, LifeTimeInServerCache
//   [Form], [Report] ServiceConnectorID, DataSourceConnectorID, Name, TemplateName, AllowProxyCaching,
//                    LifeTimeInServerCache, BrowserCaching (default 1),
//                    Group*=level|datafield|sorttype|showheaderfooter|keeptogether|expression,
//                    AggregateCtrl*, ComplexCtrl*, Parameter*=kind|name|datatype|inout|value
//   [Page]           Name, State, Params, WebDocName, Title, Description, Width, SEOIndexURL,
//                    SEOIndexLinks, SEOAllowArchive, SEOAllowODP, URL*, URLMask*
//   [XAppGUID]       GUID
//   [Theme]          Name, Line*
//   [LocalConstsBrowser]  Debug, Release, ScriptName, Start, Length, OriginalName*, UsedName*
//   [Script]         Group (1 or 2), Name, Generic, Dynamic, ServiceProvider, Module*
//   [Package]        ID, Pair*=name=value
//   [Locales]        Locale*
//
// Flags read "true"/"false", "yes"/"no" or "1"/"0".
#pragma once

#include <ombrel/server/CatalogRecords.h>
#include <ombrel/runtime/Exception.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel::ypkpack {

// A description that cannot be read; the message names the line.
class EDescriptionError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EDescriptionError"; }
};

struct TArchiveDescription {
    std::optional<TGlobalCatalogRecord> Global;
    std::vector<TModuleRecord> Modules;
    TTableCatalogRecord Tables;
    TDocumentCatalogRecord Documents;
    std::vector<TPageRecord> Pages;
    std::optional<std::string> XAppGUID;
    std::vector<TThemeRecord> Themes;
    std::vector<TLocalConstsRecord> LocalConsts;
    TScriptFilesRecord Scripts;
    std::vector<TPackageRecord> Packages;
    std::optional<std::vector<std::string>> Locales;
    // Which list records the description names, so an empty one is still written.
    bool HasModules = false, HasTables = false, HasDocuments = false, HasPages = false, HasThemes = false,
         HasScripts = false, HasPackages = false;
};

TArchiveDescription ParseArchiveDescription(std::string_view Text);

} // namespace ombrel::ypkpack
