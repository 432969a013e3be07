// The silent abort and the abstract-call error of the framework's exception root.

#include <ombrel/runtime/Exception.h>

namespace ombrel {

void Abort() { throw EAbort("Operation aborted"); }

void AbstractError() { throw EAbstractError(); }

} // namespace ombrel
