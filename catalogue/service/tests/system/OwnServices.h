// Services of a test's own through scripts/services in a folder of their own
// (OMBREL_SERVICES_DIR): its MariaDB server, its Firebird server, its S3 peer (s3rver), each
// writing <service>.env there. The object owns what it started and stops it when it goes. One thread uses an object.
#pragma once

#include "CatalogueRoad.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace ombrel::system::testing {

class TOwnServices {
public:
    // Services: the names scripts/services takes, space separated ("mariadb", "mariadb s3rver").
    explicit TOwnServices(std::filesystem::path Folder, std::string Services = "mariadb");
    ~TOwnServices();
    TOwnServices(const TOwnServices&) = delete;
    TOwnServices& operator=(const TOwnServices&) = delete;

    // Started again, MariaDB and Firebird keep their ports, so a catalogue started before finds them.
    ::testing::AssertionResult Start();
    void Stop();
    // What a client reads to find the service (mariadb.env, s3rver.env).
    std::filesystem::path EnvFile(const std::string& Service = "mariadb") const;
    // The first column of every row SQL gives on Database of the MariaDB server.
    std::set<std::string> Column(const std::string& Database, const std::string& SQL) const;
    // The same on the database file Database of the Firebird server (isql-fb).
    std::set<std::string> FirebirdColumn(const std::filesystem::path& Database, const std::string& SQL) const;

private:
    std::string Command(const std::string& Action) const;
    std::filesystem::path FFolder;
    std::string FServices;
    bool FStarted = false;
};

// A MariaDB server and an identity stand-in of the test's own (in State/services) and ombrel-host
// on that server's database Database (in State/road); Start starts them all and signs demo in.
struct TMariaDbRoadOfItsOwn {
    TMariaDbRoadOfItsOwn(const std::filesystem::path& State, std::string Database);
    ::testing::AssertionResult Start();
    // The road script's start options for this road.
    std::vector<std::string> RoadOptions() const;

    TOwnServices Db;
    TIdentityStandIn StandIn;
    TCatalogueRoad Road;
    std::string Database;
    std::string Session;
};

} // namespace ombrel::system::testing
