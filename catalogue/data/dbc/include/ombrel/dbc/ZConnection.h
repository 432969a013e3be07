#pragma once
// The connection component the connectors work on: a protocol's server with host, user,
// password and database, one driver connection while connected, read committed from the
// connect on, and the transaction state the pool rolls back when a connection comes back.
// One thread uses a component at a time; the pool hands it from thread to thread.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <ombrel/dbc/DbcDriver.h>

namespace ombrel {

class TZConnection {
public:
    TZConnection(std::string Protocol, std::string HostName, std::string User, std::string Database,
                 std::string Password);
    TZConnection(const TZConnection&) = delete;
    TZConnection& operator=(const TZConnection&) = delete;

    const std::string& Protocol() const { return FProtocol; }
    const std::string& HostName() const { return FHostName; }
    const std::string& User() const { return FUser; }
    const std::string& Database() const { return FDatabase; }
    const std::string& Password() const { return FPassword; }
    // The client character set; empty (the default) means the server's full UTF-8.
    std::string CharSet;
    std::int32_t ConnectTimeoutSeconds = 10;

    // Connects through the protocol's driver, then sets read committed. Raises EDbcError.
    void Connect();
    void Disconnect();
    bool Connected() const { return FConnection != nullptr; }
    // False when not connected or the server does not answer.
    bool Ping() noexcept;
    // Whether a call failed because the server closed or lost the connection.
    bool Lost() const noexcept { return FConnection && FConnection->Lost(); }

    void StartTransaction();
    void Commit();
    // Leaves no transaction open, also when the server fails it (then it raises).
    void Rollback();
    bool InTransaction() const { return FInTransaction; }

    std::string EscapeString(std::string_view Text);
    TDbcPlaceholderStyle PlaceholderStyle() const;
    // Raises EDbcError "Not connected" when there is no driver connection.
    TDbcConnection& DbcConnection();

private:
    std::string FProtocol, FHostName, FUser, FDatabase, FPassword;
    std::shared_ptr<TDbcDriver> FDriver;
    std::unique_ptr<TDbcConnection> FConnection;
    bool FInTransaction = false;
};

// A new, connected component (read committed); nothing is left behind when connecting fails.
std::unique_ptr<TZConnection> CreateZeosConnection(std::string_view Protocol, std::string_view HostName,
                                                   std::string_view User, std::string_view Database,
                                                   std::string_view Password, std::int32_t ConnectTimeoutSeconds = 10);

} // namespace ombrel
