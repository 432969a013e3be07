// Test support: the documents' sample root served by ombrel-host with an identity stand-in of
// its own (the shipped seed: user demo, password demo), and new sessions of that user signed in
// through the served application.
#pragma once

#include "DemoSession.h"
#include "SampleRootSuite.h"
#include "StandInSuite.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace ombrel::testing {

struct TSignedInSampleRoot {
    std::unique_ptr<THostedSuite> StandIn, Suite;

    // Starts both; their folders are named after Name.
    ::testing::AssertionResult Start(const std::string& Name) {
        StandIn = std::make_unique<THostedSuite>(Name + "-identity");
        std::ifstream Seed(std::filesystem::path(IDENTITY_STANDIN_ROOT) / "users.ini");
        if (auto Started = StartIdentityStandIn(*StandIn, std::string(std::istreambuf_iterator<char>(Seed), {}));
            !Started)
            return Started;
        Suite = std::make_unique<THostedSuite>(Name);
        return StartSampleRoot(*Suite, "[Services]\nIdentityServiceURL=" + IdentityStandInUrl(*StandIn) + "\n");
    }

    // The sample root first, then its identity service.
    void Stop() {
        Suite.reset();
        StandIn.reset();
    }

    // A new session of the demo user; empty (and a failure) when none is given.
    std::string SignIn() const { return documents::testing::DemoSession(Suite->Port); }
};

} // namespace ombrel::testing
