// Controls that bring other documents into a document: SubForm and SubReport embed a named form
// or report, PageBreak starts a new page in a report, and Repeater repeats its content once per
// record through a hidden form (RepeaterForm) it builds at template time. The repeater's inner
// container, form and sub-form are its children or owned by its sub-form; the references here do
// not own them. One request thread.
#pragma once

#include <ombrel/SubReport.h>
#include <ombrel/WebContainers.h>
#include <ombrel/WebSubDocument.h>
#include <ombrel/WebDocument.h>

#include <cstdint>
#include <string>

namespace ombrel {

class PageBreak : public TWebControl {
    OMBREL_DECLARE_CLASS(PageBreak, TWebControl)
public:
    PageBreak();
    std::uint8_t BreakPage = 1;
    bool IsPageBreak() const override { return BreakPage != 0; }
    void InitFromTemplate(TWebControl& Template) override;
};

class SubForm : public TWebSubDocument {
    OMBREL_DECLARE_CLASS(SubForm, TWebSubDocument)
public:
    SubForm();
    std::string Form;
    std::string DocumentName() const override { return Form; }
    void InitFromTemplate(TWebControl& Template) override;
};

class RepeaterForm;

class Repeater : public Container {
    OMBREL_DECLARE_CLASS(Repeater, Container)
public:
    using TRepeaterEvent = TBoundMethod<TWebControl&>;
    Container* FContainer = nullptr;
    RepeaterForm* FForm = nullptr;
    SubForm* FSubform = nullptr;
    std::string DataSource, SQLFilter;
    std::int32_t MaxRepeats = 0;
    TRepeaterEvent OnExecute, OnAfterPrepare;
};

class RepeaterForm : public TWebDocument {
    OMBREL_DECLARE_CLASS(RepeaterForm, TWebDocument)
public:
    Repeater* FRepeater = nullptr;
};

using TWebPageBreak = PageBreak;
using TWebSubForm = SubForm;
using TWebSubReport = SubReport;

} // namespace ombrel
