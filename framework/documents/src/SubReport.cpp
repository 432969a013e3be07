// The control embedding a catalogued report.
#include <ombrel/SubReport.h>

namespace ombrel {

OMBREL_DEFINE_CLASS(SubReport, Field<&SubReport::fReport>("Report"))

void SubReport::InitFromTemplate(TWebControl& Template) {
    if (auto* Source = dynamic_cast<SubReport*>(&Template))
        fReport = Source->fReport;
    TWebSubDocument::InitFromTemplate(Template);
}

} // namespace ombrel
