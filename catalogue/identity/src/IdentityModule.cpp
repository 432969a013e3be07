#include <ombrel/IdentityModule.h>

#include <ombrel/ISRecords.h>
#include <ombrel/_yrq_ISCache.h>
#include <ombrel/_yrq_ISClient.h>
#include <ombrel/_yrq_ISRemoteClient.h>
#include <ombrel/_yrq_IdentityManagerService.h>

namespace ombrel {

void InitializeIdentityModule() {
    RegisterIdentityServiceTypes();
    ISUserAccountClass = TISUserAccount::StaticClass();
    ISOrgAccountClass = TISOrgAccount::StaticClass();
    ISClientClass = NewISRemoteClient;
    InitializeIdentityCaches();
}

void FinalizeIdentityModule() {
    FinalizeIdentityCaches();
    ISClientClass = nullptr;
    ISUserAccountClass = nullptr;
    ISOrgAccountClass = nullptr;
}

} // namespace ombrel
