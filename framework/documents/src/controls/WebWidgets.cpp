// Widgets.
#include "WebWidgets.h"

namespace ombrel {

// Turns on event handling for widgets and runs InitializeParts last in both loading and cloning,
// once the container's own work is done.
OMBREL_DEFINE_CLASS(Widget)

Widget::Widget() { CanHandleEvents = true; }

void Widget::Loaded() {
    Container::Loaded();
    InitializeParts();
}

void Widget::InitFromTemplate(TWebControl& Template) {
    Container::InitFromTemplate(Template);
    InitializeParts();
}

bool Widget::IsSizeDefinedByContent() const {
    return ChildObjects->Count() == 1 && ChildObjects->GetItems(0)->IsSizeDefinedByContent();
}

} // namespace ombrel
