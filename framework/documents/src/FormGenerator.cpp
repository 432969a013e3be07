// The form generator: bands written as HTML over the records of the current page.
#include <ombrel/Form.h>

#include <ombrel/HTMLCanvas.h>

namespace ombrel {

Form& TFormGenerator::Document() const { return static_cast<Form&>(*WebDocument); }

void TFormGenerator::Run(TWebCanvas& ACanvas) {
    Canvas = &ACanvas;
    bool Continue = true;
    WebDocument->BeforeExecute(Continue);
    if (!Continue)
        return;
    ProcessAllBands(TWebDocumentGeneratorPass::gpFinalPrint, true);
    WebDocument->AfterExecute();
}

void TFormGenerator::ProcessAllBands(TWebDocumentGeneratorPass Pass, bool) { CurrentPass = Pass; }

} // namespace ombrel
