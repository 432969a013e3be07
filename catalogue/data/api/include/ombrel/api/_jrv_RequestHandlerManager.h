#pragma once
// TRequestHandlerManager: the registry of request handlers by entity class name, kept sorted
// and searched without regard to ASCII case. It owns its wrappers, not the handlers (each
// handler class is one static instance). Filled at start-up, before requests are served, and
// only read afterwards; it takes no lock.

#include <cstdint>
#include <string_view>

#include <ombrel/runtime/StringList.h>
#include <ombrel/api/_jrv_API_AbstractRequestHandlers.h>

namespace ombrel {

// The registry's entry for one entity class.
class TObjectRequestHandlerWrapper : public TObject {
public:
    explicit TObjectRequestHandlerWrapper(TJRV_RequestHandlerClass aClass) : RequestHandlerClass(aClass) {}
    TJRV_RequestHandlerClass RequestHandlerClass;
};

class TRequestHandlerManager : public TObject {
public:
    TRequestHandlerManager();
    ~TRequestHandlerManager() override;

    // Registers Handler under the class name of its GetAPIClass, replacing an earlier handler
    // of that name.
    void AddRequestHandler(TJRV_RequestHandlerClass Handler);
    // The handler at Index; raises "List index out of bounds (<Index>)" outside the list.
    TJRV_RequestHandlerClass GetRequestHandler(std::int32_t Index) const;
    // Raises "Request handler for class <name> not found" when none is registered.
    TJRV_RequestHandlerClass GetRequestHandlerByClassName(std::string_view ClassName) const;
    TJRV_RequestHandlerClass GetRequestHandlerByClass(TClass Class) const;
    std::int32_t Count() const { return FHandlerList.Count(); }

private:
    TStringList FHandlerList;
};

// The registry held by the global configuration.
TRequestHandlerManager& GetRequestHandlerManager();

} // namespace ombrel
