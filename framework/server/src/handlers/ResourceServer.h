// The handlers of the application's static parts and browser scripts: they find the catalogue
// resource (or a listed file of the framework resource folder) named by the request's file
// name, send it with its MIME type and ETag, and answer a matching If-None-Match with 304.
// Scripts are sent with their localizable constants translated for the request's language and
// with the statements the browser side of the framework expects around them.
#pragma once

#include <ombrel/server/HttpServer.h>

#include <memory>
#include <string>
#include <string_view>

namespace ombrel {

class TResourceData;

// The resource a request names is not there.
class EUnavailableResource : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EUnavailableResource"; }
};

class TAbstractResourceServer : public THttpServer {
public:
    TAbstractResourceServer(THttpRequest& ARequest, THttpResponse& AResponse);
    ~TAbstractResourceServer() override;

    const char* ClassName() const override { return "TAbstractResourceServer"; }
    // Raises EUnavailableResource without a resource; sets the content type and the ETag.
    void Execute() override;
    void HandleException(const std::exception& E) override;
    int32_t GetProperty_CacheMaxAgeValue() override { return 31536000; }
    TDateTime GetProperty_LastModifiedDate() override;
    TBrowserCacheStyle GetProperty_BrowserCacheStyle() override { return ccPrivate; }

    std::string GetResourceETag() const;
    // The "If-None-Match" field is not empty and equals the ETag exactly.
    bool BrowserHasValidCopy();

    TResourceData* ResourceData = nullptr;
    std::string MIMEtype;

protected:
    // The catalogue name of the request's file name ("\" delimiters, no leading one).
    const std::string& LookupName() const { return FLookupName; }
    // Makes the file of that name in the framework resource folder the resource, when the
    // resource folder listing holds the name (nothing else is read from disk).
    void LoadResourceFile(std::string_view Name);
    // Whether the resource is a file this handler loaded (its bytes go with the handler).
    bool ResourceIsOwnFile() const { return FResourceFile && ResourceData == FResourceFile.get(); }

private:
    std::string FLookupName;
    std::unique_ptr<TResourceData> FResourceFile;
};

class TResourceServer : public TAbstractResourceServer {
public:
    TResourceServer(THttpRequest& ARequest, THttpResponse& AResponse);
    const char* ClassName() const override { return "TResourceServer"; }
    void Execute() override;
};

class TScriptServer : public TAbstractResourceServer {
public:
    TScriptServer(THttpRequest& ARequest, THttpResponse& AResponse);
    const char* ClassName() const override { return "TScriptServer"; }
    void Execute() override;
    // A request naming a callback that is no client callback name is refused (status 400).
    bool ValidateRequest() override;
    // Answers with the "$gv_.serverexception" statement; the status stays.
    void HandleException(const std::exception& E) override;

    // The host without its port, "/" and the current base URL without its outer slashes; the
    // configured base URL alone when the Host header is not well formed (IsWellFormedHost).
    std::string ServiceURL();

protected:
    // The callback statement when the request names a callback ("cbf"); empty otherwise.
    std::string CallbackStatement() const;
    // "application/x-javascript" with the catalogue's browser character set.
    void SetScriptContentType();

private:
    void WriteConstantsDeclaration(std::string_view ScriptName);
};

} // namespace ombrel
