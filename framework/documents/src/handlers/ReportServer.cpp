// The handler of report requests.
#include "documents/Report.h"

#include <ombrel/server/Catalog.h>
#include <ombrel/server/CatalogData.h>
#include <ombrel/documents/DocumentClasses.h>
#include <ombrel/documents/PDFCanvas.h>
#include <ombrel/runtime/SystemExceptions.h>

namespace ombrel {

// The document name in the URL is the key into the catalog's report data; a name that yields no
// report data is only rejected in Execute.
TReportServer::TReportServer(THttpRequest& ARequest, THttpResponse& AResponse)
    : TWebDocumentServer(ARequest, AResponse) {
    CatalogData = Catalog().GetProperty_ReportData(Request.UrlDocumentName());
    // A copy served from the server cache is a PDF too; an error page sets its own type.
    Response.ContentType = "application/pdf";
}

void TReportServer::Execute() {
    // The cast gives null both for a missing entry and for catalogue data of another kind, so both
    // end in the same "not found" error.
    auto* Data = dynamic_cast<TReportData*>(CatalogData);
    if (!Data)
        throw Exception("Report '" + Request.UrlDocumentName() + "' not found in catalog!");
    // A document class set in the catalogue data wins; otherwise DocumentClassOf picks one from
    // the data.
    TOwned<TWebDocument> Document =
        CreateWebDocument(Data->DocumentClass ? Data->DocumentClass : DocumentClassOf(*Data), this, "",
                          Data->TemplateName, Request.UrlDocumentName());
    auto* TheReport = dynamic_cast<Report*>(Document.get());
    if (!TheReport)
        throw Exception("Report '" + Request.UrlDocumentName() + "' is not a report");
    // The response is handed the PDF only after GenerateContent has returned, so an exception
    // while generating is raised before this method writes any PDF output.
    std::unique_ptr<TPDFCanvas> Canvas = TheReport->CreatePDFCanvas(this);
    TheReport->GenerateContent(*Canvas);
    Canvas->WriteToResponseStream(Response);
}

void TReportServer::HandleException(const std::exception& E) {
    TWebDocumentServer::HandleException(E);
    // Set after the base handler so that 500 replaces any status it chose.
    Response.StatusCode = 500;
}

void TReportServer::SetHTTPCacheControlHeaders() {
    if (GetProperty_BrowserCacheStyle() == ccNoStore)
        Response.AddHeader("Cache-Control", "private, max-age=0");
    else
        TWebDocumentServer::SetHTTPCacheControlHeaders();
}

} // namespace ombrel
