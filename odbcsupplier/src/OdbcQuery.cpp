// The query layer over the ODBC API (wide functions, UTF-8 at our side).
#include "odbcsupplier/OdbcQuery.h"

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstdint>

#include "OdbcNumber.h"
#include "OdbcSecrets.h"
#include "TextUtil.h"
#include "ole/bstr.h"

// Wide and Narrow reinterpret buffers between these two types, which needs units of equal size; a
// driver manager with 4-byte SQLWCHAR stops the build here.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC wide characters must be UTF-16 units");

namespace quillon {

namespace {

SQLWCHAR* Wide(std::u16string& text) { return reinterpret_cast<SQLWCHAR*>(text.data()); }

std::string Narrow(const SQLWCHAR* text, size_t length) {
    return ole::Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

// The environment of the process: ODBC 3 behaviour, created once, kept to the end.
SQLHENV Environment() {
    // The static is initialised once even when threads race for it. A failed allocation is kept as
    // a null handle, so later calls throw again without a new attempt.
    static const SQLHENV env = [] {
        SQLHENV e = SQL_NULL_HENV;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &e)))
            return SQLHENV{SQL_NULL_HENV};
        // The version has to be set before a connection handle is allocated from the environment.
        SQLSetEnvAttr(e, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return e;
    }();
    if (env == SQL_NULL_HENV)
        throw OdbcError("The ODBC driver manager cannot be used");
    return env;
}

std::string DiagnosticText(SQLSMALLINT type, SQLHANDLE handle) {
    std::string out;
    // Diagnostic records count from 1; the loop ends at the first number the handle has no record
    // for.
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR message[1024];
        SQLSMALLINT length = 0;
        SQLRETURN r = SQLGetDiagRecW(type, handle, i, state, &native, message, 1024, &length);
        if (!SQL_SUCCEEDED(r))
            break;
        if (!out.empty())
            out += "; ";
        // The driver reports the full length even when it cut the message, so a cut one is taken
        // as the 1023 units before the terminator.
        size_t shown = length < 1024 ? static_cast<size_t>(length) : 1023;
        out += "[" + Narrow(state, 5) + "] " + Narrow(message, shown);
    }
    return out.empty() ? "no details from the driver" : out;
}

bool IsNumericType(SQLSMALLINT type) {
    switch (type) {
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
        return true;
    default:
        return false;
    }
}

// Text parameters, kept alive from binding to execution.
struct BoundTexts {
    std::vector<std::u16string> texts;
    // Byte lengths, parallel to texts. The driver keeps the addresses of these elements and of the
    // text buffers, so neither vector may change between binding and execution.
    std::vector<SQLLEN> lengths;
};

} // namespace

// What a connection shares with its queries. A query holds a plain pointer to it, so the
// connection must outlive its queries.
struct OdbcConnection::Handles {
    SQLHDBC dbc = SQL_NULL_HDBC;
    OdbcTimeouts timeouts;
    std::vector<std::string> secrets;
    // Read once after connecting; stays empty when the driver does not tell it.
    std::string dbms;

    // Reads the diagnostics from the handle, so it must be called before that handle is freed or
    // used for another call.
    [[noreturn]] void Fail(const std::string& what, SQLSMALLINT type, SQLHANDLE handle) const {
        throw OdbcError(Scrub(what + ": " + DiagnosticText(type, handle), secrets));
    }

