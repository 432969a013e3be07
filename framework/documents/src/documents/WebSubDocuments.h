// Controls that bring other documents into a document: SubForm and SubReport embed a named form
// or report, PageBreak starts a new page in a report, and Repeater repeats its content once per
// record through a hidden form (RepeaterForm) it builds when cloned. The repeater's sub-form is
// its child and owns the repeater form, whose detail band (TRepeaterBand) owns the inner
// container with the repeated controls; the repeater's references to them do not own them.
// One request thread.
#pragma once

#include "Form.h"
#include "SubReport.h"
#include "WebBands.h"
#include "controls/WebContainers.h"
#include <ombrel/documents/WebDocument.h>
#include "WebSubDocument.h"

#include <cstdint>
#include <memory>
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
    // Nothing for a document with script support (sub-forms are then loaded by the browser).
    // Otherwise the form class of the page's sub-form entry "<instance>:<name>" when a page
    // serves the document, else Form from after its first ":".
    std::string DocumentName() const override;
    void InitFromTemplate(TWebControl& Template) override;
};

class RepeaterForm;

class Repeater : public Container {
    OMBREL_DECLARE_CLASS(Repeater, Container)
public:
    using TRepeaterEvent = TBoundMethod<TWebControl&>;
    Repeater();

    Container* FContainer = nullptr;
    RepeaterForm* FForm = nullptr;
    SubForm* FSubform = nullptr;
    std::string DataSource, SQLFilter;
    std::int32_t MaxRepeats = 0; // rows written at most; 0 or less for all
    TRepeaterEvent OnExecute, OnAfterPrepare;

    // The container copy, the repeater's own values and events, then the set-up: the cloned
    // children move into an inner container "<name>_Container" inside the detail band of a
    // repeater form "<document>_<name>_Form", drawn through the sub-form "<document>_<name>_Subform".
    void InitFromTemplate(TWebControl& Template) override;
    // The base search, then the same search in the repeater form.
    TWebControl* GetChildControlByName(std::string_view AName) const override;
    TWebControl* GetPart(TClass Class) const override;
    TWebControl* GetPartByID(std::string_view ID) const override;
    // Gives the form the repeater's filter and opens its data for a new run.
    virtual void Prepare();
    void BeforeExecute();
    void AfterPrepare();
    // The form's rows, or two hidden empty divs when there is no record.
    void Draw(TWebCanvas& Canvas) override;
    // A repeater that can grow (CanGrow Yes) shows every row below its designed height.
    std::string GetCtrlHTMLOverflowStyle() const override;
    TAbstractWebBand* GetProperty_DetailBand() const;
    // The form's detail record set; setting one hands it to the form.
    TAnyDBRecordset* GetProperty_Recordset() const;
    void SetProperty_Recordset(std::unique_ptr<TAnyDBRecordset> Value);

private:
    void SetUp();
};

class RepeaterForm : public Form {
    OMBREL_DECLARE_CLASS(RepeaterForm, Form)
public:
    Repeater* FRepeater = nullptr;

    using Form::Create;
    // Made for a request's handler without a template; its connector comes from the data set its
    // data source names.
    void Create(THttpServer* AHttpServer, Repeater* ARepeater);
    // The document rule; the detail band's parameters are then offered to the repeater's
    // OnExecute before its record set opens.
    void BindParameters(std::int32_t BandType) override;
};

using TWebPageBreak = PageBreak;
using TWebSubForm = SubForm;
using TWebSubReport = SubReport;

} // namespace ombrel
