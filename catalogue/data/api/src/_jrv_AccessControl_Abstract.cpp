#include <ombrel/_jrv_AccessControl_Abstract.h>

#include <ombrel/Serializable.h>

namespace ombrel {

OMBREL_DEFINE_CLASS(TAccessControl_Abstract)
OMBREL_DEFINE_CLASS(TAccessControlManager_Abstract)

} // namespace ombrel
