// The test library of the documents' end-to-end tests: the framework (data and API layers) with
// the documents and the identity module, its identity service address from the LocalOrrin.ini
// beside the served root. Page, form and report requests reach the documents' own handlers;
// uploads need a session of that identity service.
#include "LibraryModules.h"

#include <ombrel/api/APILayerStartup.h>
#include <ombrel/datastartup/DataLayer.h>
#include <ombrel/documents/Documents.h>
#include <ombrel/identity/ISUploadSession.h>
#include <ombrel/identity/IdentityModule.h>
#include <ombrel/server/ServerSettings.h>
#include <ombrel/server/XApp.h>
#include <ombrel/data/_Config.h>
#include <ombrel/identity/_yrq_ISRemoteClient.h>

namespace {

using namespace ombrel;

void StartIdentityAddress() {
    XApp().OnStart = [](TXApp&) { SetIdentityServiceURL(IdentityServiceURL()); };
}

// Set once: the rule goes with the application object, which is gone by the time the library
// is unloaded.
void StartUploadRule() { ServerSettings().MayUpload = HoldsUploadSession; }

constexpr TLibraryModule cModules[] = {
    {"documents", RegisterDocuments, nullptr},           {"data layer", InitializeDataLayer, FinalizeDataLayer},
    {"API layer", InitializeAPILayer, FinalizeAPILayer}, {"identity", InitializeIdentityModule, FinalizeIdentityModule},
    {"identity address", StartIdentityAddress, nullptr}, {"upload rule", StartUploadRule, nullptr},
};

} // namespace

std::span<const TLibraryModule> LibraryModules() { return cModules; }
void LibraryMainBlock() { RunXApp(); }
