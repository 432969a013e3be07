#pragma once
// The identity stand-in's SOAP service: the unit stub "IdentityManagerService" publishing the
// 49 operations of the identity protocol. Each request's APIVersion must be "3.0" (else 400);
// the operations the stand-in keeps run against the store, the others fail with 501.

#include "StandInStore.h"

namespace ombrel::standin {

// Registers the stub (start-up only).
void RegisterIdentityStandInService();
// The store that serves requests, kept alive by the caller until it sets another; while it is
// null every request is refused.
void SetIdentityStandInStore(TIdentityStore* Store);

} // namespace ombrel::standin
