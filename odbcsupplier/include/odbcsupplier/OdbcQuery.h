// A small forward-only query layer over the ODBC API: one connection per query, bound text
// parameters, a row limit, fields by name without regard to case, texts and integers with NULL as
// "" and 0, and login and query time-outs so a dead server cannot hold a search.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// A database error; its text never holds a password.
class OdbcError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct OdbcTimeouts {
    int loginSeconds = 15;
    int querySeconds = 30;
};

// One "key=value" of a connection string.
struct OdbcAttribute {
    std::string key;
    std::string value;
};

// The attributes of a connection string as the connection opener reads it: keys trimmed, values
// quoted ("..." or '...', the quote doubled inside), braced ({...}, "}}" inside) or plain up to the
// next ";" and trimmed; parts without "=" or with an empty key are dropped.
std::vector<OdbcAttribute> OdbcAttributes(std::string_view connectionString);

// The parts of a connection string split at every ";" whatever braces or quotes surround it, as
// the plainest driver reads them: key and value trimmed; parts without "=" are dropped.
std::vector<OdbcAttribute> OdbcSegments(std::string_view connectionString);

// The drivers registered with unixODBC and the data sources it defines, by name.
std::vector<std::string> OdbcDriverNames();
std::vector<std::string> OdbcDataSourceNames();

// Maps a connection string in ADO form ("Provider=MSDASQL;Data Source=...;User ID=...;
// Password=...;Extended Properties=...") to ODBC keys; a plain ODBC string passes unchanged.
// An ADO string naming another provider raises OdbcError.
std::string OdbcConnectionString(std::string_view connectionString);

// What stands for a password value in a masked text.
inline constexpr std::string_view kSecretMask = "***";

// The text with the values of "PWD=" and "Password=" replaced by kSecretMask; a value ends at its
// closing quote or brace, else at the next ";" or line end.
std::string MaskSecrets(std::string_view text);

// An edited copy of a masked text with its masks put back: a value that is exactly kSecretMask
// takes the value of the same key (ignoring case) at the same occurrence in stored; every other
// value stays as edited, and a mask with no stored counterpart stays a mask.
std::string UnmaskSecrets(std::string_view edited, std::string_view stored);

// One open connection to a database.
class OdbcConnection {
public:
    explicit OdbcConnection(std::string_view connectionString, OdbcTimeouts timeouts = {});
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    // Runs a statement that answers no rows, with text parameters bound in order.
    void Execute(std::string_view sql, const std::vector<std::string>& params = {});
    // Groups statements into one transaction until Commit (autocommit otherwise).
    void BeginTransaction();
    void Commit();

    // The database product's name as the driver gives it.
    std::string DbmsName() const;

    struct Handles;

private:
    friend class OdbcQuery;
    std::unique_ptr<Handles> h_;
};

// A forward-only result of one SELECT. The current row's values are read when the cursor moves.
class OdbcQuery {
public:
    // Runs sql with its text parameters; at most maxRows rows are read (0: no limit).
    OdbcQuery(OdbcConnection& connection, std::string_view sql, const std::vector<std::string>& params,
              int64_t maxRows = 0);
    ~OdbcQuery();
    OdbcQuery(const OdbcQuery&) = delete;
    OdbcQuery& operator=(const OdbcQuery&) = delete;

    bool Eof() const;
    void Next();
    // Moves forward count rows, or to the end.
    void Skip(int64_t count);
    // The number of rows of the result (within the limit), counted by the query itself: reads on to
    // the end, so the cursor is at the end afterwards.
    int64_t RecordCount();

    bool HasField(std::string_view name) const;
    // The current row's value as text (NULL reads as ""); numbers are written "2", "1.5".
    // A field name the result does not have raises OdbcError.
    std::string Text(std::string_view name) const;
    // The value as a 32-bit integer (NULL reads as 0); a text that is no number raises OdbcError.
    int32_t Integer(std::string_view name) const;
    bool IsNull(std::string_view name) const;

    struct State;

private:
    std::unique_ptr<State> s_;
};

} // namespace quillon
