/*
 * Points the variable that makes access control clients at TACLClient, and clears it at
 * finalization.
 */
#include <ombrel/api/_jrv_AccessControlClasses.h>

namespace ombrel {

TACLClientClass gvACLClientClass = nullptr;

void InitializeAccessControlClasses() { gvACLClientClass = MakeSubClient<TACLClient, TACLClient>; }

void FinalizeAccessControlClasses() { gvACLClientClass = nullptr; }

} // namespace ombrel
