// WebMethod: the base of every web method. Its parameters and results are its fields; the SOAP
// stub or JSON function that serves it fills them, calls DoExecute and writes the results.
// DummyWebMethod is the framework's own test method, published through both transports.
#pragma once

#include <ombrel/server/HttpServer.h>

namespace ombrel {

class TDBObject;

class WebMethod {
public:
    explicit WebMethod(TCustomObjectServer& Server) : HTTPServer(Server) {}
    virtual ~WebMethod() = default;
    WebMethod(const WebMethod&) = delete;
    WebMethod& operator=(const WebMethod&) = delete;

    virtual const char* ClassName() const { return "WebMethod"; }
    // ExecuteActions, then Execute, inside the context line "WebMethod <class>.Execute".
    void DoExecute();
    // Preparation before Execute (options, the signed-in user); nothing in the base.
    virtual void ExecuteActions() {}
    virtual void Execute() {}

    TCustomObjectServer& HTTPServer;
};

class DummyWebMethod : public WebMethod {
public:
    using WebMethod::WebMethod;
    const char* ClassName() const override { return "DummyWebMethod"; }
    TDBObject* DBObject = nullptr;
};

// Registers the stub "_SystemWebMethod" (operation DummyWebMethod_) and the JSON method
// "DummyWebMethod".
void RegisterSystemWebMethods();

} // namespace ombrel
