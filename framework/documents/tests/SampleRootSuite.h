// Test support: the documents' sample root (<build>/share/documents-root, an archive and an
// embedded Firebird file) copied below a suite's folder and served by ombrel-host with the
// documents' test library. The engine's lock files stay under the build tree.
#pragma once

#include "HostedSuite.h"
#include "HostProcess.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ombrel::testing {

// Copies the sample root to Suite.Dir/root and serves it; LocalOrrin, when given, is written
// beside the root (the identity service's address).
inline ::testing::AssertionResult StartSampleRoot(THostedSuite& Suite, const std::string& LocalOrrin = {},
                                                  std::vector<std::string> Env = {}) {
    const std::filesystem::path Root = Suite.Dir / "root";
    std::filesystem::copy(OMBREL_DOCUMENTS_ROOT, Root, std::filesystem::copy_options::recursive);
    if (!LocalOrrin.empty())
        std::ofstream(Suite.Dir / "LocalOrrin.ini") << LocalOrrin;
    Env.push_back("FIREBIRD_LOCK=" OMBREL_FB_LOCK_DIR);
    return Suite.Start(Root, OMBREL_DOCUMENTS_LIBRARY, Env);
}

// A GET of Target on the suite's port with extra header lines (each ending in CRLF).
inline host::testing::THttpReply Get(const THostedSuite& Suite, const std::string& Target,
                                     const std::string& Headers = "Host: 127.0.0.1\r\n") {
    return host::testing::HttpRequest(Suite.Port,
                                      "GET " + Target + " HTTP/1.1\r\n" + Headers + "Connection: close\r\n\r\n");
}

} // namespace ombrel::testing
