#include <ombrel/IdentityModule.h>

#include <ombrel/HttpResponse.h>
#include <ombrel/ISLoginCookies.h>
#include <ombrel/ISRecords.h>
#include <ombrel/_jrv_ACL.h>
#include <ombrel/_yrq_ISCache.h>
#include <ombrel/_yrq_ISClient.h>
#include <ombrel/_yrq_ISClientMethods.h>
#include <ombrel/_yrq_ISRemoteClient.h>
#include <ombrel/_yrq_IdentityManagerService.h>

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
    FinalizeIdentityCaches();
    ISClientClass = nullptr;
    ISUserAccountClass = nullptr;
    ISOrgAccountClass = nullptr;
}

} // namespace ombrel
