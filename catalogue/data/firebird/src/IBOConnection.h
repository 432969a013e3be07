#pragma once
// One attachment to a Firebird database through the client library: embedded on a plain file
// path, or over TCP with "host[/port]:path". Connect attaches (or takes a pooled attachment
// of the same database, user, password and character set); Disconnect detaches; DisconnectToPool
// hands the attachment to the process-wide pool. Either way the statements and transactions
// of the connection are released first. A client call of the connection's components that finds
// the attachment's link gone (the server stopped or ended it) marks the connection: from then on
// its components make no client call on it (each raises instead, or just lets its handle go), and
// it is dropped instead of pooled, the pool's other attachments of the database with it. Callers
// meet EDbcUnreachable then, as when the server cannot be reached at all.
// The connection owns two transactions for statements
// that have none: a read-only snapshot for preparing and for plain selects (whose commit writes
// nothing to the database), and a read-committed read-write one for everything else. One thread
// uses a connection at a time.

#include <memory>
#include <string>
#include <string_view>

#include <ibase.h>

namespace ombrel {

class TIB_Session;
class TIB_Transaction;

enum TIB_Protocol { cpLocal, cpTCP_IP };

// The attachment name for a connection string and a database address: a non-empty connection
// string goes over TCP as given; an address whose host part (before the first ":") is empty
// or "localhost" is this machine and gives the plain path for the embedded engine; any other
// host goes over TCP. An address without ":" is a plain path.
void IBAttachAddress(std::string_view ConnectionString, std::string_view DBAddress, TIB_Protocol& Protocol,
                     std::string& DatabaseName);

// Creates an empty dialect-3 database with default character set CharSet and forced writes on;
// raises when the file exists or cannot be made. Nothing stays attached.
void IBCreateDatabase(const std::string& DatabaseName, const std::string& UserName, const std::string& Password,
                      const std::string& CharSet = "UTF8", int PageSize = 8192);

class TIB_Connection {
public:
    explicit TIB_Connection(TIB_Session& Session);
    ~TIB_Connection();
    TIB_Connection(const TIB_Connection&) = delete;
    TIB_Connection& operator=(const TIB_Connection&) = delete;

    TIB_Session& Session() const { return FSession; }

    // Settings read by Connect.
    TIB_Protocol Protocol = cpLocal;
    std::string DatabaseName;
    std::string UserName;
    std::string Password;
    std::string CharSet = "UTF8";

    // Raises the client's error and stays disconnected when the attach fails.
    void Connect();
    void Disconnect();
    void DisconnectToPool();
    bool Connected() const { return FHandle != 0; }
    isc_db_handle* Handle() { return &FHandle; }

    // Raises the client's error for the status of a call on this attachment; when the status
    // says the link is gone, marks it lost and raises EDbcUnreachable (IBRaiseLinkLost).
    void Check(const ISC_STATUS* Status);
    // Whether a call found the link gone since the connection attached.
    bool LinkLost() const { return FLinkLost; }

    // The connection's own transactions (no lock wait): read-committed read-write, read-only
    // snapshot.
    TIB_Transaction& DefaultTransaction();
    TIB_Transaction& DefaultReadTransaction();

private:
    void ReleaseComponents();

    TIB_Session& FSession;
    isc_db_handle FHandle = 0;
    bool FLinkLost = false;
    // The client's text of the error that found the link gone, for the log.
    std::string FLostReason;
    std::unique_ptr<TIB_Transaction> FDefaultTransaction;
    std::unique_ptr<TIB_Transaction> FDefaultReadTransaction;
};

} // namespace ombrel
