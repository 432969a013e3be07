#pragma once
// The Firebird back end of the data layer, over the Firebird client library: an embedded
// engine on a database file, or a Firebird server over TCP.
// TIBOServiceConnector is the catalogue's default connector and the Firebird data source's;
// connectors are shared by request threads and only read after start-up. A TIBOServiceConnection
// owns its session and connection component and belongs to one thread at a time.
// InitializeFirebirdConnector / FinalizeFirebirdConnector run at start-up and shut-down only
// (not synchronised); CreateFirebirdDatabase may run on any thread.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include <ombrel/server/ServiceConnector.h>

namespace ombrel {

class TIB_Session;
class TIB_Cursor;
class TIB_DSQL;
class TDBConnection;

class TIBOServiceConnector : public TDatabaseServiceConnector {
    OMBREL_DECLARE_CLASS(TIBOServiceConnector, TDatabaseServiceConnector)
public:
    TIBOServiceConnector();
    // Record sets, SQL, transactions, linked documents, system fields, pooling, auto-fetch.
    TDatabaseCapabilities Capabilities() const override { return 855; }
};

class TIBOServiceConnection : public TDatabaseServiceConnection {
public:
    explicit TIBOServiceConnection(TIBOServiceConnector& Connector);
    // Disconnects, then frees the connection and the session.
    ~TIBOServiceConnection() override;
    std::string_view ClassName() const override { return "TIBOServiceConnection"; }

    bool GetProperty_Connected() const override;
    // Connecting raises the client's error and leaves the connection disconnected and usable.
    void SetProperty_Connected(bool Value) override;
    std::unique_ptr<TAnyDBRecordset> CreateDBRecordset(std::string_view SQL, std::string_view DatasourceName,
                                                       bool ForUpdate, TObject* Provider) override;
    // Every "'" doubled.
    std::string EscapeString(std::string_view Text) const override;
    std::unique_ptr<TAnyDBTransaction> CreateDBTransaction() override;

    // A cursor (ValidateSQL applied) or a command on this connection; the caller owns it.
    std::unique_ptr<TIB_Cursor> CreateRecordSet(std::string_view SQL);
    std::unique_ptr<TIB_DSQL> CreateSQLCommand(std::string_view SQL);

    std::unique_ptr<TIB_Session> DBSession;
    std::unique_ptr<TDBConnection> DBConnection;
};

// The data layer's Firebird step: the default connector factory, the SQL monitor (created
// disabled) and its settings hook; Finalize removes them and detaches every attachment.
void InitializeFirebirdConnector();
void FinalizeFirebirdConnector();

// Creates an empty dialect-3 database with default character set UTF8 and forced writes on at
// Path (a plain path for the embedded engine, or "host[/port]:path" on a server). Raises the client's error,
// "ISC ERROR CODE:..." with its lines, when the file exists or cannot be made.
void CreateFirebirdDatabase(const std::string& Path, const std::string& UserName = "SYSDBA",
                            const std::string& Password = "");

// Makes a transaction of a Firebird connection (not yet started) wait on locks, at most
// LockTimeoutSeconds for one lock when above 0, and read committed, for the API layer's data
// connections; other transactions are left alone.
void SetFirebirdReadCommittedLockWait(TAnyDBTransaction& Transaction, int LockTimeoutSeconds = 0);

// The web requests that may work on the embedded engine at once, and the statements inside it
// (the others wait in arrival order); 0 gives one per processor the process may run on, the size
// until this is called.
void SetEmbeddedEngineRequests(int Count);
// How long a web request waits for its place at most before it goes to work over that number
// (1 s until this is called).
void SetEmbeddedRequestPlaceWait(std::chrono::milliseconds Wait);
// The web requests that went to work on the embedded engine over that number, having waited the
// longest a request waits for its place (for tests).
std::size_t EmbeddedRequestsOverLimit();

// Detaches every pooled and kept attachment (shut-down, or before a database file is removed).
void ReleaseFirebirdAttachments();

} // namespace ombrel
