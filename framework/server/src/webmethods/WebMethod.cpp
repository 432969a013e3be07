/*
 * Runs a web method's actions and body under a context entry, and registers a built-in method for
 * both SOAP and JSON. Both wrappers fill a record from the request, hand it to the method and
 * execute it.
 */
#include <ombrel/server/WebMethod.h>

#include <ombrel/runtime/ContextStack.h>
#include <ombrel/server/JSONServer.h>
#include <ombrel/server/SoapServer.h>

#include "DBObject.h"

namespace ombrel {

namespace {

void DummyWebMethodSoap(TUnitStub&, TCustomObjectServer& Server) {
    TOwned<TDBObject> Record = New<TDBObject>();
    Server.GetRequestSerializer()->ReadObject("DBObject", Record.get());
    DummyWebMethod Method(Server);
    Method.DBObject = Record.get();
    Method.DoExecute();
}

std::optional<std::string> DummyWebMethodJSON(TJSONServer& Server) {
    TOwned<TDBObject> Record = New<TDBObject>();
    if (const TJSONValue* Member = Server.JSONRequest->if_contains("DBObject"); Member && Member->is_object())
        ReadJSONObject(Member->as_object(), Record.get());
    DummyWebMethod Method(Server);
    Method.DBObject = Record.get();
    Method.DoExecute();
    return "{}";
}

} // namespace

void WebMethod::DoExecute() {
    ContextStack().Push("WebMethod %s.Execute", {ClassName()});
    // Popping in a destructor keeps the stack balanced when an action or Execute throws.
    struct TPop {
        ~TPop() { ContextStack().Pop(); }
    } Pop;
    ExecuteActions();
    Execute();
}

void RegisterSystemWebMethods() {
    if (!StubManager().StubByName("_SystemWebMethod")) {
        auto Stub = std::make_unique<TUnitStub>("_SystemWebMethod");
        // The name with its closing "_" is found by the SOAP server's second look-up, which
        // appends one to the name sent.
        Stub->Publish("DummyWebMethod_", DummyWebMethodSoap);
        StubManager().RegisterUnitStub(std::move(Stub));
    }
    JSONMethods().RegisterJSONWebMethod("DummyWebMethod", DummyWebMethodJSON);
}

} // namespace ombrel
