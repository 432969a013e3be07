// Widgets.
#include <ombrel/WebWidgets.h>

namespace ombrel {

OMBREL_DEFINE_CLASS(Widget)

Widget::Widget() { CanHandleEvents = true; }

} // namespace ombrel
