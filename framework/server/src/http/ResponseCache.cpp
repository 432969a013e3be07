/*
 * Gives requests their cache file names and moves response bodies into and out of those files.
 * TResponseCache keeps its entries in a list ordered by use, with a map from key to list position,
 * both guarded by FCacheCS. TServerCache gets the name inside a UseCacheFile callback and does its
 * file work there under its own CriticalSection, so the name is used only while the callback runs.
 */
#include "ResponseCache.h"

#include <ombrel/runtime/Facade.h>
#include <ombrel/server/HttpServer.h>
#include <ombrel/runtime/SystemExt.h>
#include <ombrel/runtime/Voziz.h>
#include <ombrel/server/ServerSettings.h>

#include <sys/stat.h>
#include <fstream>
#include <iterator>

namespace ombrel {

namespace {

// Requests that differ only in these parameters share one cache file, so a parameter that changes
// the document must not be listed here.
const char* const cNeutralParameters[] = {"cls", "sid", "sbd", "ctx", "cbf", "Format", "DocumentName"};

bool AffectsContent(std::string_view Name) {
    for (const char* Neutral : cNeutralParameters)
        if (StringsEqual(Name, Neutral))
            return false;
    return true;
}

std::string CachePath(const std::string& FileName) { return ServerSettings().YarquenServerCacheFolder() + FileName; }

} // namespace

const std::string& InstanceGUID() {
    static const std::string Text = GUIDToString(GenerateGUID());
    return Text;
}

TResponseCache& ResponseCache() {
    static TResponseCache Cache;
    return Cache;
}

TServerCache& ServerCache() {
    static TServerCache Cache;
    return Cache;
}

// For document Orders with ID=5 and sid=9 the key is "Orders(ID=5)", then the engine id and
// ".htm". Parameters keep the order of the request, so the same ones in another order make another
// key.
std::string TResponseCache::RequestToString(THttpRequest& Request) {
    std::string Parameters;
    for (const auto& p : Request.URLParameters)
        if (AffectsContent(p->Name)) {
            if (!Parameters.empty())
                Parameters += "&";
            Parameters += p->Name + "=" + p->Value;
        }
    return Request.UrlDocumentName() + "(" + Parameters + ")" + Request.Browser.EngineID +
           (Request.RequestKind() == rkReport ? ".pdf" : ".htm");
}

std::string TResponseCache::GetRequestFileName(THttpRequest& Request) {
    std::string Key = RequestToString(Request);
    // The lock covers the lookup only. Once the name is returned, another key may take it over;
    // UseRequestFile is the way to hold on to it.
    std::lock_guard Lock(FCacheCS);
    return FileNameOfKey(Key);
}

void TResponseCache::UseRequestFile(THttpRequest& Request,
                                    const std::function<void(const std::string& FileName)>& Action) {
    std::string Key = RequestToString(Request);
    // Held until Action returns. The mutex is not recursive, so an Action that came back to this
    // cache would block on its own lock.
    std::lock_guard Lock(FCacheCS);
    Action(FileNameOfKey(Key));
}

// Each branch leaves the key's entry at the front of the list, which the last two lines rely on.
// The returned reference points into that entry, so it is to be used or copied before the lock is
// released.
const std::string& TResponseCache::FileNameOfKey(const std::string& Key) {
    auto Found = FCache.find(Key);
    if (Found != FCache.end()) {
        // Splicing moves the node without copying it, so the iterators stored in FCache stay
        // valid.
        FItems.splice(FItems.begin(), FItems, Found->second);
    } else if (FItems.size() >= MaxEntries) {
        // The least recently used entry gives its file name to the new key; its file holds the
        // old key's document and goes, so that it is never taken for the new key's copy.
        auto Oldest = std::prev(FItems.end());
        DeleteFile(ServerSettings().YarquenServerCacheFolder() + Oldest->FileName);
        // The old key must leave the map before the entry's Key is overwritten, as it is the only
        // record of what to erase.
        FCache.erase(Oldest->Key);
        Oldest->Key = Key;
        FItems.splice(FItems.begin(), FItems, Oldest);
        FCache[Key] = FItems.begin();
    } else {
        std::string Folder = ServerSettings().YarquenServerCacheFolder();
        std::string Name;
        // A file left under the same name is deleted first; if that fails, the next number is
        // tried, so a new key never starts with an old document.
        do {
            Name = InstanceGUID() + "_" + std::to_string(++FCacheIndex) + ".cache";
        } while (FileExists(Folder + Name) && !DeleteFile(Folder + Name));
        FItems.push_front({Key, Name, 0});
        FCache[Key] = FItems.begin();
    }
    // The time is only recorded here; the order of the list decides which entry is reused.
    FItems.front().LastAccess = UTCNow();
    return FItems.front().FileName;
}

std::size_t TResponseCache::Count() const {
    std::lock_guard Lock(FCacheCS);
    return FItems.size();
}

TDateTime TServerCache::GetFileTimeStamp(const std::string& FileName) {
    std::lock_guard Lock(CriticalSection);
    struct stat Info {};
    if (stat(FileName.c_str(), &Info) != 0)
        return UTCNow();
    double Seconds = static_cast<double>(Info.st_mtim.tv_sec) + Info.st_mtim.tv_nsec / 1e9;
    // 25569 days lie between that date and 1 January 1970, where file times start: 43200 seconds
    // give 25569.5, noon of that day.
    return Seconds / 86400.0 + 25569.0; // days since 30 December 1899
}

bool TServerCache::FreshCopyExistsInCache(THttpServer& Server) {
    bool Fresh = false;
    Server.UseCacheFile([&](const std::string& FileName) {
        if (FileName.empty())
            return;
        const std::string Path = CachePath(FileName);
        // The expiration reads the time stamp under the lock itself.
        TDateTime Expiration = Server.CacheFileExpirationOf(Path);
        std::lock_guard Lock(CriticalSection);
        Fresh = FileExists(Path) && UTCNow() < Expiration;
    });
    return Fresh;
}

void TServerCache::LoadDocumentFromCache(THttpServer& Server) {
    Server.UseCacheFile([&](const std::string& FileName) {
        std::lock_guard Lock(CriticalSection);
        // The body is cleared even when there is no cache file name, so the response is then left
        // empty.
        Server.Response.ClearContent();
        if (FileName.empty())
            return;
        const std::string Path = CachePath(FileName);
        std::ifstream In(Path, std::ios::binary);
        if (!In)
            throw Exception("Cannot open the cache file " + Path);
        Server.Response.Content.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    });
}

void TServerCache::SaveDocumentToCache(THttpServer& Server) {
    Server.UseCacheFile([&](const std::string& FileName) {
        if (FileName.empty())
            return;
        const std::string Path = CachePath(FileName);
        std::lock_guard Lock(CriticalSection);
        // Truncation drops the previous copy, so a shorter document leaves no tail of a longer
        // one.
        std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
        std::string Body = Server.Response.WholeContent();
        Out.write(Body.data(), static_cast<std::streamsize>(Body.size()));
        if (!Out)
            throw Exception("Cannot write the cache file " + Path);
    });
}

} // namespace ombrel
