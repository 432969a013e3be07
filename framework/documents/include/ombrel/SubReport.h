// SubReport: the control that embeds a catalogued report, named by Report, into a report. The
// documents' start registers it with the control factory for reports. Made by the template
// reader and cloned per request like any control; one request thread.
#pragma once

#include <ombrel/WebSubDocument.h>

#include <string>

namespace ombrel {

class SubReport : public TWebSubDocument {
    OMBREL_DECLARE_CLASS(SubReport, TWebSubDocument)
public:
    std::string fReport;

    std::string DocumentName() const override { return fReport; }
    void InitFromTemplate(TWebControl& Template) override;
    // Its framed, filled rectangle without text; false when hidden or outside the clip.
    bool RenderPDF(TWebCanvas& Canvas) override;
};

} // namespace ombrel
