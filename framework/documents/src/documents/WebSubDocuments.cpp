// Sub-documents, page breaks and repeaters.
#include "WebSubDocuments.h"

#include <ombrel/server/CatalogData.h>
#include <ombrel/documents/ContentGenerator.h>
#include "controls/ControlPrinting.h"
#include <ombrel/documents/HTMLCanvas.h>
#include "handlers/PageServer.h"
#include <ombrel/server/PageSubforms.h>
#include <ombrel/documents/WebCanvas.h>

namespace ombrel {

OMBREL_DEFINE_CLASS(PageBreak, Field<&PageBreak::BreakPage>("BreakPage"))
OMBREL_DEFINE_CLASS(SubForm, Field<&SubForm::Form>("Form"))
OMBREL_DEFINE_CLASS(Repeater, Field<&Repeater::DataSource>("DataSource"), Field<&Repeater::SQLFilter>("SQLFilter"),
                    Field<&Repeater::MaxRepeats>("MaxRepeats"))
OMBREL_DEFINE_CLASS(RepeaterForm)

PageBreak::PageBreak() { IsFixed = true; }

void PageBreak::InitFromTemplate(TWebControl& Template) {
    if (auto* Source = dynamic_cast<PageBreak*>(&Template))
        BreakPage = Source->BreakPage;
    TWebControl::InitFromTemplate(Template);
}

SubForm::SubForm() { CtrlStyles &= ~csColor; }

std::string SubForm::DocumentName() const {
    if (!WebDocument || WebDocument->JavaScriptSupported)
        return {};
    if (auto* Server = dynamic_cast<TPageServer*>(WebDocument->HttpServer); Server && Server->Page)
        if (const TPageData* Data = Server->Page->PageData())
            if (const TPageSubform* Entry = Data->GetPageSubform(WebDocument->fInstanceName + ":" + Name))
                return Entry->FormClassName;
    const std::size_t Colon = Form.find(':');
    return Colon == std::string::npos ? Form : Form.substr(Colon + 1);
}

void SubForm::InitFromTemplate(TWebControl& Template) {
    TWebSubDocument::InitFromTemplate(Template);
    if (auto* Source = dynamic_cast<SubForm*>(&Template))
        Form = Source->Form;
}

// --- repeater -------------------------------------------------------------------------------

Repeater::Repeater() { CanHandleEvents = true; }

void Repeater::InitFromTemplate(TWebControl& Template) {
    Container::InitFromTemplate(Template);
    if (auto* Source = dynamic_cast<Repeater*>(&Template)) {
        DataSource = Source->DataSource;
        SQLFilter = Source->SQLFilter;
        MaxRepeats = Source->MaxRepeats;
        if (WebDocument) {
            WebDocument->Rebind(OnExecute, Source->OnExecute);
            WebDocument->Rebind(OnAfterPrepare, Source->OnAfterPrepare);
        } else {
            OnExecute = Source->OnExecute;
            OnAfterPrepare = Source->OnAfterPrepare;
        }
    }
    SetUp();
}

void Repeater::SetUp() {
    // The inner container takes the repeated controls.
    TOwned<Container> Inner = New<Container>();
    FContainer = Inner.get();
    FContainer->WebDocument = WebDocument;
    FContainer->fBorderStyle = TBorderStyle::bsNone;
    FContainer->fColor = clNone;
    FContainer->SetBounds(0, 0, fWidth, fHeight);
    FContainer->Name = Name + "_Container";
    FContainer->SetProperty_Layout(GetProperty_Layout());
    while (ChildObjects->Count() > 0)
        ChildObjects->GetItems(0)->SwitchParent(FContainer);
    FContainer->Parent = this;

    // The form that writes one row per record, owned by the sub-form below.
    TOwned<RepeaterForm> RowForm = New<RepeaterForm>();
    FForm = RowForm.get();
    FForm->Create(WebDocument ? WebDocument->HttpServer : nullptr, this);
    FForm->fWidth = FContainer->fWidth;
    FForm->fHeight = FContainer->fHeight;
    FForm->fDataSource = DataSource;
    FForm->SetProperty_ViewMode(TPageViewMode::vmContinuous);

    TOwned<TRepeaterBand> Detail = New<TRepeaterBand>();
    TRepeaterBand* Band = Detail.release();
    Band->SwitchParent(FForm);
    Band->fWidth = FForm->fWidth;
    Band->fHeight = FForm->fHeight;
    Band->fVisible = 1;
    Band->WebDocument = FForm;
    Band->SetProperty_Layout(TLayout::lVertFlow);
    Band->Kind = btDetail;
    FForm->Bands[btDetail] = Band;

    Inner.release();
    FContainer->Parent = nullptr;
    FContainer->SwitchParent(Band);
    auto Own = [Band, this](TWebControl& Control) {
        Control.OwnerBandKind = Band->Kind;
        Control.OwnerBand = Band;
        Control.WebDocument = FForm;
        if (Control.Design().fDataField.empty())
            return;
        Control.IsVariant = true;
        Control.IsExpression = Control.Design().fDataField.starts_with('=');
    };
    Own(*Band);
    ForEachBelow(*Band, Own);

    // The sub-form through which the rows are drawn inside the repeater.
    TOwned<SubForm> Holder = New<SubForm>();
    FSubform = Holder.release();
    FSubform->CreateAsChild(this, {});
    FSubform->fCanGrow = TCanGrow::Yes;
    FSubform->fWidth = FForm->fWidth;
    FSubform->fHeight = FForm->fHeight;
    FForm->SubDocumentControl = FSubform;
    FSubform->SubDocument.reset(RowForm.release());

    const std::string Prefix = (WebDocument ? WebDocument->Name : std::string()) + "_" + Name + "_";
    FForm->Name = Prefix + "Form";
    FSubform->Name = Prefix + "Subform";
}

TWebControl* Repeater::GetChildControlByName(std::string_view AName) const {
    if (TWebControl* Found = Container::GetChildControlByName(AName))
        return Found;
    return FForm ? FForm->GetChildControlByName(AName) : nullptr;
}

TWebControl* Repeater::GetPart(TClass Class) const {
    if (TWebControl* Found = Container::GetPart(Class))
        return Found;
    return FForm ? FForm->GetPart(Class) : nullptr;
}

TWebControl* Repeater::GetPartByID(std::string_view ID) const {
    if (TWebControl* Found = Container::GetPartByID(ID))
        return Found;
    return FForm ? FForm->GetPartByID(ID) : nullptr;
}

void Repeater::Prepare() {
    if (FForm) {
        // The request names the master's instance after the repeater was cloned.
        if (auto* Master = dynamic_cast<TWebDocument*>(WebDocument))
            FForm->fInstanceName = Master->fInstanceName;
        FForm->fSQLFilter = SQLFilter;
        FForm->ResetVCoordinates();
        if (auto* Generator = dynamic_cast<TWebDocumentGenerator*>(FForm->GetProperty_Generator())) {
            Generator->InitializeDataSource();
            Generator->ResetDataSource(true);
        }
    }
    AfterPrepare();
}

void Repeater::BeforeExecute() {
    if (OnExecute)
        OnExecute(*this);
}

void Repeater::AfterPrepare() {
    if (OnAfterPrepare)
        OnAfterPrepare(*this);
}

void Repeater::Draw(TWebCanvas& Canvas) {
    if (!DoOnBeforePrint(Canvas))
        return;
    TAbstractWebBand* Band = GetProperty_DetailBand();
    const TCanGrow Grow = FAutoHeight ? TCanGrow::No : TCanGrow::Yes;
    if (FContainer) {
        FContainer->FAutoHeight = FAutoHeight;
        FContainer->fCanGrow = Grow;
    }
    if (Band) {
        Band->FAutoHeight = FAutoHeight;
        Band->fCanGrow = Grow;
    }
    Prepare();
    auto* Generator = FForm ? dynamic_cast<TWebDocumentGenerator*>(FForm->GetProperty_Generator()) : nullptr;
    const bool Html = dynamic_cast<THTMLCanvas*>(&Canvas) != nullptr;
    if (!Generator || Generator->EndOfDocument) {
        Canvas.WritelnString("<div " + GetCtrlID() + HtmlAttribute("style", "display:none") + ">");
        Canvas.WritelnString("<div " + (FContainer ? FContainer->GetCtrlID() : std::string()) +
                             HtmlAttribute("style", "display:none") + ">");
        Canvas.WritelnString("</div>");
        Canvas.WritelnString("</div>");
        return;
    }
    if (Html ? !RenderHTML(Canvas, false) : !RenderPDF(Canvas))
        return;
    TWebCanvas* Target = &Canvas;
    if (auto* Master = dynamic_cast<TWebDocument*>(WebDocument))
        if (TContentGenerator* Outer = Master->GetProperty_Generator(); Outer && Outer->Canvas)
            Target = Outer->Canvas;
    Generator->Canvas = Target;
    if (!Html && FSubform) {
        // On a page the rows start at the repeater's place; the generator moves down row by row.
        FForm->CurrentLeft = FSubform->GetProperty_dynLeft();
        FForm->CurrentTop = FSubform->GetProperty_dynTop();
    }
    Generator->ProcessAllBands(TWebDocumentGeneratorPass::gpFinalPrint, false);
    if (Html)
        RenderHTML(Canvas, true);
    DoOnAfterPrint(Canvas);
}

std::string Repeater::GetCtrlHTMLOverflowStyle() const {
    return fCanGrow == TCanGrow::Yes ? "overflow:visible;" : Container::GetCtrlHTMLOverflowStyle();
}

TAbstractWebBand* Repeater::GetProperty_DetailBand() const { return FForm ? FForm->Bands[btDetail] : nullptr; }

TAnyDBRecordset* Repeater::GetProperty_Recordset() const { return FForm ? FForm->BandRecordSets[0].get() : nullptr; }

void Repeater::SetProperty_Recordset(std::unique_ptr<TAnyDBRecordset> Value) {
    if (FForm)
        FForm->BandRecordSets[0] = std::move(Value);
}

// --- repeater form --------------------------------------------------------------------------

void RepeaterForm::Create(THttpServer* AHttpServer, Repeater* ARepeater) {
    auto* Master = ARepeater ? dynamic_cast<TWebDocument*>(ARepeater->WebDocument) : nullptr;
    Form::Create(AHttpServer, Master ? Master->UserAgentCapabilities.CommaText() : std::string(), {}, {});
    FRepeater = ARepeater;
    FIsRepeater = true;
    if (Master) {
        // Rows are written for the master's browser, their controls named after its instance.
        fInstanceName = Master->fInstanceName;
        JavaScriptSupported = Master->JavaScriptSupported;
        IsReport = Master->IsReport;
    }
}

void RepeaterForm::BindParameters(std::int32_t BandType) {
    Form::BindParameters(BandType);
    if (BandType == btDetail && FRepeater)
        FRepeater->BeforeExecute();
}

} // namespace ombrel
