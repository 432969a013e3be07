/*
 * Request handlers for the test entities, with the part handler counting its calls and letting a
 * test replace the commit of children. Counters and hook are static because handlers are
 * registered by class, so a test has no instance to ask. They outlive a test and must be reset
 * between tests.
 */
#include "TestHandlers.h"

#include <ombrel/api/_jrv_RequestHandlerManager.h>

#include "TestEntities.h"

namespace ombrel::test {

std::atomic<int> TTestPartHandler::Adds{0}, TTestPartHandler::Updates{0}, TTestPartHandler::Deletes{0};
TTestPartHandler::TChildrenHook TTestPartHandler::OnCommitChildren;

TClass TTestFamilyHandler::GetAPIClass() const { return TTestFamily::StaticClass(); }

void TTestPartHandler::Reset() {
    // Three separate stores, not one atomic step, so reset while no request is running.
    Adds = Updates = Deletes = 0;
    OnCommitChildren = nullptr;
}

TClass TTestPartHandler::GetAPIClass() const { return TTestPart::StaticClass(); }

void TTestPartHandler::CommitChildren(TActionRequest& Request, JRV_Object& Object, TActionKind Kind) const {
    // The hook replaces the base's work and does not add to it; a hook that still wants the
    // children committed must see to that itself.
    if (OnCommitChildren)
        OnCommitChildren(Request, Object, Kind);
    else
        JRV_ObjectRequestHandler::CommitChildren(Request, Object, Kind);
}

std::string TTestPartHandler::AddObject(TActionRequest& Request, JRV_Object& Object) const {
    // Counted before the base does its work, so an attempt that throws counts too, as it does for
    // updates and deletes.
    ++Adds;
    return JRV_ObjectRequestHandler::AddObject(Request, Object);
}

void TTestPartHandler::UpdateObject(TActionRequest& Request, JRV_Object& Object) const {
    ++Updates;
    JRV_ObjectRequestHandler::UpdateObject(Request, Object);
}

void TTestPartHandler::DeleteObject(TActionRequest& Request, std::string_view GUID) const {
    ++Deletes;
    JRV_ObjectRequestHandler::DeleteObject(Request, GUID);
}

void RegisterTestHandlers() {
    GetRequestHandlerManager().AddRequestHandler(RequestHandlerClassOf<TTestFamilyHandler>());
    GetRequestHandlerManager().AddRequestHandler(RequestHandlerClassOf<TTestPartHandler>());
}

} // namespace ombrel::test
