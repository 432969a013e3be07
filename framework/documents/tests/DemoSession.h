// Test support: a new session of the identity stand-in's demo user (password demo), signed in
// through the application served on a port of 127.0.0.1 (ISLogin over JSON).
#pragma once

#include "HostProcess.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <string>

namespace documents::testing {

// Empty (and a test failure) when no session is given.
inline std::string DemoSession(int Port) {
    const std::string Body = R"({"Username":"demo","Password":"demo","PasswordEncoded":0})";
    auto r = ombrel::host::testing::HttpRequest(Port, "POST /?cls=json&jsonmethod=ISLogin HTTP/1.1\r\nHost: "
                                                      "127.0.0.1\r\nConnection: close\r\nContent-Type: "
                                                      "application/json\r\nContent-Length: " +
                                                          std::to_string(Body.size()) + "\r\n\r\n" + Body);
    boost::system::error_code Error;
    auto Answer = boost::json::parse(r.Body, Error);
    const auto* Session = !Error && Answer.is_object() && Answer.as_object().if_contains("UserAccount")
                              ? Answer.at("UserAccount").as_object().if_contains("SessionID")
                              : nullptr;
    EXPECT_TRUE(Session && Session->is_string()) << r.Body;
    return Session && Session->is_string() ? std::string(Session->as_string()) : std::string();
}

} // namespace documents::testing
