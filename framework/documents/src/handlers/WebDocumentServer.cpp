// The server-cache lifetime of form and report responses.
#include "WebDocumentServer.h"

#include <ombrel/server/CatalogData.h>

namespace ombrel {

double TWebDocumentServer::FileLifeTimeInCache() {
    if (Request.UrlDocumentName() == "_blank" || !CatalogData)
        return 0;
    const std::int32_t Seconds = CatalogData->LifeTimeInServerCache;
    return Seconds > 0 ? Seconds / 86400.0 : Seconds;
}

} // namespace ombrel
