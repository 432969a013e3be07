// Test support: an identity stand-in of a suite's own, served by ombrel-host from a root below
// the suite's folder with the suite's seed and settings. Link identity_standin_testing and make
// the test depend on IdentityStandIn and ombrel-host.
#pragma once

#include "HostedSuite.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace ombrel::testing {

// Writes the root (the stand-in's archive, Seed as users.ini, Ombrel.ini with Settings lines
// of its [IdentityStandIn] section) into Suite.Dir and serves it.
inline ::testing::AssertionResult StartIdentityStandIn(THostedSuite& Suite, const std::string& Seed,
                                                       const std::string& Settings = {}) {
    std::filesystem::copy_file(std::filesystem::path(IDENTITY_STANDIN_ROOT) / "Ombrel.Ypk", Suite.Dir / "Ombrel.Ypk",
                               std::filesystem::copy_options::overwrite_existing);
    std::ofstream(Suite.Dir / "users.ini") << Seed;
    std::ofstream(Suite.Dir / "Ombrel.ini") << "[IdentityStandIn]\nSeedFile=users.ini\n" << Settings;
    return Suite.Start(Suite.Dir, IDENTITY_STANDIN_LIBRARY);
}

// The stand-in's SOAP address.
inline std::string IdentityStandInUrl(const THostedSuite& Suite) {
    return "http://127.0.0.1:" + std::to_string(Suite.Port) + "/?cls=soap";
}

} // namespace ombrel::testing
