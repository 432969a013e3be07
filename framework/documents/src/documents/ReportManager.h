// The report manager: which PDF canvas class reports draw on. Set during module start, before
// any request (an application may put its own canvas class in place of the device canvas);
// afterwards only read, by any thread.
#pragma once

#include <memory>
#include <string>

namespace ombrel {

class THttpServer;
class TControlDocument;
class TPDFCanvas;

class TWebReportManager {
public:
    // Makes a PDF canvas for a request's report; the caller owns it.
    using TPDFCanvasClass = std::unique_ptr<TPDFCanvas> (*)(THttpServer* HTTPServer, TControlDocument* Report);

    // A canvas of the PDFCanvas class when one is set, else the device PDF canvas, made for
    // the handler and the report.
    std::unique_ptr<TPDFCanvas> CreatePDFCanvas(THttpServer* HTTPServer, TControlDocument* Report) const;

    TPDFCanvasClass PDFCanvas = nullptr;
    std::string EngineID;
};

// The report manager, made on first use.
TWebReportManager& ReportManager();

} // namespace ombrel
