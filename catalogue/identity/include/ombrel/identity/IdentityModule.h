#pragma once
// Start-up and shut-down of the identity client: one step of the library's module order, after
// the API layer. Load and unload road only (one thread, no request running).

namespace ombrel {

// Registers the wire name "IDS_CreateUser", sets the record classes and the client class
// (TISRemoteClient), creates the four caches with their sweepers, and registers the identity
// and ACL web methods (SOAP and JSON) and the page-header procedure PrintHTMLHeader (each once,
// however often the module starts).
void InitializeIdentityModule();
// Frees the caches (sessions, users, organisations, spaces; each sweeper stopped first) and
// clears the class settings.
void FinalizeIdentityModule();

} // namespace ombrel
