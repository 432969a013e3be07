/*
 * Sets up the identity module at start and takes it down again: one function fills the
 * process-wide class and factory hooks and builds the shared caches, the other undoes both.
 */
#include <ombrel/identity/IdentityModule.h>

#include <ombrel/server/HttpResponse.h>
#include <ombrel/identity/ISLoginCookies.h>
#include <ombrel/identity/ISRecords.h>
#include <ombrel/identity/_jrv_ACL.h>
#include <ombrel/identity/_yrq_ISCache.h>
#include <ombrel/identity/_yrq_ISClient.h>
#include <ombrel/identity/_yrq_ISClientMethods.h>
#include <ombrel/identity/_yrq_ISRemoteClient.h>
#include <ombrel/identity/_yrq_IdentityManagerService.h>

namespace ombrel {

void InitializeIdentityModule() {
    RegisterIdentityServiceTypes();
    ISUserAccountClass = TISUserAccount::StaticClass();
    ISOrgAccountClass = TISOrgAccount::StaticClass();
    ISClientClass = NewISRemoteClient;
    InitializeIdentityCaches();
    RegisterISClientMethods();
    RegisterACLMethods();
    RegisterPrintHTMLHeaderProc(PrintHTMLHeader);
}

void FinalizeIdentityModule() {
    // The caches go first, while the class hooks are still set: the reverse of the order used at
    // start.
    FinalizeIdentityCaches();
    ISClientClass = nullptr;
    ISUserAccountClass = nullptr;
    ISOrgAccountClass = nullptr;
}

} // namespace ombrel
