#pragma once
// What the Firebird tests share: the embedded engine's lock folder under the build tree (set
// before the first client call), a temporary folder per test removed afterwards, a new empty
// database in it, the warnings logged meanwhile, and the private test server's settings from
// build/services/firebird.env.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ombrel/firebird/SystemConnectorsIBO.h>
#include <ombrel/runtime/Log.h>

namespace ombrel::test {

// Sets FIREBIRD_LOCK once, to a folder below the build tree.
inline void UseTestLockFolder() {
    static const bool Done = [] {
        const std::filesystem::path Lock = std::filesystem::path(OMBREL_FB_TEST_DIR) / "lock";
        std::filesystem::create_directories(Lock);
        setenv("FIREBIRD_LOCK", Lock.c_str(), 1);
        return true;
    }();
    (void)Done;
}

class TempFolder {
public:
    TempFolder() {
        std::string Pattern = (std::filesystem::temp_directory_path() / "ombrel-fb-XXXXXX").string();
        if (mkdtemp(Pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        FPath = Pattern;
    }
    ~TempFolder() {
        std::error_code Ec;
        std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, Ec);
        std::filesystem::remove_all(FPath, Ec);
    }
    const std::filesystem::path& Path() const { return FPath; }
    std::string File(const std::string& Name) const { return (FPath / Name).string(); }

private:
    std::filesystem::path FPath;
};

// A test with a new empty embedded database, Database(), in its own temporary folder.
class EmbeddedDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseTestLockFolder();
        FDatabase = FFolder.File("test.fdb");
        CreateFirebirdDatabase(FDatabase);
    }
    void TearDown() override { ReleaseFirebirdAttachments(); }
    const std::string& Database() const { return FDatabase; }
    const TempFolder& Folder() const { return FFolder; }

private:
    TempFolder FFolder;
    std::string FDatabase;
};

// The warnings logged while it is registered (from construction to destruction).
class TWarningCapture {
public:
    TWarningCapture() { Logger().Appenders().RegisterAppender(FAppender); }
    ~TWarningCapture() { Logger().Appenders().UnRegisterAppender(FAppender->Name()); }
    std::vector<std::string> Messages() const {
        std::lock_guard Guard(FAppender->Lock);
        return FAppender->Messages;
    }

private:
    struct TAppender : TLogAppender {
        TAppender() : TLogAppender("FirebirdTestWarnings", llWarn) {}
        void AppendEvent(const TLogEvent& Event) override {
            std::lock_guard Guard(Lock);
            Messages.push_back(Event.Message);
        }
        std::mutex Lock;
        std::vector<std::string> Messages;
    };
    std::shared_ptr<TAppender> FAppender = std::make_shared<TAppender>();
};

// KEY=VALUE lines of build/services/firebird.env; empty when the server is not running.
inline std::map<std::string, std::string> TestServerSettings() {
    std::map<std::string, std::string> Result;
    std::ifstream In(std::filesystem::path(OMBREL_SOURCE_DIR) / "build/services/firebird.env");
    std::string Line;
    while (std::getline(In, Line)) {
        const auto Eq = Line.find('=');
        if (Eq != std::string::npos)
            Result[Line.substr(0, Eq)] = Line.substr(Eq + 1);
    }
    return Result;
}

} // namespace ombrel::test
