#pragma once
// A private identity stand-in for end-to-end tests: the shipped stand-in root with its own seed
// (one organisation and its primary administrator, "ann" with password "pw") served by
// ombrel-host on a free port.
// Needs OMBREL_STANDIN_ROOT and OMBREL_STANDIN_LIBRARY. One test thread uses it.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ombrel/identity/IdentityManagerServiceSoapIntf.h>
#include <ombrel/identity/_yrq_ISMD5.h>

#include "HostedSuite.h"

namespace ombrel {

// The organisation of the private stand-in.
const char* const cSeedAccount = "A-BASES";
// The seed of the private stand-in: one organisation and its primary administrator, "ann" with
// password "pw".
const char* const cSeed = "[Account A-BASES]\n"
                          "AccountName=Bases Test Organisation\n"
                          "\n"
                          "[User ann]\n"
                          "UserId=U-ANN\n"
                          "AccountId=A-BASES\n"
                          "FirstName=Ann\n"
                          "LastName=Lee\n"
                          "Email=ann@example.test\n"
                          "PrimaryAdministrator=true\n";

// A private identity stand-in: the shipped root with its own seed, on a free port. Stop ends it
// (and removes its folder); its address stays what it was.
class TStandIn {
public:
    TStandIn() : FSuite(std::make_unique<ombrel::testing::THostedSuite>("bases-identity")), FPort(FSuite->Port) {
        std::filesystem::copy(OMBREL_STANDIN_ROOT, FSuite->Dir, std::filesystem::copy_options::recursive);
        std::ofstream(FSuite->Dir / "users.ini") << cSeed << "PasswordMD5=" << String_MD5Digest("pw") << "\n";
    }
    ::testing::AssertionResult Start() { return FSuite->Start(FSuite->Dir, OMBREL_STANDIN_LIBRARY); }
    void Stop() { FSuite.reset(); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(FPort) + "/?cls=soap"; }

    // A new session of ann.
    std::string SignIn() const {
        TIdentityManagerServiceSoapIntf Proxy;
        Proxy.FUrl = Url();
        Proxy.APIVersion = "3.0";
        TIDS_LoginResult* Result = Proxy.Login("ann", String_MD5Digest("pw"), 1);
        return Result ? Result->SessionId : std::string();
    }
    void SignOut(const std::string& Session) const {
        TIdentityManagerServiceSoapIntf Proxy;
        Proxy.FUrl = Url();
        Proxy.APIVersion = "3.0";
        Proxy.SessionID = Session;
        Proxy.Logout();
    }

private:
    std::unique_ptr<ombrel::testing::THostedSuite> FSuite;
    int FPort;
};

} // namespace ombrel
