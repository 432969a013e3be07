/*
 * Registers request handler classes under the name of the API class each one serves and looks them
 * up by index, name or class. The names live in a string list whose attached objects are small
 * wrappers around the handler class. Lookup by class goes through lookup by name, which raises
 * when nothing is registered.
 */
#include <ombrel/api/_jrv_RequestHandlerManager.h>

#include <string>

#include <ombrel/runtime/Exception.h>

namespace ombrel {

TRequestHandlerManager::TRequestHandlerManager() : FHandlerList(true, TDuplicates::dupIgnore, false) {}

TRequestHandlerManager::~TRequestHandlerManager() {
    for (std::int32_t i = 0; i < FHandlerList.Count(); ++i)
        Free(FHandlerList.Objects(i));
    FHandlerList.Clear();
}

void TRequestHandlerManager::AddRequestHandler(TJRV_RequestHandlerClass Handler) {
    const std::string_view Name = Handler->GetAPIClass()->Name;
    std::int32_t Index;
    if (FHandlerList.Find(Name, Index)) {
        // Registering a class again swaps the handler inside the existing wrapper, so the last
        // registration wins and the index stays.
        static_cast<TObjectRequestHandlerWrapper*>(FHandlerList.Objects(Index))->RequestHandlerClass = Handler;
        return;
    }
    // The wrapper stays owned until AddObject has returned, so a raise there does not leak it.
    TOwned<TObjectRequestHandlerWrapper> Wrapper(new TObjectRequestHandlerWrapper(Handler));
    FHandlerList.AddObject(Name, Wrapper.get());
    Wrapper.release();
}

TJRV_RequestHandlerClass TRequestHandlerManager::GetRequestHandler(std::int32_t Index) const {
    return static_cast<TObjectRequestHandlerWrapper*>(FHandlerList.Objects(Index))->RequestHandlerClass;
}

TJRV_RequestHandlerClass TRequestHandlerManager::GetRequestHandlerByClassName(std::string_view ClassName) const {
    std::int32_t Index;
    if (!FHandlerList.Find(ClassName, Index))
        throw Exception("Request handler for class " + std::string(ClassName) + " not found");
    return GetRequestHandler(Index);
}

TJRV_RequestHandlerClass TRequestHandlerManager::GetRequestHandlerByClass(TClass Class) const {
    return GetRequestHandlerByClassName(Class ? Class->Name : std::string_view());
}

} // namespace ombrel
