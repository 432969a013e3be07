// A control's shared design block: defaults, copying, and where published values are written.

#include <ombrel/documents/ControlDesign.h>

#include <ombrel/documents/WebControl.h>

namespace ombrel {

TControlDesign::TControlDesign() : FControlStyles(TControlStyle::StaticClass()) {}

TControlDesign::TControlDesign(const TControlDesign& Source)
    : fFont(Source.fFont), FProperties(Source.FProperties), FControlStyles(TControlStyle::StaticClass()),
      fCaption(Source.fCaption), fFormat(Source.fFormat), fHint(Source.fHint), fDataField(Source.fDataField),
      FControlID(Source.FControlID), FTag(Source.FTag), FHyperlink(Source.FHyperlink),
      FHyperlinkTarget(Source.FHyperlinkTarget), FHyperlinkTitle(Source.FHyperlinkTitle),
      ObjectType(Source.ObjectType) {
    AssignControlStyles(FControlStyles, Source.FControlStyles);
    fPadding.Assign(Source.fPadding);
    fMargins.Assign(Source.fMargins);
}

const TControlDesign& DefaultControlDesign() {
    // Never destroyed: controls living in other static objects may still point at it at exit.
    static const TControlDesign* const Defaults = new TControlDesign;
    return *Defaults;
}

TControlDesign& FieldAccess::MemberHolder<TControlDesign>::Of(TSerializable& O) {
    return static_cast<TWebControl&>(O).EditDesign();
}

} // namespace ombrel
