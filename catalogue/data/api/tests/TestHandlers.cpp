#include "TestHandlers.h"

#include <ombrel/api/_jrv_RequestHandlerManager.h>

#include "TestEntities.h"

namespace ombrel::test {

std::atomic<int> TTestPartHandler::Adds{0}, TTestPartHandler::Updates{0}, TTestPartHandler::Deletes{0};
TTestPartHandler::TChildrenHook TTestPartHandler::OnCommitChildren;

TClass TTestFamilyHandler::GetAPIClass() const { return TTestFamily::StaticClass(); }

void TTestPartHandler::Reset() {
    Adds = Updates = Deletes = 0;
    OnCommitChildren = nullptr;
}

TClass TTestPartHandler::GetAPIClass() const { return TTestPart::StaticClass(); }

bool TTestPartHandler::CommitChildren(TActionRequest& Request, JRV_Object& Object, JRV_Result& Result,
                                      TActionKind Kind) const {
    if (OnCommitChildren)
        return OnCommitChildren(Request, Object, Result, Kind);
    return JRV_ObjectRequestHandler::CommitChildren(Request, Object, Result, Kind);
}

bool TTestPartHandler::AddObject(TActionRequest& Request, JRV_Object& Object, JRV_EditResult& Result) const {
    ++Adds;
    return JRV_ObjectRequestHandler::AddObject(Request, Object, Result);
}

bool TTestPartHandler::UpdateObject(TActionRequest& Request, JRV_Object& Object, JRV_EditResult& Result) const {
    ++Updates;
    return JRV_ObjectRequestHandler::UpdateObject(Request, Object, Result);
}

bool TTestPartHandler::DeleteObject(TActionRequest& Request, std::string_view GUID, JRV_EditResult& Result) const {
    ++Deletes;
    return JRV_ObjectRequestHandler::DeleteObject(Request, GUID, Result);
}

void RegisterTestHandlers() {
    GetRequestHandlerManager().AddRequestHandler(RequestHandlerClassOf<TTestFamilyHandler>());
    GetRequestHandlerManager().AddRequestHandler(RequestHandlerClassOf<TTestPartHandler>());
}

} // namespace ombrel::test
