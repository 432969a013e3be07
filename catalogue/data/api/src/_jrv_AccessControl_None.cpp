#include <ombrel/api/_jrv_AccessControl_None.h>

#include <ombrel/ini/IniText.h>
#include <ombrel/runtime/Serializable.h>
#include <ombrel/api/_jrv_API_AbstractObjects.h>

namespace ombrel {

OMBREL_DEFINE_CLASS(TAccessControl_None)
OMBREL_DEFINE_CLASS(TAccessControlManager_None)

void TAccessControl_None::ValidateSession(std::string_view SessionHandle, JRV_Result& Result) {
    SetSessionHandle(SessionHandle);
    Result.Success = 1;
}

void TAccessControl_None::ValidateOperation(std::string_view, const TStringList*, JRV_Result& Result,
                                            TAccessControl_ModeSet) {
    Result.Success = 1;
}

void TAccessControlManager_None::ExportToIni(TIniText& Ini, std::string_view Section) const {
    Ini.WriteString(Section, "AccessControlType", "None");
}

void TAccessControlManager_None::TestConnection(JRV_Result& Result) { Result.Success = 1; }

std::unique_ptr<TAccessControl_Abstract> TAccessControlManager_None::CreateInstance(TActionRequest*) {
    return std::make_unique<TAccessControl_None>();
}

} // namespace ombrel
