#include <ombrel/DBObject.h>

namespace ombrel {

OMBREL_DEFINE_CLASS(TDBObject)

} // namespace ombrel