    // Binds the parameters in order, runs the SQL and returns the executed statement, which the
    // caller must free. When binding or execution fails, the statement is freed here before the
    // throw.
    SQLHSTMT NewStatement(std::string_view sql, const std::vector<std::string>& params, BoundTexts& bound) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt)))
            Fail("Cannot create a statement", SQL_HANDLE_DBC, dbc);
        SQLSetStmtAttrW(stmt, SQL_ATTR_QUERY_TIMEOUT,
                        reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(timeouts.querySeconds)), 0);
        bound.texts.clear();
        for (const std::string& p : params)
            bound.texts.push_back(ole::Utf8ToUtf16(p));
        // Sized in full before the first binding: growing the vector later would move elements
        // whose addresses the driver already holds.
        bound.lengths.assign(params.size(), 0);
        for (size_t i = 0; i < bound.texts.size(); ++i) {
            std::u16string& t = bound.texts[i];
            bound.lengths[i] = static_cast<SQLLEN>(t.size() * sizeof(char16_t));
            // The column size counts characters, the buffer length bytes: "abc" gives 3 and 6. An
            // empty text is declared with size 1, since drivers can refuse a size of 0.
            SQLRETURN r =
                SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                 t.empty() ? 1 : t.size(), 0, Wide(t), bound.lengths[i], &bound.lengths[i]);
            if (!SQL_SUCCEEDED(r)) {
                // The text is built first, because freeing the statement discards its diagnostics.
                std::string error = Scrub("Cannot bind a parameter: " + DiagnosticText(SQL_HANDLE_STMT, stmt), secrets);
                SQLFreeHandle(SQL_HANDLE_STMT, stmt);
                throw OdbcError(error);
            }
        }
        std::u16string text = ole::Utf8ToUtf16(sql);
        SQLRETURN r = SQLExecDirectW(stmt, Wide(text), static_cast<SQLINTEGER>(text.size()));
        // SQL_NO_DATA is no failure: an UPDATE or DELETE that touched no row returns it.
        if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) {
            std::string error = Scrub("The statement failed: " + DiagnosticText(SQL_HANDLE_STMT, stmt), secrets);
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            throw OdbcError(error);
        }
        return stmt;
    }

    void SetAutoCommit(bool on) {
        SQLPOINTER value = reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF);
        if (!SQL_SUCCEEDED(SQLSetConnectAttrW(dbc, SQL_ATTR_AUTOCOMMIT, value, 0)))
            Fail("Cannot change autocommit", SQL_HANDLE_DBC, dbc);
    }
};

namespace {

// The names a listing function of the driver manager gives, from the first to the last.
template <class ListFunction>
std::vector<std::string> ListedNames(ListFunction list) {
    std::vector<std::string> names;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLWCHAR name[512] = {};
        SQLWCHAR description[1024] = {};
        SQLSMALLINT nameLength = 0, descriptionLength = 0;
        // SQLDriversW and SQLDataSourcesW have the same parameters, so one loop serves both. An
        // error ends it just as the end of the list does, and the names read so far are returned.
        SQLRETURN r = list(Environment(), direction, name, 512, &nameLength, description, 1024, &descriptionLength);
        if (!SQL_SUCCEEDED(r))
            break;
        names.push_back(Narrow(name, std::min<size_t>(static_cast<size_t>(nameLength), 511)));
        direction = SQL_FETCH_NEXT;
    }
    return names;
}

} // namespace

std::vector<std::string> OdbcDriverNames() { return ListedNames(SQLDriversW); }

std::vector<std::string> OdbcDataSourceNames() { return ListedNames(SQLDataSourcesW); }

OdbcConnection::OdbcConnection(std::string_view connectionString, OdbcTimeouts timeouts)
    : h_(std::make_unique<Handles>()) {
    h_->timeouts = timeouts;
    // Collected before connecting, so that a driver message quoting the connection string can
    // already be scrubbed.
    h_->secrets = PasswordValues(connectionString);
    std::string odbc = OdbcConnectionString(connectionString);
    if (Trim(odbc).empty())
        throw OdbcError("The connection string is empty");
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, Environment(), &h_->dbc))) {
        throw OdbcError("Cannot create an ODBC connection");
    }
    // The login time-out has to be set before the connect call to take effect. The results are not
    // checked, so a driver that refuses these attributes can still connect.
    SQLSetConnectAttrW(h_->dbc, SQL_ATTR_LOGIN_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(timeouts.loginSeconds)), 0);
    SQLSetConnectAttrW(h_->dbc, SQL_ATTR_CONNECTION_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(timeouts.querySeconds)), 0);
    std::string dsnDriver;
    // A string with a DSN may leave out its driver, so the driver is looked up in odbc.ini; it
    // stays empty when there is no entry.
    if (std::string dsn = DsnName(odbc); !dsn.empty()) {
        char driver[512] = {};
        SQLGetPrivateProfileString(dsn.c_str(), "Driver", "", driver, sizeof driver, "odbc.ini");
        dsnDriver = driver;
    }
    std::u16string text = ole::Utf8ToUtf16(WithDriverSettings(odbc, dsnDriver, timeouts));
    SQLSMALLINT outLength = 0;
    // SQL_DRIVER_NOPROMPT makes an incomplete string fail instead of opening a dialog.
    SQLRETURN r = SQLDriverConnectW(h_->dbc, nullptr, Wide(text), static_cast<SQLSMALLINT>(text.size()), nullptr, 0,
                                    &outLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(r)) {
        std::string error =
            Scrub("Cannot connect to the database: " + DiagnosticText(SQL_HANDLE_DBC, h_->dbc), h_->secrets);
        // The destructor does not run for a constructor that throws, so the handle is freed here.
        SQLFreeHandle(SQL_HANDLE_DBC, h_->dbc);
        throw OdbcError(error);
    }
    SQLWCHAR name[256] = {};
    SQLSMALLINT nameBytes = 0;
    // SQLGetInfoW counts in bytes, unlike the calls above that count characters: a six-letter name
    // reports 12 and is divided back to 6. One unit is held back so that the buffer ends in a
    // zero.
    if (SQL_SUCCEEDED(SQLGetInfoW(h_->dbc, SQL_DBMS_NAME, name, sizeof name - sizeof(SQLWCHAR), &nameBytes))) {
        h_->dbms = Narrow(name, static_cast<size_t>(nameBytes) / sizeof(SQLWCHAR));
    }
}

