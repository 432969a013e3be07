// libOmbrel.so's modules after the server core, in the library's module order: the documents,
// the data layer, the API layer, the identity client, then the catalogue's own modules (a null
// step has nothing to do yet). The main block is StartupProc.
#include "LibraryModules.h"
#include "OmbrelXApp.h"

#include <ombrel/api/APILayerStartup.h>
#include <ombrel/datastartup/DataLayer.h>
#include <ombrel/documents/Documents.h>
#include "HealthCheck.h"
#include <ombrel/identity/IdentityModule.h>
#include "_API_WebMethods.h"
#include "_CustomWebMethods.h"
#include <ombrel/catalogue/_RT_Supplier_Procs.h>
#include <ombrel/catalogue/_SupplierCache.h>
#include "_SupplierSyncQueues.h"
#include "_UpdateThread.h"

namespace {

constexpr ombrel::TLibraryModule cModules[] = {
    {"documents", ombrel::RegisterDocuments, nullptr},
    {"data layer", ombrel::InitializeDataLayer, ombrel::FinalizeDataLayer},
    {"API layer", ombrel::InitializeAPILayer, ombrel::FinalizeAPILayer},
    {"identity", ombrel::InitializeIdentityModule, ombrel::FinalizeIdentityModule},
    {"_SupplierCache", nullptr, ombrel::Finalize_SupplierCache},
    {"_RT_Supplier_Procs", ombrel::Initialize_RT_Supplier_Procs, nullptr},
    {"_CatalogueDatabase", nullptr, nullptr},
    {"_UpdateThread", ombrel::Initialize_UpdateThread, nullptr},
    {"_API_WebMethods", ombrel::Initialize_API_WebMethods, nullptr},
    {"_CustomWebMethods", ombrel::Initialize_CustomWebMethods, nullptr},
    {"_SupplierSyncQueues", ombrel::Initialize_SupplierSyncQueues, nullptr},
    {"HealthCheck", ombrel::Initialize_HealthCheck, nullptr}};

} // namespace

std::span<const ombrel::TLibraryModule> LibraryModules() { return cModules; }
void LibraryMainBlock() { ombrel::StartupProc(); }
