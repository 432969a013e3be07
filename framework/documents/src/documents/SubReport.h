// SubReport: the control that embeds a catalogued report, named by Report, into a report. The
// documents' start registers it with the control factory for reports. Made by the template
// reader and cloned per request like any control; one request thread.
#pragma once

#include "WebSubDocument.h"

#include <string>

namespace ombrel {

class SubReport : public TWebSubDocument {
    OMBREL_DECLARE_CLASS(SubReport, TWebSubDocument)
public:
    std::string fReport;

    std::string DocumentName() const override { return fReport; }
    void InitFromTemplate(TWebControl& Template) override;
    // Its frame (no text), unless outside the clip or hidden; the embedded report is drawn inside.
    bool RenderPDF(TWebCanvas& Canvas) override;
};

} // namespace ombrel
