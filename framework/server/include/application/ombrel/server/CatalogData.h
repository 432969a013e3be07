// The catalogue's records: what the resource archive describes of each module, table, query,
// form, report, page, theme and resource, as the handlers, the data layer and the documents
// read them.
#pragma once

#include <ombrel/server/CatalogRecords.h>
#include <ombrel/server/CatalogTypes.h>
#include <ombrel/server/DBFieldInfo.h>
#include <ombrel/runtime/FacadeTypes.h>
#include <ombrel/server/PageSubforms.h>
#include <ombrel/server/ServiceConnector.h>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

class TItemData {
public:
    virtual ~TItemData() = default;

    std::string Name;
    TBrowserCachingStyle BrowserCachingStyle = bcsAuto;
    bool AllowProxyCaching = false;
    int32_t LifeTimeInServerCache = 0; // seconds
    std::string ServiceConnectorID;

    // The connector ServiceConnectorID names, else the catalogue's default connector; kept once found.
    TServiceConnector* GetProperty_ServiceConnector();
    // That connector when it is a database connector, else the default connector.
    virtual TDatabaseServiceConnector* GetProperty_DBServiceConnector();
    TBrowserCacheStyle GetBrowserCacheStyle() const;

protected:
    std::atomic<TServiceConnector*> FServiceConnector{nullptr};
};

class TTableData : public TItemData {
public:
    std::string SysName, OriginalName;
    std::vector<std::unique_ptr<TDBFieldInfo>> Fields;
    std::vector<std::string> ParamDefaults; // name=value
    bool IsParametric = false;

    // A field carrying this table's Name and SysName, appended.
    TDBFieldInfo& AddField();
    TDBFieldInfo* GetFieldByName(std::string_view FieldName) const;
    TDBFieldInfo* GetFieldBysysName(std::string_view FieldSysName) const;
    bool HasRelationshipFields() const;
};

class TQueryData : public TTableData {
public:
    std::vector<std::string> QEB;
    std::vector<std::string> KeyFields;
    std::string UserSQL, SystemSQL;
    bool IsPassThrough = false;
    std::vector<std::string> BaseTables; // field name=base table
    std::vector<std::string> BaseFields; // field name=base field

    // Fills UserSQL, SystemSQL and IsParametric from the query builder text QEB.
    void InterpretQEB();
};

class TModuleData : public TItemData {
public:
    bool IsStatic = false;
    int32_t ModuleKind = 0;
    bool UserDefined = false;
};

class TDocumentGroup {
public:
    std::string DataField;
    int32_t SortType = 0; // otAscending 0, otDescending 1
    bool ShowHeaderFooter = false;
    int32_t KeepTogether = 0; // gktNone 0, gktWholeGroup 1, gktHearWithFirstBand 2
    std::string Expression;
};

class TURLParameter {
public:
    virtual ~TURLParameter() = default;
    std::string Name, Value;
};

enum TParameterKind : uint8_t { pkSystem = 0, pkUser = 1, pkQuery = 2 };

class TWebParameter : public TURLParameter {
public:
    TParameterKind ParamKind = pkUser;
    std::string DataType, InOut;
};

class TWebDocumentData : public TItemData {
public:
    TWebDocumentData();
    ~TWebDocumentData() override;
    virtual bool IsForm() const = 0;

    TDatabaseServiceConnector* GetProperty_DBServiceConnector() override;
    // The group of a band's level: group header or footer N gives item N, other bands item 0.
    TDocumentGroup& GetProperty_Group(int32_t GroupLevel);
    bool IsAggregateCtrl(std::string_view ControlName) const;

    std::string DataSourceConnectorID;
    std::string TemplateName;
    std::vector<TDocumentGroup> DocGroups; // ten, for the levels 0 to 9
    std::vector<std::unique_ptr<TWebParameter>> Parameters;
    std::vector<std::string> AggregateCtrls, ComplexCtrls;
    std::string XMLObjectType;
    // The template document read at catalogue start (the documents' class, null without the
    // documents or a template) and the class request documents are made of.
    TOwned<TObject> Template;
    TClass DocumentClass = nullptr;

private:
    std::atomic<TDatabaseServiceConnector*> FDataSourceConnector{nullptr};
};

class TFormData : public TWebDocumentData {
public:
    bool IsForm() const override { return true; }
};

class TReportData : public TWebDocumentData {
public:
    bool IsForm() const override { return false; }
};

// A page as the archive describes it; its masks and subforms come with clean URLs.
class TPageData : public TItemData {
public:
    std::string State, Params, WebDocName, Title, Description;
    int32_t Width = 0;
    bool SEOIndexURL = false, SEOIndexLinks = false, SEOAllowArchive = false, SEOAllowODP = false;
    std::vector<std::string> URLs, URLMasks; // URLMasks: each URL's parameter names, "`" between

    // Masks of the page's own name and of each URL: path terms, then parameter names.
    void BuildUrlMask();
    void BuildSubformsList();
    // True when a mask matches the URL terms (path terms without regard to case): PageName
    // becomes the page's name and the parameters after the path terms are appended.
    bool MatchesURL(const std::vector<std::string>& Terms, std::string& PageName, TPageParameterList& Params) const;
    TPageSubform* GetPageSubform(std::string_view Location) const;

    std::vector<std::vector<std::string>> UrlMasks;
    std::vector<int32_t> ParamMaskIndices;
    std::vector<std::unique_ptr<TPageSubform>> Subforms;
};

class TTheme {
public:
    std::string Name;
    std::vector<std::string> Lines;
};

class TMIMEType {
public:
    std::string Extension, MimeType;
};

// Bytes the catalogue serves, with the extension stored beside them and an ETag.
class TResourceData : public TItemData {
public:
    // Shared bytes belong to the archive's mapping; others are copied and kept here.
    TResourceData(std::string_view AName, std::string_view AFileExt, const void* Data, std::size_t Size, bool SharedMem,
                  TDateTime ALastModified);

    const void* GetDataMemory() const { return FData; }
    std::size_t GetDataSize() const { return FResourceSize; }
    const std::string& ETag() const { return FETag; }
    std::string_view Bytes() const { return {static_cast<const char*>(FData), FResourceSize}; }
    void SaveToFile(const std::string& FileName) const;

    std::string FileExt;
    TDateTime LastModified = 0;

private:
    const void* FData;
    std::size_t FResourceSize;
    bool FSharedMem;
    std::string FOwnBytes;
    std::string FETag;
};

// Resources of this size and more get no ETag.
constexpr std::size_t cETagSizeLimit = 1048576;

// Base64 of the MD5 digest of the bytes.
std::string ComputeETag(std::string_view Bytes);

} // namespace ombrel
