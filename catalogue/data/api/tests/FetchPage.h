#pragma once
// One GetObjects call as the tests read it: whether it succeeded, the text of its failure, and
// where the page ended.

#include <string>
#include <utility>

#include <ombrel/api/_jrv_DataSource_Abstract.h>

namespace ombrel {

struct TFetch {
    bool Success = false;
    std::string Message;
    bool MoreDataAvailable = false;
    std::string OutputCursor;
};

template <class... TArgs>
TFetch Fetch(TDataConnection_Abstract& Connection, TArgs&&... Args) {
    TFetch Result;
    try {
        TObjectPage Page = Connection.GetObjects(std::forward<TArgs>(Args)...);
        Result.Success = true;
        Result.MoreDataAvailable = Page.MoreDataAvailable;
        Result.OutputCursor = std::move(Page.OutputCursor);
    } catch (const EDataAccessError& E) {
        Result.Message = E.Message();
    }
    return Result;
}

} // namespace ombrel
