/*
 * Seeds the test user and keeps issued session ids in a file under the build folder, one per line,
 * so that ids recorded by one process can be read by another. Nothing here empties that file.
 */
#include "SystemSecrets.h"

#include "CatalogueRoad.h"

#include <ombrel/identity/_yrq_ISMD5.h>

#include <fstream>

namespace ombrel::system::testing {
namespace {

std::filesystem::path IssuedSessionsFile() { return BuildDir() / "system-tests" / "issued-sessions.txt"; }

} // namespace

// The AccountId must match the id in the Account section's heading. The leading line break keeps
// that heading off the shipped file's last line.
void WriteTestUserSeed(const std::filesystem::path& File) {
    std::ifstream Shipped(BuildDir() / "share" / "identity-standin" / "users.ini");
    std::ofstream Out(File, std::ios::trunc);
    Out << Shipped.rdbuf() << "\n[Account 5e1d7a3c9b2f4e6d8a0c1b3d5f7e9a2c]\nAccountName=System Test Organisation\n\n"
        << "[User " << cTestUser << "]\nUserId=9a7c5e3d1b2f4a6c8e0d2f4b6a8c0e1d\n"
        << "AciqrlqTz=1q9z9n7s1z2a9n1o7x6k0f4n6c0r5w5d\nAabeylgqJF0=" << String_MD5Digest(cTestPassword)
        << "\nFirstName=System\nLastName=Test\nEmail=sysuser@example.test\nPrimaryAdministrator=true\n";
}

void RecordIssuedSession(const std::string& Session) {
    std::filesystem::create_directories(IssuedSessionsFile().parent_path());
    std::ofstream(IssuedSessionsFile(), std::ios::app) << Session << "\n";
}

std::vector<std::string> IssuedSessions() {
    std::vector<std::string> Sessions;
    std::ifstream In(IssuedSessionsFile());
    // A missing file gives an empty list.
    for (std::string Line; std::getline(In, Line);)
        if (!Line.empty())
            Sessions.push_back(Line);
    return Sessions;
}

} // namespace ombrel::system::testing
