// Sub-document controls: the embedded document's height and output.
#include "WebSubDocument.h"

#include <ombrel/documents/ContentGenerator.h>
#include <ombrel/documents/HTMLCanvas.h>
#include <ombrel/documents/WebCanvas.h>
#include "controls/WebControlContainer.h"
#include <ombrel/documents/WebDocument.h>

#include <algorithm>
#include <limits>

namespace ombrel {

OMBREL_DEFINE_CLASS(TWebSubDocument, Field<&TWebSubDocument::fLinkChildField>("LinkChildField"),
                    Field<&TWebSubDocument::fLinkMasterField>("LinkMasterField"))

TWebSubDocument::TWebSubDocument() {
    CtrlStyles = csBorder | csCoordinate | csSize | csPosition | csOverflow | csColor | csVisible;
}

TWebSubDocument::~TWebSubDocument() { SubDocument.reset(); }

TWebDocumentGenerator* TWebSubDocument::GetProperty_Generator() const {
    return SubDocument ? dynamic_cast<TWebDocumentGenerator*>(SubDocument->GetProperty_Generator()) : nullptr;
}

std::int32_t TWebSubDocument::GetProperty_htmlWidth() { return ContentHtmlWidth(*this); }
std::int32_t TWebSubDocument::GetProperty_htmlHeight() { return ContentHtmlHeight(*this); }

std::int32_t TWebSubDocument::GetProperty_dynHeight() {
    if (fdynHeight != cNotComputed)
        return fdynHeight;
    std::int32_t Height = fHeight;
    if ((fCanGrow == TCanGrow::Yes || fCanShrink) && SubDocument) {
        if (TWebDocumentGenerator* Generator = GetProperty_Generator()) {
            TWebCanvas* Canvas = Generator->Canvas;
            const bool Disabled = Canvas && Canvas->Disabled;
            Generator->ProcessAllBands(TWebDocumentGeneratorPass::gpPreProcess1, true);
            if (Canvas)
                Canvas->Disabled = Disabled;
        }
        const std::int32_t Total = SubDocument->ppBandsTotalHeight;
        if ((Total > Height && fCanGrow == TCanGrow::Yes) || (Total < Height && fCanShrink)) {
            std::int64_t Grown = Total;
            if (fBorderSides & BorderSideBit(THTMLBorderSide::bsLeft))
                Grown += GetProperty_BorderWidth();
            if (fBorderSides & BorderSideBit(THTMLBorderSide::bsRight))
                Grown += GetProperty_BorderWidth();
            Height = static_cast<std::int32_t>(std::min<std::int64_t>(Grown, std::numeric_limits<std::int32_t>::max()));
        }
    }
    fdynHeight = Height;
    return fdynHeight;
}

void TWebSubDocument::Draw(TWebCanvas& Canvas) {
    if (dynamic_cast<THTMLCanvas*>(&Canvas)) {
        if (!DoOnBeforePrint(Canvas) || !RenderHTML(Canvas, false))
            return;
        if (SubDocument)
            SubDocument->GenerateContent(Canvas);
        RenderHTML(Canvas, true);
        DoOnAfterPrint(Canvas);
    } else if (Canvas.IsPDF()) {
        if (!DoOnBeforePrint(Canvas) || !RenderPDF(Canvas))
            return;
        if (SubDocument) {
            Canvas.PushClipRect(absBoundingRect());
            try {
                SubDocument->GenerateContent(Canvas);
            } catch (...) {
                Canvas.PopClipRect();
                throw;
            }
            Canvas.PopClipRect();
        }
        DoOnAfterPrint(Canvas);
    }
}

void TWebSubDocument::InitFromTemplate(TWebControl& Template) {
    if (auto* Source = dynamic_cast<TWebSubDocument*>(&Template)) {
        fLinkChildField = Source->fLinkChildField;
        fLinkMasterField = Source->fLinkMasterField;
    }
    TWebControl::InitFromTemplate(Template);
}

} // namespace ombrel
