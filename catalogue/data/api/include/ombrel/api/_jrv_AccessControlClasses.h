#pragma once
// The access-control classes of the API layer: the class reference of the ACL sub-client, bound
// to TACLClient when the layer starts and cleared when it stops. Nothing reads it yet. Set and
// cleared on the load and unload road only.

#include <ombrel/identity/_jrv_ACL.h>

namespace ombrel {

extern TACLClientClass gvACLClientClass;

void InitializeAccessControlClasses();
void FinalizeAccessControlClasses();

} // namespace ombrel
