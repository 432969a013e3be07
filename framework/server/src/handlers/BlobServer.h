// The handler of blob requests (cls=blob): it reads one blob column of one row of a catalogued
// table, chosen by the URL parameters DS (table), CN (column), KN (key column) and KV (key
// value), and answers with its bytes and content type. A file-container column on a connector
// that keeps linked documents is answered with the container's file.
#pragma once

#include <ombrel/server/HttpServer.h>

#include <string>
#include <string_view>

namespace ombrel {

class TDBFieldInfo;

class TBlobServer : public THttpServer {
public:
    TBlobServer(THttpRequest& ARequest, THttpResponse& AResponse);

    const char* ClassName() const override { return "TBlobServer"; }
    // Nothing is answered without a catalogued table on a connector with record sets; a key or
    // blob column the catalogue does not describe for the table raises.
    void Execute() override;
    // Status 500.
    void HandleException(const std::exception& E) override;
    TDateTime GetProperty_LastModifiedDate() override { return fLastModifiedDate; }
    TBrowserCacheStyle GetProperty_BrowserCacheStyle() override;
    void DoCheckAccess(std::string_view) override {}
    double FileLifeTimeInCache() override;
    std::string FileNameInCache() override;
    // Blob cache names are made from the request alone: Action gets FileNameInCache.
    void UseCacheFile(const std::function<void(const std::string& FileName)>& Action) override;
    // The image kind of the bytes ("bmp", "jpg", "gif", "png" or empty).
    virtual std::string GetContentType(std::string_view Bytes);

    std::string ColumnName, DataSource, KeyValue, KeyName;
    TDBFieldInfo* FieldInfo = nullptr;
    std::string BlobStream;
    TDateTime fLastModifiedDate = 0;
};

} // namespace ombrel