OdbcConnection::~OdbcConnection() {
    // ODBC refuses to free a handle that is still connected. Disconnecting also drops the
    // statements of the connection, another reason for queries to go first.
    SQLDisconnect(h_->dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, h_->dbc);
}

void OdbcConnection::Execute(std::string_view sql, const std::vector<std::string>& params) {
    // Has to live until NewStatement returns, as the driver reads the parameters from it during
    // execution.
    BoundTexts bound;
    SQLHSTMT stmt = h_->NewStatement(sql, params, bound);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

// Sends no SQL of its own: with autocommit off, the next statement opens the transaction, which
// then runs until Commit.
void OdbcConnection::BeginTransaction() { h_->SetAutoCommit(false); }

void OdbcConnection::Commit() {
    // Autocommit comes back only after a successful commit; when the commit fails, the throw
    // leaves it off.
    if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, h_->dbc, SQL_COMMIT)))
        h_->Fail("Cannot commit", SQL_HANDLE_DBC, h_->dbc);
    h_->SetAutoCommit(true);
}

std::string OdbcConnection::DbmsName() const { return h_->dbms; }

// A forward-only result with one row in memory. Fetch moves the cursor and ReadRow copies its
// fields into row; keeping them apart lets Skip and RecordCount pass rows without reading their
// fields.
struct OdbcQuery::State {
    OdbcConnection::Handles* connection = nullptr;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    BoundTexts bound;
    struct Column {
        std::string name;
        // Folded once here, so a lookup by name folds just the name asked for.
        std::string upperName;
        bool numeric = false;
    };
    struct Cell {
        bool null = true;
        std::string text;
    };
    std::vector<Column> columns;
    std::vector<Cell> row;
    // Zero or less means no limit.
    int64_t maxRows = 0;
    // Rows passed so far, including the current one and those skipped.
    int64_t fetched = 0;
    // Once set it stays set, and Fetch no longer touches the cursor. Also true from the start for
    // a statement without columns.
    bool eof = false;

    [[noreturn]] void Fail(const std::string& what) const { connection->Fail(what, SQL_HANDLE_STMT, stmt); }

    // Moves to the next row; false at the end of the result or of the limit.
    bool Fetch() {
        if (eof)
            return false;
        // Tested before the cursor moves: with maxRows 2 the third call ends the result even if
        // the database has more rows.
        if (maxRows > 0 && fetched >= maxRows) {
            eof = true;
            return false;
        }
        SQLRETURN r = SQLFetch(stmt);
        if (r == SQL_NO_DATA) {
            eof = true;
            return false;
        }
        if (!SQL_SUCCEEDED(r))
            Fail("Cannot read a row");
        ++fetched;
        return true;
    }

    // Reads the columns from left to right, the order that SQLGetData supports with every driver,
    // and replaces the previous row.
    void ReadRow() {
        for (size_t i = 0; i < columns.size(); ++i) {
            Cell& cell = row[i];
            cell.text.clear();
            cell.null = false;
            std::u16string value;
            char16_t chunk[2048];
            for (;;) {
                SQLLEN indicator = 0;
                SQLRETURN r =
                    SQLGetData(stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_C_WCHAR, chunk, sizeof chunk, &indicator);
                // Nothing is left of a value whose earlier chunks were already taken.
                if (r == SQL_NO_DATA)
                    break;
                if (!SQL_SUCCEEDED(r))
                    Fail("Cannot read the field \"" + columns[i].name + "\"");
                if (indicator == SQL_NULL_DATA) {
                    cell.null = true;
                    break;
                }
                // The driver ends each chunk with a zero unit, so 4096 bytes hold 4094 of text. A
                // value of 3000 units reports 6000 bytes and gives 2047 units; the second call
                // reports 1906 bytes and gives the other 953.
                const SQLLEN room = sizeof chunk - sizeof(char16_t);
                // SQL_SUCCESS_WITH_INFO can also be a mere warning, so the indicator, the length
                // left before this call, decides whether text remains.
                bool more = r == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || indicator > room);
                value.append(chunk, static_cast<size_t>(more ? room : indicator) / sizeof(char16_t));
                if (!more)
                    break;
            }
            // Converted after the last chunk, because a surrogate pair may be split between two
            // chunks.
            cell.text = ole::Utf16ToUtf8(value);
            if (columns[i].numeric && !cell.null)
                cell.text = NormalizeNumberText(cell.text);
        }
    }

    // Finds a cell by name, ignoring ASCII case; among columns of the same name the first wins.
    // The row keeps its old cells after the end, so eof is tested before they can be returned.
    const Cell& CellOf(std::string_view name) const {
        if (eof)
            throw OdbcError("There is no current row");
        std::string upper = UpperAscii(name);
        for (size_t i = 0; i < columns.size(); ++i) {
            if (columns[i].upperName == upper)
                return row[i];
        }
        throw OdbcError("The field \"" + std::string(name) + "\" is not in the result");
    }
};

