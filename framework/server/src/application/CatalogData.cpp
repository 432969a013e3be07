/*
 * Resolves and caches the service connectors that catalog items point to, and derives item state
 * from stored metadata. Connector getters look up a GUID in the catalog, fall back to its default
 * database connector and keep the pointer for later calls. Query items rebuild their SQL from
 * INI-style text, while resource items hold or borrow a byte block and compute an ETag for smaller
 * ones.
 */
#include <ombrel/server/CatalogData.h>

#include <ombrel/server/Catalog.h>
#include <ombrel/server/DocumentServices.h>
#include <ombrel/runtime/Facade.h>
#include <ombrel/ini/IniText.h>

#include <openssl/evp.h>

#include <fstream>

namespace ombrel {

TServiceConnector* TItemData::GetProperty_ServiceConnector() {
    if (auto* Cached = FServiceConnector.load())
        return Cached;
    // Reached only while nothing is cached, so a ServiceConnectorID changed after a successful
    // lookup has no effect here. A null result is not remembered, and the next call searches
    // again.
    TServiceConnector* Connector = Catalog().GetServiceConnectorByGUID(ServiceConnectorID);
    if (!Connector)
        Connector = Catalog().DefaultDBConnector.get();
    FServiceConnector = Connector;
    return Connector;
}

TDatabaseServiceConnector* TItemData::GetProperty_DBServiceConnector() {
    TServiceConnector* Connector = GetProperty_ServiceConnector();
    if (Connector && Connector->InheritsFrom(TDatabaseServiceConnector::StaticClass()))
        return static_cast<TDatabaseServiceConnector*>(Connector);
    // A connector of another kind stays cached for the general getter; only this database view
    // replaces it with the default.
    return Catalog().DefaultDBConnector.get();
}

TBrowserCacheStyle TItemData::GetBrowserCacheStyle() const {
    if (BrowserCachingStyle == bcsForbidden)
        return ccNoStore;
    return AllowProxyCaching ? ccPublic : ccPrivate;
}

// The reference stays valid as Fields grows, because each field is its own heap object. Table
// names are copied now, so a later rename of the table does not reach existing fields.
TDBFieldInfo& TTableData::AddField() {
    auto& Field = *Fields.emplace_back(std::make_unique<TDBFieldInfo>());
    Field.TableName = Name;
    Field.TableSysName = SysName;
    return Field;
}

TDBFieldInfo* TTableData::GetFieldByName(std::string_view FieldName) const {
    for (const auto& f : Fields)
        if (StringsEqual(f->Name, FieldName))
            return f.get();
    return nullptr;
}

TDBFieldInfo* TTableData::GetFieldBysysName(std::string_view FieldSysName) const {
    for (const auto& f : Fields)
        if (StringsEqual(f->SysName, FieldSysName))
            return f.get();
    return nullptr;
}

bool TTableData::HasRelationshipFields() const {
    for (const auto& f : Fields)
        if (f->FieldRelationshipKind != frkNone)
            return true;
    return false;
}

// Replaces UserSQL and SystemSQL on each call; a section without a numeric Count yields an empty
// string.
void TQueryData::InterpretQEB() {
    std::string Text;
    for (const auto& Line : QEB)
        Text += Line + "\n";
    TIniText Ini = TIniText::Parse(Text);
    auto Joined = [&](std::string_view Section) {
        std::string Sql;
        int32_t Count = StrToIntDef(Ini.ReadString(Section, "Count", ""), 0);
        for (int32_t i = 0; i < Count; ++i) {
            std::string Part = Trim(Ini.ReadString(Section, std::to_string(i), ""));
            // Parts are trimmed, so a separator is needed: "SELECT a " and "FROM t" give "SELECT a
            // FROM t". An empty part leaves a trailing space, which this test keeps from doubling.
            if (!Sql.empty() && Sql.back() != ' ')
                Sql += ' ';
            Sql += Part;
        }
        return Sql;
    };
    UserSQL = Joined("$QEB_FULLSQL");
    SystemSQL = Joined("$QEB_SYSTEMSQL");
    // Without the key, IsParametric keeps its earlier value.
    if (auto Parametric = Ini.Read("$QEB_PROPERTIES", "IsParametric"))
        IsParametric = StringsEqual(*Parametric, "true") || *Parametric == "1";
}

TWebDocumentData::TWebDocumentData() : DocGroups(cDocumentGroupLevels) { BrowserCachingStyle = bcsForbidden; }

TWebDocumentData::~TWebDocumentData() = default;

TDatabaseServiceConnector* TWebDocumentData::GetProperty_DBServiceConnector() {
    if (auto* Cached = FDataSourceConnector.load())
        return Cached;
    TServiceConnector* Connector = Catalog().GetServiceConnectorByGUID(DataSourceConnectorID);
    // The type check precedes caching here, so the stored pointer can be returned without another
    // cast.
    auto* Result = Connector && Connector->InheritsFrom(TDatabaseServiceConnector::StaticClass())
                       ? static_cast<TDatabaseServiceConnector*>(Connector)
                       : Catalog().DefaultDBConnector.get();
    FDataSourceConnector = Result;
    return Result;
}

TDocumentGroup& TWebDocumentData::GetProperty_Group(int32_t GroupLevel) {
    // Levels out of range map to group 0 instead of indexing past the end.
    return DocGroups[GroupLevel >= 0 && GroupLevel < static_cast<int32_t>(cDocumentGroupLevels) ? GroupLevel : 0];
}

bool TWebDocumentData::IsAggregateCtrl(std::string_view ControlName) const {
    // Only the text before '=' is compared, so "Total=Sum" matches "Total"; a line without '=' is
    // compared whole.
    for (const auto& Line : AggregateCtrls)
        if (StringsEqual(std::string_view(Line).substr(0, Line.find('=')), ControlName))
            return true;
    return false;
}

std::string ComputeETag(std::string_view Bytes) {
    unsigned char Digest[EVP_MAX_MD_SIZE];
    unsigned int Length = 0;
    EVP_Digest(Bytes.data(), Bytes.size(), Digest, &Length, EVP_md5(), nullptr);
    // Base64 turns every 3 bytes into 4 characters, plus a terminating NUL. The 16-byte MD5 digest
    // becomes 24 characters, and n excludes the NUL.
    unsigned char Text[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
    int n = EVP_EncodeBlock(Text, Digest, static_cast<int>(Length));
    return std::string(reinterpret_cast<const char*>(Text), static_cast<std::size_t>(n));
}

TResourceData::TResourceData(std::string_view AName, std::string_view AFileExt, const void* Data, std::size_t Size,
                             bool SharedMem, TDateTime ALastModified)
    : FileExt(AFileExt), LastModified(ALastModified), FData(Data), FResourceSize(Size), FSharedMem(SharedMem) {
    Name = std::string(AName);
    // Shared data is not copied, so the caller's buffer must outlive this object; otherwise FData
    // is redirected to the private copy.
    if (!FSharedMem) {
        FOwnBytes.assign(static_cast<const char*>(Data), Size);
        FData = FOwnBytes.data();
    }
    if (FResourceSize < cETagSizeLimit)
        FETag = ComputeETag(Bytes());
}

// Binary mode keeps newline bytes untranslated, and an existing file is overwritten.
void TResourceData::SaveToFile(const std::string& FileName) const {
    std::ofstream Out(FileName, std::ios::binary | std::ios::trunc);
    Out.write(static_cast<const char*>(FData), static_cast<std::streamsize>(FResourceSize));
}

} // namespace ombrel
