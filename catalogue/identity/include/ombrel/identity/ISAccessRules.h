#pragma once
// Who may do more than hold a valid session. The catalogue's administrators are the primary
// administrators of one organisation account, cAdministratorAccountID; with it empty nobody is.
// Self-registration (ISCreateUserAccount without a session) is off unless cSelfRegistration is
// set; while it is off, creating and adding user accounts is for administrators.
//
// Threads: the settings are process-wide; the catalogue's start-up sets them before requests are
// served and they are only read afterwards.

#include <cstdint>
#include <string>
#include <string_view>

#include <ombrel/identity/ISRecords.h>

namespace ombrel {

extern bool cSelfRegistration;
extern std::string cAdministratorAccountID;

// What a caller who is not an administrator is told.
inline constexpr std::string_view cAdministratorsOnly = "Access denied! Administrators only.";

// Who may call a web method, as the reference of the web methods states it: the method's base
// decides Anyone or SignedIn; a class whose callers are fewer says so with a constant of its own
// (cForAdministrators, cCallers) beside the code that checks it, and cCallersNote names a
// condition its body checks further.
enum class TCallers : std::uint8_t { Anyone, SignedIn, Administrators };
struct TWebMethodCallers {
    TCallers Callers = TCallers::SignedIn;
    std::string_view Note;
};

// Whether the signed-in User administers the catalogue.
bool IsCatalogueAdministrator(const TISUserAccount& User);

// Raises the client error cAdministratorsOnly (code -1) unless User administers the catalogue.
void RequireCatalogueAdministrator(const TISUserAccount& User);

} // namespace ombrel
