/*
 * Answers a blob request by selecting one row by its key, copying the blob column into BlobStream
 * and sending either those bytes or the file held in them. The constructor takes the URL
 * parameters and looks up table and column, and both Execute and the cache methods rely on those
 * results. Either lookup may come back null, which the cache methods tolerate and Execute handles
 * before it uses the pointers.
 */
#include "BlobServer.h"

#include <ombrel/server/Catalog.h>
#include <ombrel/server/DBFileBlob.h>
#include <ombrel/server/DocumentServices.h>
#include <ombrel/runtime/Facade.h>

#include "BlobQuery.h"

namespace ombrel {

TBlobServer::TBlobServer(THttpRequest& ARequest, THttpResponse& AResponse)
    : THttpServer(ARequest, AResponse), ColumnName(ARequest.GetURLParameterValue("CN")),
      DataSource(ARequest.GetURLParameterValue("DS")), KeyValue(ARequest.GetURLParameterValue("KV")),
      KeyName(ARequest.GetURLParameterValue("KN")), fLastModifiedDate(UTCNow()) {
    CatalogData = Catalog().GetTableBySysName(DataSource);
    FieldInfo = Catalog().GetTableFieldBySysName(DataSource, ColumnName);
}

void TBlobServer::Execute() {
    auto* Table = static_cast<TTableData*>(CatalogData);
    if (DataSource.empty() || !Table)
        return;
    TDatabaseServiceConnector* Connector = Table->GetProperty_DBServiceConnector();
    if (!Connector || !(Connector->Capabilities() & CapabilityBit(dcSupportsRecordset)))
        return;
    // Only catalogued columns reach the statement, by the catalogue's names.
    std::string SQL = BlobSelectSQL(*Connector, *Table, KeyName, ColumnName);
    // The key's description is needed again for its data type, which decides how KeyValue is
    // converted.
    const TDBFieldInfo& Key = CataloguedColumn(*Table, KeyName);

    auto Connection = Connector->CreateConnection();
    Connection->SetProperty_Connected(true);
    {
        auto Recordset = Connection->CreateDBRecordset(SQL, Table->Name, false, nullptr);
        if (!Recordset)
            return;
        Recordset->Prepare();
        // The value is bound before the record set is activated, so that the select runs with the
        // key in place.
        BindValueByType(Recordset->ParamByName(Connector->GetSQLParameterID(Key.SysName)), Key.DataType, KeyValue);
        Recordset->SetProperty_Active(true);
        Recordset->First();
        // When no row matches, BlobStream stays empty and the code below still answers, with an
        // empty body.
        if (!Recordset->EOF_())
            Recordset->GetProperty_Field(1).SaveToStream(BlobStream);
    }

    // Answer is a view, not a copy. It may later point into Container.Data, so Container is
    // declared at this level to outlive the append and the size taken for the download.
    std::string_view Answer = BlobStream;
    TDBFileBlob Container(BlobStream, *FieldInfo, false, false);
    if ((Connection->GetProperty_Capabilities() & CapabilityBit(dcSupportLinkedDocuments)) &&
        IsFileContainerType(FieldInfo->DataType)) {
        Container.LoadFromDBField(false);
        fLastModifiedDate = Container.LastModified;
        Response.ContentType = Container.GetMimeContentType();
        Answer = Container.Data;
    } else {
        // For other columns the type is derived from the leading content of the bytes themselves,
        // and the modification date stays at the time the handler was created.
        Response.ContentType = Catalog().GetMIMEType(GetContentType(BlobStream));
    }
    Response.Content.append(Answer);
    if (StringsEqual(Request.GetURLParameterValue("download"), "true"))
        Response.ForceFileDownload(Request.UrlFileName(), static_cast<int64_t>(Answer.size()));
}

void TBlobServer::HandleException(const std::exception&) {
    Response.StatusCode = 500;
    // Content gathered before the failure is dropped, so the error status goes out with an empty
    // body.
    Response.Content.clear();
}

TBrowserCacheStyle TBlobServer::GetProperty_BrowserCacheStyle() {
    // Missing catalogue data counts as forbidden caching; this test also guards the dereference of
    // FieldInfo below.
    if (!FieldInfo || !CatalogData || FieldInfo->BrowserCachingStyle == bcsForbidden)
        return ccNoStore;
    return FieldInfo->AllowProxyCaching ? ccPublic : ccPrivate;
}

// Dividing by the 86400 seconds of a day gives days: 43200 becomes 0.5. An unknown column yields
// 0.
double TBlobServer::FileLifeTimeInCache() { return FieldInfo ? FieldInfo->LifeTimeInServerCache / 86400.0 : 0; }

std::string TBlobServer::FileNameInCache() { return BlobCacheFileName(DataSource, ColumnName, KeyValue); }

void TBlobServer::UseCacheFile(const std::function<void(const std::string& FileName)>& Action) {
    Action(FileNameInCache());
}

std::string TBlobServer::GetContentType(std::string_view Bytes) { return GetImageType(Bytes); }

} // namespace ombrel
