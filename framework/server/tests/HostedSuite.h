// Test support: ombrel-host serving one application root for a test suite (or one test). The
// test writes its root below Dir (fresh and empty), then starts the host; the end stops the
// host, expecting a clean exit, and removes Dir.
#pragma once

#include "HostProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace ombrel::testing {

class THostedSuite {
public:
    explicit THostedSuite(const std::string& Name)
        : Dir(std::filesystem::temp_directory_path() / ("ombrel-" + Name + "-" + std::to_string(getpid()))),
          Port(host::testing::FreePort()) {
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
    }
    ~THostedSuite() {
        if (FHost) {
            EXPECT_EQ(FHost->Stop(SIGTERM), 0) << FHost->Output();
        }
        FHost.reset();
        std::filesystem::remove_all(Dir);
    }

    // Serves Root on Port with Library, with extra environment (NAME=VALUE entries). A host this
    // suite still runs is stopped first, so two never serve one root at once.
    ::testing::AssertionResult Start(const std::filesystem::path& Root, const std::string& Library,
                                     const std::vector<std::string>& Env = {}) {
        if (FHost) {
            EXPECT_EQ(FHost->Stop(SIGTERM), 0) << FHost->Output();
            FHost.reset();
        }
        FHost = std::make_unique<host::testing::THostProcess>(
            std::vector<std::string>{"--root", Root.string(), "--port", std::to_string(Port), "--library", Library},
            Env);
        if (FHost->WaitServing())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << FHost->Output();
    }

    // Stops the host now with SIGTERM (its files stay for the test to read); its exit code.
    int Stop() {
        const int Code = FHost ? FHost->Stop(SIGTERM) : -1;
        FHost.reset();
        return Code;
    }

    // The host's process id (-1 when none runs), for signals such as SIGSTOP.
    int Pid() const { return FHost ? FHost->Pid() : -1; }

    const std::filesystem::path Dir;
    const int Port;

private:
    std::unique_ptr<host::testing::THostProcess> FHost;
};

} // namespace ombrel::testing
