/*
 * Runs one request through a server object: ProcessRequest validates, executes and hands a
 * standard exception to HandleException. The object's life brackets an entry of the context stack.
 * A table indexed by request kind keeps the class registered for each kind.
 */
#include <ombrel/HttpServer.h>

#include <ombrel/ContextStack.h>
#include <ombrel/Format.h>
#include <ombrel/Log.h>
#include <ombrel/SystemExceptions.h>
#include <ombrel/XApp.h>

#include <array>

namespace ombrel {

namespace {

// A function-local static is made at first use, so registrations during static initialisation find
// it ready. rkFileUploadProxy sets the size and must stay the highest kind.
std::array<THttpServerClass, rkFileUploadProxy + 1>& ServerClasses() {
    static std::array<THttpServerClass, rkFileUploadProxy + 1> Classes{};
    return Classes;
}

} // namespace

THttpServer::THttpServer(THttpRequest& ARequest, THttpResponse& AResponse) : Request(ARequest), Response(AResponse) {
    ContextStack().Initialize(GetContextDescription());
}

THttpServer::~THttpServer() { ContextStack().Finalize(); }

std::string THttpServer::GetContextDescription() const { return std::string(ClassName()) + " " + Request.GetProperty_Url(); }

std::string THttpServer::FormatErrorTextForClient(const std::exception& E) const {
    return BaseErrorTextForClient(E);
}

void THttpServer::HandleException(const std::exception& E) { XApp().HandleException(E, Request, Response, this); }

void THttpServer::ProcessRequest() {
    Request.HTTPServer = this;
    try {
        // A false answer skips Execute without raising, so no error handling runs.
        if (ValidateRequest())
            Execute();
    } catch (const std::exception& E) {
        // Logged first, since an override of HandleException may drop the exception, as the file
        // server's does.
        Logger().DoLog(llError, std::string(ClassName()) + " exception details:", E);
        HandleException(E);
    }
}

void RegisterHttpServerClass(TRequestKind Kind, THttpServerClass Class) { ServerClasses()[Kind] = Class; }

THttpServerClass HttpServerClass(TRequestKind Kind) { return ServerClasses()[Kind]; }

std::string UnknownRequestMessage(std::string_view Url) {
    return "The resource you are looking for could have been removed, had its name changed, or is temporarily "
           "unavailable. Resource URL:" +
           std::string(Url);
}

} // namespace ombrel
