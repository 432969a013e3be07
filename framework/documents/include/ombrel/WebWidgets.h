// Widget: the base of reusable composite controls; it takes part in the document's event
// rebinding when cloned. One request thread.
#pragma once

#include <ombrel/WebContainers.h>

namespace ombrel {

class Widget : public Container {
    OMBREL_DECLARE_CLASS(Widget, Container)
public:
    Widget();
};

} // namespace ombrel
