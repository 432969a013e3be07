// The silent abort of the framework's exception root.

#include <ombrel/Exception.h>

namespace ombrel {

void Abort() { throw EAbort("Operation aborted"); }

} // namespace ombrel
