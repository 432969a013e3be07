// The caches behind server-side document caching: TResponseCache gives each distinct request
// (document and content parameters) a cache file name, keeping at most 1000 names and reusing
// the least recently used; TServerCache reads and writes those files in the server cache folder.
#pragma once

#include <ombrel/runtime/FacadeTypes.h>

#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ombrel {

class THttpRequest;
class THttpServer;

class TResponseCache {
public:
    static constexpr std::size_t MaxEntries = 1000;

    // The key of a request: document name, "(", the parameters that affect the content as
    // name=value joined by "&", ")", the browser's engine id and ".pdf" or ".htm".
    static std::string RequestToString(THttpRequest& Request);
    // The cache file name of the request's key, made on first use ("<instance GUID>_<n>.cache");
    // a new key beyond MaxEntries takes over the name of the least recently used one, whose
    // cache file is deleted then.
    std::string GetRequestFileName(THttpRequest& Request);
    // Action with the request's cache file name (made as by GetRequestFileName), run while the
    // request's key holds that name: a key taking the name over waits until Action is done, so
    // the file Action reads or writes is always the key's own. Action must not use this cache.
    void UseRequestFile(THttpRequest& Request, const std::function<void(const std::string& FileName)>& Action);
    std::size_t Count() const;

private:
    // The key's file name, given on first use; the caller holds FCacheCS.
    const std::string& FileNameOfKey(const std::string& Key);

    struct TResponseCacheItem {
        std::string Key;
        std::string FileName;
        TDateTime LastAccess = 0;
    };
    mutable std::mutex FCacheCS;
    // Most recently used first.
    std::list<TResponseCacheItem> FItems;
    std::unordered_map<std::string, std::list<TResponseCacheItem>::iterator> FCache;
    int32_t FCacheIndex = 0;
};

// Reaches each cache file through the handler's UseCacheFile, so that a response-cache name
// taken over by another request meanwhile is never read or written for this one.
class TServerCache {
public:
    // The file's modification time (UTC), or now when there is no such file.
    TDateTime GetFileTimeStamp(const std::string& FileName);
    // The handler names a cache file that exists and has not expired.
    bool FreshCopyExistsInCache(THttpServer& Server);
    // The cache file (nothing for no name) into the handler's response body.
    void LoadDocumentFromCache(THttpServer& Server);
    // The handler's response body into its cache file.
    void SaveDocumentToCache(THttpServer& Server);

private:
    std::mutex CriticalSection;
};

// The GUID text of this library instance (made once).
const std::string& InstanceGUID();
TResponseCache& ResponseCache();
TServerCache& ServerCache();

} // namespace ombrel
