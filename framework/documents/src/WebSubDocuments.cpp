// Sub-documents, page breaks and repeaters.
#include <ombrel/WebSubDocuments.h>

namespace ombrel {

// Publishes the properties of page breaks, sub-forms and repeaters, sets their starting flags, and
// copies page breaks and sub-forms from templates.
OMBREL_DEFINE_CLASS(PageBreak, Field<&PageBreak::BreakPage>("BreakPage"))
OMBREL_DEFINE_CLASS(SubForm, Field<&SubForm::Form>("Form"))
OMBREL_DEFINE_CLASS(Repeater, Field<&Repeater::DataSource>("DataSource"), Field<&Repeater::SQLFilter>("SQLFilter"),
                    Field<&Repeater::MaxRepeats>("MaxRepeats"))
OMBREL_DEFINE_CLASS(RepeaterForm)

PageBreak::PageBreak() { IsFixed = true; }

void PageBreak::InitFromTemplate(TWebControl& Template) {
    if (auto* Source = dynamic_cast<PageBreak*>(&Template))
        BreakPage = Source->BreakPage;
    // The base copy runs whether or not the template is a PageBreak.
    TWebControl::InitFromTemplate(Template);
}

// Takes the colour group out of the styles set by the base class.
SubForm::SubForm() { CtrlStyles &= ~csColor; }

void SubForm::InitFromTemplate(TWebControl& Template) {
    if (auto* Source = dynamic_cast<SubForm*>(&Template))
        Form = Source->Form;
    TWebSubDocument::InitFromTemplate(Template);
}

} // namespace ombrel
