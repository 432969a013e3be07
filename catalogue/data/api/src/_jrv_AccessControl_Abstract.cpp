/*
 * Defines the runtime class data of the two abstract access control types.
 */
#include <ombrel/api/_jrv_AccessControl_Abstract.h>

#include <ombrel/runtime/Serializable.h>

namespace ombrel {

OMBREL_DEFINE_CLASS(TAccessControl_Abstract)
OMBREL_DEFINE_CLASS(TAccessControlManager_Abstract)

} // namespace ombrel
