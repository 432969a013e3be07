// The control embedding a catalogued report.
#include "SubReport.h"

#include "controls/ControlPrinting.h"

namespace ombrel {

OMBREL_DEFINE_CLASS(SubReport, Field<&SubReport::fReport>("Report"))

void SubReport::InitFromTemplate(TWebControl& Template) {
    // A template of another class makes the cast yield null: fReport keeps its value and the base
    // copy still runs.
    if (auto* Source = dynamic_cast<SubReport*>(&Template))
        fReport = Source->fReport;
    TWebSubDocument::InitFromTemplate(Template);
}

bool SubReport::RenderPDF(TWebCanvas& Canvas) {
    // False means no frame was printed; true follows only after PrintFramedText.
    if (!PrintsOn(*this, Canvas))
        return false;
    PrintFramedText(*this, Canvas, fColor, {}, vaTopJustify, false, false);
    return true;
}

} // namespace ombrel
