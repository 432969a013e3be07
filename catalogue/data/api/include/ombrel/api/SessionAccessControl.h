#pragma once
// The access control of a call whose session the identity service validated: as permissive as
// TAccessControl_None, with the session's user and account as the current ones, so that the rows
// the call writes record who wrote them, and that user's name for the rows read back. Made by the
// web-method base once the session check passed; owned by the call's request context, used by its
// thread only.

#include <string>
#include <string_view>

#include <ombrel/api/_jrv_AccessControl_None.h>

namespace ombrel {

class TAccessControl_SessionUser : public TAccessControl_None {
    OMBREL_DECLARE_CLASS(TAccessControl_SessionUser, TAccessControl_None)
public:
    // Name is what the user's rows show as its name (empty: none).
    TAccessControl_SessionUser(std::string_view UserGUID, std::string_view AccountGUID, std::string_view Name);

    std::string GetCurrentUserGUID() override { return FUserGUID; }
    std::string GetCurrentAccountGUID() override { return FAccountGUID; }
    // "GUID=name" for the session's own user when it is asked for (GUIDs compared without regard
    // to case); no other user is known here.
    void GetFullNamesForUsers(const TStringList& UserGUIDs, TStringList& Names, bool IncludeUserName) override;

private:
    std::string FUserGUID;
    std::string FAccountGUID;
    std::string FName;
};

} // namespace ombrel
