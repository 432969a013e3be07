// Child controls of templates, made through the control factory.
#include "ControlReader.h"

#include <ombrel/runtime/FacadeText.h>
#include <ombrel/documents/WebControl.h>
#include <ombrel/documents/WebControlFactory.h>
#include <ombrel/runtime/XMLDocument.h>

namespace ombrel {

// Builds a tree of controls from a template's XML. ReadObject reads an object's properties and,
// for a web control, its name and its child elements; ReadChildControl makes each child and calls
// ReadObject for it, so nesting is followed to its full depth. Children join their parent in
// document order, each after its own subtree has been read.
void TControlReader::ReadObject(TSerializable& Object, const TXMLElement& Element) {
    ReadProperties(Object, Element);
    auto* Control = dynamic_cast<TWebControl*>(&Object);
    if (!Control)
        return;
    if (const TXMLAttribute* Name = Element.AttributeByName("yrq:name"))
        Control->Name = Name->AttributeData;
    // Child elements without a class attribute are not controls and are passed over.
    for (std::int32_t i = 0; i < Element.ChildCount(); ++i)
        if (Element.ChildByIndex(i)->AttributeByName("yrq:class"))
            ReadChildControl(*Control, *Element.ChildByIndex(i));
}

void TControlReader::ReadChildControl(TWebControl& Parent, const TXMLElement& Element) {
    const std::string& Class = Element.AttributeByName("yrq:class")->AttributeData;
    if (Class.find("ImageEffect") != std::string::npos) {
        // The parent's published background takes the element's values (attributes or elements).
        ReadProperties(Parent.ControlBackground(), Element);
        return;
    }
    TOwned<TWebControl> Control = WebControlFactory().CreateWebControl(Class);
    const TXMLAttribute* Custom = Element.AttributeByName("IsCustomControl");
    // A class the factory can't make becomes a "CustomControl" if the element has a non-empty
    // IsCustomControl; otherwise it is skipped with everything inside it.
    if (!Control && Custom && !Custom->AttributeData.empty())
        Control = WebControlFactory().CreateWebControl("CustomControl");
    if (!Control)
        return;
    Control->EditDesign().ObjectType = Class;
    // Parent and document are set before reading, so they are in place while the control's
    // properties and children are read.
    Control->Parent = &Parent;
    Control->WebDocument = fWebDocument;
    ReadObject(*Control, Element);
    // A design-time control never joins the parent; it is released on return together with its
    // children.
    if (Control->FDesignTimeOnly)
        return;
    // The pointer is kept because Control gives up ownership in the move, and the child is
    // notified only once it is in the parent's list.
    TWebControl* Child = Control.get();
    Parent.ChildObjects->Add(std::move(Control));
    Child->LoadedFromResources();
}

} // namespace ombrel
