/*
 * Answers name lookups from the session user's own GUID and name, both handed to the constructor,
 * without asking a database.
 */
#include <ombrel/api/SessionAccessControl.h>

#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/Serializable.h>
#include <ombrel/runtime/StringList.h>

namespace ombrel {

OMBREL_DEFINE_CLASS(TAccessControl_SessionUser)

TAccessControl_SessionUser::TAccessControl_SessionUser(std::string_view UserGUID, std::string_view AccountGUID,
                                                       std::string_view Name)
    : FUserGUID(UserGUID), FAccountGUID(AccountGUID), FName(Name) {}

// Adds at most one line, for the first GUID equal to the user's when case is ignored. The line
// keeps the caller's spelling: "ab1" asked of user "AB1" gives "ab1=<name>".
void TAccessControl_SessionUser::GetFullNamesForUsers(const TStringList& UserGUIDs, TStringList& Names, bool) {
    if (FUserGUID.empty() || FName.empty())
        return;
    for (std::int32_t I = 0; I < UserGUIDs.Count(); ++I)
        if (AnsiCompareText(UserGUIDs.Strings(I), FUserGUID) == 0) {
            Names.Add(UserGUIDs.Strings(I) + "=" + FName);
            return;
        }
}

} // namespace ombrel
