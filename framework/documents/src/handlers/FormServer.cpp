// The form handlers: a catalogued form written as HTML, or one fetched from another service.
#include "documents/Form.h"

#include <ombrel/server/Catalog.h>
#include <ombrel/server/CatalogData.h>
#include <ombrel/documents/DocumentClasses.h>
#include <ombrel/documents/HTMLCanvas.h>
#include <ombrel/server/HttpRequest.h>
#include <ombrel/server/HttpResponse.h>
#include <ombrel/server/ProxyHttpRequest.h>
#include <ombrel/runtime/SystemExceptions.h>

#include <memory>
#include <string>

namespace ombrel {

// Answers form requests: the constructor looks the form up by the URL's document name, and Execute
// builds the document, draws it on an HTML canvas and writes the canvas to the response. A name
// without form data raises an error, and HandleException turns an exception into a plain text
// reply. The proxy handler hands its request to TProxyHttpRequest instead.
TFormServer::TFormServer(THttpRequest& ARequest, THttpResponse& AResponse) : TWebDocumentServer(ARequest, AResponse) {
    CatalogData = Catalog().GetProperty_FormData(Request.UrlDocumentName());
}

void TFormServer::Execute() {
    auto* Data = dynamic_cast<TFormData*>(CatalogData);
    const std::string Name = Request.UrlDocumentName();
    // Null covers both a missing entry and one that is not form data.
    if (!Data)
        RaiseError("Form '" + Name + "' not found in catalog!");
    TOwned<TWebDocument> Document =
        CreateWebDocument(Data->DocumentClass ? Data->DocumentClass : DocumentClassOf(*Data), this, "JavaScript",
                          Data->TemplateName, Name);
    // Declared after Document, so the canvas is destroyed before the document it points to.
    THTMLCanvas Canvas(this, Document.get());
    Document->GenerateContent(Canvas);
    Canvas.WriteToResponseStream(Response);
}

void TFormServer::HandleException(const std::exception& E) {
    // Drops output already collected, so the reply starts with the "####" line.
    Response.ClearContent();
    Response.Content += "####\r\n" + FormatErrorTextForClient(E) + "\r\n";
    Response.StatusCode = 400;
    Response.ContentType = "text/plain";
}

void TProxyFormServer::Execute() { TProxyHttpRequest::Run(*this, "xform", "GET", ""); }

void RegisterFormServers() {
    RegisterHttpServerClass(rkForm, MakeHttpServer<TFormServer>);
    RegisterHttpServerClass(rkExtForm, MakeHttpServer<TFormServer>);
    RegisterHttpServerClass(rkFormProxy, MakeHttpServer<TProxyFormServer>);
}

} // namespace ombrel
