#include <ombrel/identity/ISAccessRules.h>

#include <ombrel/runtime/SystemExceptions.h>

namespace ombrel {

bool cSelfRegistration = false;
// Constant-initialised, so a module that sets it while libraries load keeps its value.
constinit std::string cAdministratorAccountID;

bool IsCatalogueAdministrator(const TISUserAccount& User) {
    // Exactly as the identity service tells accounts apart: another letter case is another account.
    return User.PrimaryAdministrator == 1 && !cAdministratorAccountID.empty() &&
           User.AccountID == cAdministratorAccountID;
}

void RequireCatalogueAdministrator(const TISUserAccount& User) {
    if (!IsCatalogueAdministrator(User))
        RaiseClientError(cAdministratorsOnly, -1, llDebug);
}

} // namespace ombrel
