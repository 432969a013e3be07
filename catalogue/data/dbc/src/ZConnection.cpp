/*
 * Wraps one driver connection together with its login data and a flag for an open transaction.
 * Connect finds the driver by protocol and opens the connection; transactions and escaping then go
 * through DbcConnection, which throws while there is none. Ping and Disconnect can be called
 * without a connection.
 */
#include <ombrel/dbc/ZConnection.h>

namespace ombrel {

TZConnection::TZConnection(std::string Protocol, std::string HostName, std::string User, std::string Database,
                           std::string Password)
    : FProtocol(std::move(Protocol)), FHostName(std::move(HostName)), FUser(std::move(User)),
      FDatabase(std::move(Database)), FPassword(std::move(Password)) {}

void TZConnection::Connect() {
    if (FConnection)
        return;
    if (!FDriver)
        FDriver = FindDbcDriver(FProtocol);
    TDbcConnectParams Params{FHostName, FUser, FPassword, FDatabase, CharSet, ConnectTimeoutSeconds};
    std::unique_ptr<TDbcConnection> Connection = FDriver->Connect(Params);
    // Done on the local pointer, so if this throws the object stays unconnected and Connect can be
    // tried again.
    Connection->SetReadCommitted();
    FConnection = std::move(Connection);
    FInTransaction = false;
}

void TZConnection::Disconnect() {
    FConnection.reset();
    FInTransaction = false;
}

bool TZConnection::Ping() noexcept { return FConnection && FConnection->Ping(); }

void TZConnection::StartTransaction() {
    DbcConnection().StartTransaction();
    FInTransaction = true;
}

void TZConnection::Commit() {
    // A commit that throws leaves the flag set, so the transaction still counts as open.
    DbcConnection().Commit();
    FInTransaction = false;
}

void TZConnection::Rollback() {
    // Cleared first, so the flag is down even when the rollback throws.
    FInTransaction = false;
    DbcConnection().Rollback();
}

std::string TZConnection::EscapeString(std::string_view Text) { return DbcConnection().EscapeString(Text); }

TDbcPlaceholderStyle TZConnection::PlaceholderStyle() const {
    // Works before Connect by looking the driver up without keeping it.
    return (FDriver ? FDriver : FindDbcDriver(FProtocol))->PlaceholderStyle();
}

TDbcConnection& TZConnection::DbcConnection() {
    if (!FConnection)
        throw EDbcError("Not connected");
    return *FConnection;
}

std::unique_ptr<TZConnection> CreateZeosConnection(std::string_view Protocol, std::string_view HostName,
                                                   std::string_view User, std::string_view Database,
                                                   std::string_view Password, std::int32_t ConnectTimeoutSeconds) {
    auto Connection = std::make_unique<TZConnection>(std::string(Protocol), std::string(HostName), std::string(User),
                                                     std::string(Database), std::string(Password));
    // Must precede Connect, which passes the timeout on to the driver.
    Connection->ConnectTimeoutSeconds = ConnectTimeoutSeconds;
    Connection->Connect();
    return Connection;
}

} // namespace ombrel