// Runs the statement and moves to the first row, so a new query is either on a readable row or at
// Eof, with no Next needed before the first read.
OdbcQuery::OdbcQuery(OdbcConnection& connection, std::string_view sql, const std::vector<std::string>& params,
                     int64_t maxRows)
    : s_(std::make_unique<State>()) {
    s_->connection = connection.h_.get();
    s_->maxRows = maxRows;
    s_->stmt = s_->connection->NewStatement(sql, params, s_->bound);
    if (maxRows > 0) {
        // Lets the driver stop early as well; the limit holds here in any case.
        SQLSetStmtAttrW(s_->stmt, SQL_ATTR_MAX_ROWS, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(maxRows)), 0);
    }
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(s_->stmt, &count)))
        s_->Fail("Cannot describe the result");
    for (SQLSMALLINT i = 1; i <= count; ++i) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (!SQL_SUCCEEDED(SQLDescribeColW(s_->stmt, i, name, 256, &nameLength, &type, &size, &digits, &nullable))) {
            s_->Fail("Cannot describe the result");
        }
        std::string columnName = Narrow(name, nameLength < 256 ? nameLength : 255);
        s_->columns.push_back({columnName, UpperAscii(columnName), IsNumericType(type)});
    }
    s_->row.resize(s_->columns.size());
    // A statement such as INSERT has no columns and opens no cursor, so fetching from it would be
    // an error.
    if (count == 0) {
        s_->eof = true;
    } else if (s_->Fetch()) {
        s_->ReadRow();
    }
}

OdbcQuery::~OdbcQuery() {
    // Without an open cursor this call reports an error, which is ignored.
    SQLCloseCursor(s_->stmt);
    SQLFreeHandle(SQL_HANDLE_STMT, s_->stmt);
}

bool OdbcQuery::Eof() const { return s_->eof; }

void OdbcQuery::Next() {
    if (s_->Fetch())
        s_->ReadRow();
}

// Reads the fields of the row it lands on, not of those between: from row 1, Skip(3) fetches rows
// 2, 3 and 4 and reads row 4. Running out of rows leaves the query at Eof.
void OdbcQuery::Skip(int64_t count) {
    if (count <= 0 || s_->eof)
        return;
    for (int64_t i = 0; i < count; ++i) {
        if (!s_->Fetch())
            return;
    }
    s_->ReadRow();
}

// Counts by running to the end, so afterwards the query is at Eof and its fields can no longer be
// read. Rows already passed are included and the limit applies: 5 rows with maxRows 3 give 3.
int64_t OdbcQuery::RecordCount() {
    while (s_->Fetch()) {
    }
    return s_->fetched;
}

// Looks at the columns alone, so it also answers at Eof, where Text, IsNull and Integer throw.
bool OdbcQuery::HasField(std::string_view name) const {
    std::string upper = UpperAscii(name);
    for (const State::Column& c : s_->columns) {
        if (c.upperName == upper)
            return true;
    }
    return false;
}

std::string OdbcQuery::Text(std::string_view name) const { return s_->CellOf(name).text; }

bool OdbcQuery::IsNull(std::string_view name) const { return s_->CellOf(name).null; }

// NULL reads as 0, so a caller that must tell the two apart asks IsNull. A fraction is rounded:
// 2.5 gives 3.
int32_t OdbcQuery::Integer(std::string_view name) const {
    const State::Cell& cell = s_->CellOf(name);
    if (cell.null)
        return 0;
    if (auto value = ParseInteger32(cell.text))
        return *value;
    throw OdbcError("The field \"" + std::string(name) + "\" holds no 32-bit integer");
}

} // namespace quillon
