// The form document: its view mode, tab order, generator and paging inputs.
#include "Form.h"

#include <ombrel/runtime/FacadeText.h>
#include <ombrel/documents/HTMLCanvas.h>
#include <ombrel/server/HttpRequest.h>
#include <ombrel/server/HttpServer.h>
#include <ombrel/runtime/Serializable.h>

#include <string>

namespace ombrel {

// Gives a form its view mode, tab order, column test, generator and hidden paging inputs. A form
// starts in the continuous view; Loaded can change that from the request or from a default
// parameter, and the mode then decides whether columns apply and whether the generator opens any
// data.
OMBREL_DEFINE_CLASS(Form)

namespace {

TPageViewMode ViewModeValue(std::string_view Name) {
    if (StringsEqual(Name, "vmSingle"))
        return TPageViewMode::vmSingle;
    if (StringsEqual(Name, "vmContinuousEditable"))
        return TPageViewMode::vmContinuousEditable;
    // "vmContinuous" has no test of its own; it ends here like any unknown name.
    return TPageViewMode::vmContinuous;
}

// Top, then left, then the former order (zIndex holds each child's former position).
std::int32_t ByPosition(TWebControl* A, TWebControl* B) {
    if (A->fTop != B->fTop)
        return A->fTop < B->fTop ? -1 : 1;
    if (A->fLeft != B->fLeft)
        return A->fLeft < B->fLeft ? -1 : 1;
    // Former positions differ between siblings, so no two compare equal and the order does not
    // depend on how Sort treats ties.
    return A->zIndex < B->zIndex ? -1 : (A->zIndex > B->zIndex ? 1 : 0);
}

void ArrangeTabOrder(TWebControl& Control) {
    _TWebControlList& Children = *Control.ChildObjects;
    // Positions must be noted before sorting. Children at (top, left) 30/0, 10/50 and 10/20 get 0,
    // 1, 2 and end up in the order 2, 1, 0.
    for (std::int32_t I = 0; I < Children.Count(); ++I)
        Children.GetItems(I)->zIndex = I;
    // Other layouts keep their child order, but their children are still visited below.
    if (Control.GetProperty_Layout() == TLayout::lAbsolute)
        Children.Sort(&ByPosition);
    for (std::int32_t I = 0; I < Children.Count(); ++I)
        ArrangeTabOrder(*Children.GetItems(I));
}

} // namespace

// Templates read from the catalogue are continuous unless they say otherwise.
Form::Form() { fViewMode = TPageViewMode::vmContinuous; }

Form::~Form() {
    // The counts are already gone when the destroy event runs; the base document is still whole.
    ppDetailCount.reset();
    DoOnDestroy();
}

void Form::Create(THttpServer* AHttpServer, std::string_view Capabilities, std::string_view ATemplateFile,
                  std::string_view ADocumentName) {
    TWebDocument::Create(AHttpServer, Capabilities, ATemplateFile, ADocumentName);
    SetProperty_ViewMode(TPageViewMode::vmContinuous);
    DoOnCreate();
}

void Form::Loaded() {
    TWebDocument::Loaded();
    const TURLParameter* Mode = HttpServer ? HttpServer->Request.GetURLParameterByName("ViewMode") : nullptr;
    // A URL parameter wins even with an unknown value, which gives the continuous view; the
    // default is read only when the parameter is absent.
    if (Mode)
        SetProperty_ViewMode(ViewModeValue(Mode->Value));
    else if (std::string Default = DefaultParameter("ViewMode"); !Default.empty())
        SetProperty_ViewMode(ViewModeValue(Default));
}

void Form::AutoArrangeTabOrder() { ArrangeTabOrder(*this); }

bool Form::IsMultiColumn() {
    const TPageViewMode Mode = GetProperty_ViewMode();
    return fColumnCount > 1 && (Mode == TPageViewMode::vmContinuous || Mode == TPageViewMode::vmContinuousEditable);
}

TContentGenerator* Form::GetProperty_Generator() {
    // Constructing the generator already prepares the record sets, so data source and view mode
    // must be set before the first call.
    if (!fGenerator)
        fGenerator = std::make_unique<TFormGenerator>(this);
    return fGenerator.get();
}

void Form::InsertOutParametersIntoHTML(THTMLCanvas& Canvas) {
    // The instance name in the identifiers keeps the inputs of several forms on one page apart.
    Canvas.WritelnString("<input id=\"" + fInstanceName + "_PMRecordCount\"    type=\"hidden\" value=\"" +
                         std::to_string(GetProperty_QuickRecordCount()) + "\"/>");
    Canvas.WritelnString("<input id=\"" + fInstanceName + "_PMStartingOffset\" type=\"hidden\" value=\"" +
                         std::to_string(fStartingOffset) + "\"/>");
}

} // namespace ombrel
