#include <ombrel/IdentityModule.h>

#include <ombrel/ISRecords.h>
#include <ombrel/_yrq_ISCache.h>
#include <ombrel/_yrq_ISClient.h>

namespace ombrel {

void InitializeIdentityModule() {
    ISUserAccountClass = TISUserAccount::StaticClass();
    ISOrgAccountClass = TISOrgAccount::StaticClass();
    InitializeIdentityCaches();
}

void FinalizeIdentityModule() {
    FinalizeIdentityCaches();
    ISClientClass = nullptr;
    ISUserAccountClass = nullptr;
    ISOrgAccountClass = nullptr;
}

} // namespace ombrel
