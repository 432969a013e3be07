/*
 * Provides the access control used when no other is installed: its manager saves itself as type
 * "None" and makes a new TAccessControl_None per call, without looking at the request.
 */
#include <ombrel/api/_jrv_AccessControl_None.h>

#include <ombrel/ini/IniText.h>
#include <ombrel/runtime/Serializable.h>

namespace ombrel {

OMBREL_DEFINE_CLASS(TAccessControl_None)
OMBREL_DEFINE_CLASS(TAccessControlManager_None)

void TAccessControlManager_None::ExportToIni(TIniText& Ini, std::string_view Section) const {
    Ini.WriteString(Section, "AccessControlType", "None");
}

std::unique_ptr<TAccessControl_Abstract> TAccessControlManager_None::CreateInstance(TActionRequest*) {
    return std::make_unique<TAccessControl_None>();
}

} // namespace ombrel
