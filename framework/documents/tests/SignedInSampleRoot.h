// Test support: the documents' sample root served by ombrel-host with an identity stand-in of
// its own (the shipped seed: user demo, password demo), and new sessions of that user signed in
// through the served application (ISLogin over JSON).
#pragma once

#include "SampleRootSuite.h"
#include "StandInSuite.h"

#include <boost/json.hpp>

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
    std::string SignIn() const {
        const std::string Body = R"({"Username":"demo","Password":"demo","PasswordEncoded":0})";
        auto r = host::testing::HttpRequest(Suite->Port, "POST /?cls=json&jsonmethod=ISLogin HTTP/1.1\r\nHost: "
                                                         "127.0.0.1\r\nContent-Type: application/json\r\n"
                                                         "Content-Length: " +
                                                             std::to_string(Body.size()) + "\r\n\r\n" + Body);
        boost::system::error_code Error;
        auto Answer = boost::json::parse(r.Body, Error);
        EXPECT_FALSE(Error) << r.Body;
        const auto* Session = !Error && Answer.is_object() && Answer.as_object().if_contains("UserAccount")
                                  ? Answer.at("UserAccount").as_object().if_contains("SessionID")
                                  : nullptr;
        EXPECT_TRUE(Session && Session->is_string()) << r.Body;
        return Session && Session->is_string() ? std::string(Session->as_string()) : std::string();
    }
};

} // namespace ombrel::testing
