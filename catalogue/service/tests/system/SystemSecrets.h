// The secrets the system tests use, and the record of the sessions they were issued, so that the
// secret search run after them all (a CTest fixture) can look for these in every log they wrote
// below <build>/system-tests. Plain functions; one test process appends to the record at a time.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ombrel::system::testing {

// The test user of the system tests' own identity seed, with a password found nowhere else.
inline constexpr const char* cTestUser = "sysuser";
inline constexpr const char* cTestPassword = "Vellum-Quartz-7731-Orpiment";
// The password the system tests give the database supplier's options.
inline constexpr const char* cOdbcOptionsPassword = "Tansy-Obelisk-4402-Sorrel";

// Writes the identity stand-in's seed: the shipped one (the demo user) and the test user.
void WriteTestUserSeed(const std::filesystem::path& File);

// Records a session id issued to a system test.
void RecordIssuedSession(const std::string& Session);
// The session ids recorded so far.
std::vector<std::string> IssuedSessions();

} // namespace ombrel::system::testing
