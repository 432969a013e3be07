#pragma once
// Who may do more than hold a valid session. The catalogue's administrators are the primary
// administrators of one organisation account, cAdministratorAccountID; with it empty nobody is.
// Self-registration (ISCreateUserAccount without a session) is off unless cSelfRegistration is
// set; while it is off, creating and adding user accounts is for administrators.
//
// Threads: the settings are process-wide; the catalogue's start-up sets them before requests are
// served and they are only read afterwards.

#include <string>
#include <string_view>

#include <ombrel/identity/ISRecords.h>

namespace ombrel {

extern bool cSelfRegistration;
extern std::string cAdministratorAccountID;

// What a caller who is not an administrator is told.
inline constexpr std::string_view cAdministratorsOnly = "Access denied! Administrators only.";

// Whether the signed-in User administers the catalogue.
bool IsCatalogueAdministrator(const TISUserAccount& User);

// Raises the client error cAdministratorsOnly (code -1) unless User administers the catalogue.
void RequireCatalogueAdministrator(const TISUserAccount& User);

} // namespace ombrel
